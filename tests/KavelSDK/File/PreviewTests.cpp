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

TEST_F(Previews, AnUnreadablePictureClearsThePreviewAndAMissingOneLeavesIt)
{
    startDataService();
    bool clearedByBadPicture = false, keptWithoutPicture = false;
    onDataThread([&] {
        TestFile* file = addMediaFile("clip.mov");
        graphics::OwnedColor2dBuffer source;
        graphics::setThumbnailImage(source, makeImage(320, 180, juce::Colours::blue));
        file->setPreview(&source);
        file->getPreviewImageFile().replaceWithText("not a picture");
        file->loadPreviewImage();
        clearedByBadPicture = file->preview.isEmpty();

        file->setPreview(&source);
        file->getPreviewImageFile().deleteFile();
        file->loadPreviewImage();
        keptWithoutPicture = !file->preview.isEmpty();
    });
    EXPECT_TRUE(clearedByBadPicture);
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
