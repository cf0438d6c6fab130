#include "KavelSDK/File/FileTestSupport.h"

#include <KavelSDK/File/TextureImageFile.h>

#include <graphics/Thumbnail.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;
using filetest::TestFile;
using Previews = FileTest;

juce::Image makeImage(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

TEST_F(Previews, ThePictureLiesInTheHiddenFolderBesideTheFileUnderItsName)
{
    TestFile file(tree.directory.getChildFile("clips/intro.final.mov"));
    tree.directory.getChildFile("clips").createDirectory();
    EXPECT_EQ(file.getPreviewImageFile(), tree.directory.getChildFile("clips/.kavel/intro.final.mov.jpg"));
    EXPECT_TRUE(tree.directory.getChildFile("clips/.kavel").isDirectory());

    TestFile unnamed;
    EXPECT_EQ(unnamed.getPreviewImageFile().getFullPathName(), "");
    // Nothing is written where programs are installed.
    TestFile installed(juce::File("/usr/share/kavel-test-nowhere/clip.mov"));
    EXPECT_EQ(installed.getPreviewImageFile().getFullPathName(), "");
}

TEST_F(Previews, ProgramFoldersAreTheSystemsInstallPrefixes)
{
    const struct
    {
        const char* path;
        bool outside;
    } cases[] = {{"/usr", false}, {"/usr/local/share", false}, {"/opt/app", false},
                 {"/usrx", true}, {"/home/someone", true},     {"/tmp/media", true}};
    for (const auto& c : cases)
        EXPECT_EQ(kavel::isOutsideProgramFiles(juce::File(c.path)), c.outside) << c.path;
}

TEST_F(Previews, ASetPreviewIsAThumbnailWrittenAsJpegAndReadBackWithoutRewriting)
{
    startDataService();
    juce::File picture;
    int width = 0, height = 0, widthAgain = 0;
    juce::Time writtenAt;
    onDataThread([&] {
        TestFile* file = addMediaFile("clip.mov");
        graphics::OwnedColor2dBuffer source;
        graphics::setThumbnailImage(source, makeImage(640, 480, juce::Colours::red));
        file->setPreview(&source);
        width = file->preview.getWidth();
        height = file->preview.getHeight();
        picture = file->getPreviewImageFile();
        writtenAt = picture.getLastModificationTime();
        picture.setLastModificationTime(juce::Time(1000000));

        file->clearPreview();
        file->loadPreviewImage();
        widthAgain = file->preview.getWidth();
    });
    EXPECT_EQ(width, graphics::thumbnailWidth);
    EXPECT_EQ(height, graphics::thumbnailHeight);
    ASSERT_TRUE(picture.existsAsFile());
    juce::FileInputStream stream(picture);
    const juce::Image read = juce::JPEGImageFormat().decodeImage(stream);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.getWidth(), graphics::thumbnailWidth);
    EXPECT_GT(read.getPixelAt(160, 90).getRed(), 200);
    EXPECT_EQ(widthAgain, graphics::thumbnailWidth);
    // Loading from the picture does not write it back.
    EXPECT_EQ(picture.getLastModificationTime(), juce::Time(1000000));
}

// The bytes of the image in the format, with those from the offset on cut
// (`keep` 0: to the end) or overwritten by 0x5a.
juce::MemoryBlock damagedImageBytes(juce::ImageFileFormat& format, size_t from, size_t keep, bool overwrite)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream(makeImage(64, 36, juce::Colours::green), out);
    juce::MemoryBlock bytes = out.getMemoryBlock();
    if (overwrite)
        for (size_t i = from; i < bytes.getSize() && (keep == 0 || i < from + keep); ++i)
            bytes[i] = static_cast<char>(0x5a);
    else
        bytes.setSize(from);
    return bytes;
}

TEST_F(Previews, AnUnreadablePictureClearsThePreviewAndAMissingOneLeavesIt)
{
    startDataService();
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // A picture left by a writer killed midway, or damaged on disk: read as
    // none, never decoded past the damage.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } damaged[] = {
        {"not a picture", juce::MemoryBlock("not a picture", 13)},
        {"a JPEG cut short", damagedImageBytes(jpeg, 200, 0, false)},
        {"a PNG cut short", damagedImageBytes(png, 60, 0, false)},
        {"a PNG with its image data overwritten", damagedImageBytes(png, 45, 40, true)},
    };
    for (const auto& d : damaged)
    {
        bool cleared = false;
        onDataThread([&] {
            TestFile* file = addMediaFile(juce::String("clip-") + juce::String(&d - damaged) + ".mov");
            graphics::OwnedColor2dBuffer source;
            graphics::setThumbnailImage(source, makeImage(320, 180, juce::Colours::blue));
            file->setPreview(&source);
            file->getPreviewImageFile().replaceWithData(d.bytes.getData(), d.bytes.getSize());
            file->loadPreviewImage();
            cleared = file->preview.isEmpty();
        });
        EXPECT_TRUE(cleared) << d.what;
    }

    bool keptWithoutPicture = false;
    onDataThread([&] {
        TestFile* file = addMediaFile("clip.mov");
        graphics::OwnedColor2dBuffer source;
        graphics::setThumbnailImage(source, makeImage(320, 180, juce::Colours::blue));
        file->setPreview(&source);
        file->getPreviewImageFile().deleteFile();
        file->loadPreviewImage();
        keptWithoutPicture = !file->preview.isEmpty();
    });
    EXPECT_TRUE(keptWithoutPicture);
}

TEST_F(Previews, ClearingAPreviewTakesTheFileOffThePreviewedListOrAsksForPreviewsAgain)
{
    startDataService();
    int listedAfter = -1;
    uint64_t changesOfListWithoutTheFile = 0;
    onDataThread([&] {
        TestFile* file = addMediaFile("a.mov");
        TestFile* other = addMediaFile("b.mov");
        root().previewedFiles.add(file, true, true);
        file->clearPreview();
        listedAfter = root().previewedFiles.size();
        const uint64_t before = root().previewedFiles.getNumChanges();
        other->clearPreview();
        changesOfListWithoutTheFile = root().previewedFiles.getNumChanges() - before;
    });
    EXPECT_EQ(listedAfter, 0);
    EXPECT_GT(changesOfListWithoutTheFile, 0u);
}

TEST_F(Previews, ImagesAreSavedInTheFormatTheirExtensionNamesAndReplaceTheOldFile)
{
    const juce::Image image = makeImage(8, 4, juce::Colours::green);
    const juce::File png = tree.write("shot.png", "old bytes");
    juce::String error;
    EXPECT_TRUE(kavel::saveTextureToImageFile(image, png, error)) << error;
    juce::FileInputStream stream(png);
    const juce::Image read = juce::PNGImageFormat().decodeImage(stream);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.getWidth(), 8);
    EXPECT_TRUE(kavel::saveTextureToImageFile(image, tree.directory.getChildFile("shot.jpg"), error)) << error;
    EXPECT_TRUE(juce::JPEGImageFormat().canUnderstand(*tree.directory.getChildFile("shot.jpg").createInputStream()));

    const struct
    {
        juce::File file;
        juce::String error;
    } failures[] = {
        {tree.directory.getChildFile("shot.xyz"),
         "Could not find image file format for file " + tree.directory.getChildFile("shot.xyz").getFullPathName()},
        {tree.directory.getChildFile("missing/shot.png"),
         "Could not open file " + tree.directory.getChildFile("missing/shot.png").getFullPathName()},
    };
    for (const auto& f : failures)
    {
        error.clear();
        EXPECT_FALSE(kavel::saveTextureToImageFile(image, f.file, error));
        EXPECT_EQ(error, f.error);
        EXPECT_FALSE(f.file.exists());
    }
}

// Pictures that come from anywhere load as the image library loads them, and
// damaged ones load as nothing rather than taking the process down.
TEST_F(Previews, LoadedPicturesAreTheImageLibrarysAndDamagedOnesAreNone)
{
    juce::Image ramp(juce::Image::ARGB, 16, 9, true);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
            ramp.setPixelAt(x, y,
                            juce::Colour(static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 28), 90,
                                         static_cast<uint8_t>(x < 8 ? 255 : 100)));
    juce::Image opaque(juce::Image::RGB, 16, 9, true);
    opaque.clear(opaque.getBounds(), juce::Colours::orange);
    juce::String error;
    const juce::File withAlpha = tree.directory.getChildFile("alpha.png");
    const juce::File withoutAlpha = tree.directory.getChildFile("opaque.png");
    const juce::File jpeg = tree.directory.getChildFile("photo.jpg");
    ASSERT_TRUE(kavel::saveTextureToImageFile(ramp, withAlpha, error)) << error;
    ASSERT_TRUE(kavel::saveTextureToImageFile(opaque, withoutAlpha, error)) << error;
    ASSERT_TRUE(kavel::saveTextureToImageFile(opaque, jpeg, error)) << error;

    for (const juce::File& file : {withAlpha, withoutAlpha, jpeg})
    {
        const juce::Image ours = kavel::loadImageFile(file);
        const juce::Image library = juce::ImageFileFormat::loadFrom(file);
        ASSERT_TRUE(ours.isValid()) << file.getFileName();
        ASSERT_TRUE(library.isValid()) << file.getFileName();
        EXPECT_EQ(ours.getFormat(), library.getFormat()) << file.getFileName();
        EXPECT_EQ(ours.getBounds(), library.getBounds()) << file.getFileName();
        int worst = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const juce::Colour a = ours.getPixelAt(x, y);
                const juce::Colour b = library.getPixelAt(x, y);
                worst = std::max({worst, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                  std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
            }
        // JPEG decoders may round their colour conversion differently.
        EXPECT_LE(worst, file == jpeg ? 2 : 0) << file.getFileName();
    }

    juce::MemoryBlock pngBytes;
    juce::MemoryBlock jpegBytes;
    ASSERT_TRUE(withAlpha.loadFileAsData(pngBytes));
    ASSERT_TRUE(jpeg.loadFileAsData(jpegBytes));
    const auto damaged = [&](const juce::MemoryBlock& bytes, const char* marker, int offset, uint8_t value) {
        juce::MemoryBlock copy(bytes);
        auto* data = static_cast<uint8_t*>(copy.getData());
        const std::string text(static_cast<const char*>(copy.getData()), copy.getSize());
        const size_t at = text.find(marker);
        if (at != std::string::npos && at + static_cast<size_t>(offset) < copy.getSize())
            data[at + static_cast<size_t>(offset)] = value;
        return copy;
    };
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } broken[] = {
        // The compressed pixels changed: their checksum fails.
        {"damaged.png", damaged(pngBytes, "IDAT", 6, 0x5A)},
        {"truncated.png", juce::MemoryBlock(pngBytes.getData(), 40)},
        // What the image library takes for a PNG file by its first four bytes.
        {"signature.png", damaged(pngBytes, "PNG", 3, '2')},
        // A frame header of precision 0, which no decoder takes.
        {"damaged.jpg", damaged(jpegBytes, "\xFF\xC0", 4, 0)},
        {"header.jpg", juce::MemoryBlock(jpegBytes.getData(), 3)},
        {"empty.png", juce::MemoryBlock()},
    };
    for (const auto& b : broken)
    {
        const juce::File file = tree.directory.getChildFile(b.name);
        ASSERT_TRUE(file.replaceWithData(b.bytes.getData(), b.bytes.getSize()));
        EXPECT_TRUE(kavel::loadImageFile(file).isNull()) << b.name;
    }
    EXPECT_TRUE(kavel::loadImageFile(tree.directory.getChildFile("missing.png")).isNull());
}

TEST_F(Previews, AFailedWriteLeavesTheOldFileAsItWas)
{
    // JUCE reads GIF files but cannot write them.
    const juce::File gif = tree.write("shot.gif", "old bytes");
    juce::String error;
    EXPECT_FALSE(kavel::saveTextureToImageFile(makeImage(4, 4, juce::Colours::red), gif, error));
    EXPECT_EQ(error, "Could not write file " + gif.getFullPathName());
    EXPECT_EQ(gif.loadFileAsString(), "old bytes");
}

TEST_F(Previews, AFileCanBeWrittenOnlyWhenEditableAndWritableOnDisk)
{
    const juce::File plain = tree.write("a.txt");
    const juce::File document = tree.write("doc.compo/.content");
    const struct
    {
        juce::File path;
        int64_t editable;
        bool writable;
    } cases[] = {{plain, qix::ActivationState::active, true},
                 {plain, qix::ActivationState::inactive, false},
                 {plain, qix::ActivationState::activationRequested, false},
                 {tree.directory.getChildFile("missing.txt"), qix::ActivationState::active, false},
                 {document.getParentDirectory(), qix::ActivationState::active, true},
                 {tree.directory, qix::ActivationState::active, true},
                 {juce::File("/usr/share"), qix::ActivationState::active, false}};
    for (const auto& c : cases)
    {
        TestFile file(c.path);
        file.editable.setValue(c.editable);
        EXPECT_EQ(file.canBeWritten(), c.writable) << c.path.getFullPathName() << " " << c.editable;
    }
}

TEST_F(Previews, InformationGivesTheLastModificationTime)
{
    TestFile file(tree.write("a.txt"));
    qix::AttributedString information;
    file.getInformation(information);
    EXPECT_EQ(information.getText(), "Last Modification Time: N/A\n");

    file.lastModificationTime.setValue(juce::Time(2026, 0, 5, 9, 8, 7, 0, true).toMilliseconds());
    qix::AttributedString again;
    file.getInformation(again);
    EXPECT_EQ(again.getText(), "Last Modification Time: 2026/01/05 09:08:07\n");
    EXPECT_TRUE(again.getValue().getAttribute(0).font.isBold());
    EXPECT_EQ(again.getValue().getAttribute(0).font.getHeight(), 12.0f);
    EXPECT_FALSE(again.getValue().getAttribute(1).font.isBold());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
