#include "KavelSDK/File/FileTestSupport.h"

#include <KavelSDK/File/FileKinds.h>

#include <qix/core/Class.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;
using FileKinds = FileTest;

// The kind the extension table makes for the path, by class name; "none"
// when it makes none.
juce::String kindOf(const juce::File& path)
{
    std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(path));
    if (file == nullptr)
        return "none";
    EXPECT_EQ(file->nativeFile.getValue(), path);
    return file->getClass()->getName();
}

juce::String contentOf(const qix::Object& object)
{
    const qix::Class* content = kavel::DataFile::getContentClass(object);
    return content != nullptr ? content->getName() : juce::String("none");
}

TEST(NativeExtension, IsLowerCasedAndTakenOnlyAfterTheLastSeparatorOfEitherKind)
{
    const struct
    {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/media/Scene.COMPO", ".compo"},
        {"/media/folder.v2/clip", ""},
        // Paths written on Windows and stored in documents.
        {"C:\\Media\\folder.v2\\clip", ""},
        {"C:\\Media\\folder\\Clip.PNG", ".png"},
        {"sub\\x.tar.GZ", ".gz"},
        {"/media/noextension", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kavel::getNativeExtension(c.path), c.extension) << c.path;
}

TEST_F(FileKinds, FormatsAreTriedInRegistrationOrderWithTheExtensionLowerCased)
{
    const juce::File first = tree.write("one.IFF", "TST first");
    const juce::File second = tree.write("two.iff", "IFF2 second");
    const juce::File neither = tree.write("three.iff", "XXXX");
    auto& converters = qix::ObjectConverters::getInstance();
    auto formatFor = [&](const juce::File& path) -> juce::String {
        const kavel::DataFile file(path);
        const qix::ObjectConverter* found =
            converters.findConverter(file, qix::getOwnedPointerClass(qix::findClass("TestContent")));
        return found != nullptr ? found->getClass()->getName() : juce::String("none");
    };
    EXPECT_EQ(formatFor(first), "FirstTestFormat");
    EXPECT_EQ(formatFor(second), "SecondTestFormat");
    EXPECT_EQ(formatFor(neither), "none");
    // A missing file is read by no format, whatever its extension.
    EXPECT_EQ(formatFor(tree.directory.getChildFile("missing.tst")), "none");
    // A folder is, when a format lists its extension.
    tree.directory.getChildFile("Sky.cubemap").createDirectory();
    EXPECT_EQ(formatFor(tree.directory.getChildFile("Sky.cubemap")), "none");
    const kavel::DataFile sky(tree.directory.getChildFile("Sky.cubemap"));
    EXPECT_NE(converters.findConverter(sky, qix::getOwnedPointerClass(qix::findClass("Color2dBuffer"))), nullptr);
}

TEST_F(FileKinds, AFormatNamesItsContentAndReadsThroughTheInputRecord)
{
    const qix::Class* formatClass = qix::findClass("FirstTestFormat");
    ASSERT_NE(formatClass, nullptr);
    auto* format =
        dynamic_cast<kavel::FileFormat*>(qix::ObjectConverters::getInstance().findConverterOfClass(formatClass));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->getFileContentClass()->getName(), "TestContent");
    EXPECT_EQ(format->toString(), "Import " + qix::findClass("TestContent")->getFriendlyName());
    EXPECT_TRUE(format->hasExtension("tst"));
    EXPECT_FALSE(format->hasExtension("TST"));

    const juce::File path = tree.write("notes.tst", "TST hello");
    const kavel::DataFile file(path);
    qix::OwnedPointer<filetest::TestContent> target;
    ASSERT_TRUE(format->convert(qix::getCurrentExecutionContext(), file, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target.get()->text.getValue(), "TST hello");
}

TEST_F(FileKinds, AnUndecodablePictureReportsWhyWithItsFileName)
{
    startDataService();
    const juce::File path = tree.write("shot.tpx", "pixels");
    bool loaded = true;
    onDataThread([&] {
        kavel::ImageFile file;
        file.nativeFile.setValue(path, false);
        loaded = file.loadContent();
    });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(log->count("error Could not load pixels from shot.tpx : no decoder"), 1);
}

TEST_F(FileKinds, ReadingOpensOnlyRegularFiles)
{
    juce::String error;
    EXPECT_EQ(kavel::openNativeFileForReading(tree.directory.getChildFile("gone.txt"), error), nullptr);
    EXPECT_EQ(error, "File " + tree.directory.getChildFile("gone.txt").getFullPathName() + " does not exists");
    EXPECT_EQ(kavel::openNativeFileForReading(juce::File("/dev/zero"), error), nullptr);
    EXPECT_EQ(error, "Could not open file /dev/zero");
    EXPECT_EQ(kavel::openNativeFileForReading(tree.directory, error), nullptr);
    EXPECT_NE(kavel::openNativeFileForReading(tree.write("here.txt"), error), nullptr);
}

TEST_F(FileKinds, DataFilesLoadTheirContentOnceThroughTheirFormat)
{
    const juce::File path = tree.write("data.plg", "TST payload");
    std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(path));
    ASSERT_NE(file, nullptr);
    auto* data = dynamic_cast<kavel::DataFile*>(file.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getClass()->getName(), "TestPluginFile");
    // No format lists "plg": nothing reads it.
    EXPECT_FALSE(data->loadContent());
    EXPECT_FALSE(data->isContentLoaded());

    const juce::File tst = tree.write("data.tst", "TST payload");
    filetest::TestPluginFile plugin;
    plugin.nativeFile.setValue(tst, false);
    const int readsBefore = filetest::FirstTestFormat::numReads;
    ASSERT_TRUE(plugin.loadContent());
    ASSERT_TRUE(plugin.loadContent());
    EXPECT_EQ(filetest::FirstTestFormat::numReads - readsBefore, 1);
    juce::String text;
    plugin.withContent([&](const qix::Object* content) {
        if (const auto* c = dynamic_cast<const filetest::TestContent*>(content))
            text = c->text.getValue();
    });
    EXPECT_EQ(text, "TST payload");
    plugin.unloadContent();
    EXPECT_FALSE(plugin.isContentLoaded());

    // A plain data file has no content class.
    kavel::DataFile plain(tst);
    EXPECT_FALSE(plain.loadContent());
}

TEST_F(FileKinds, TheExtensionTableTypesEachPath)
{
    tree.write("Scene.COMPO");
    tree.write("Lamp.light");
    tree.write("Stage.scene");
    tree.write("Show.compo/.content");
    tree.directory.getChildFile("Empty.compo").createDirectory();
    tree.directory.getChildFile("Sky.cubemap").createDirectory();
    tree.write("Sky2.cubemap", "file");
    tree.write("model.fbx", "not a scene at all");
    tree.write("model.obj");
    tree.write("shot.tpx");
    tree.write("clip.flac");
    tree.write("clip.mov");
    tree.write("grade.cube");
    tree.write("logo.svg");
    tree.write("readme.txt");
    tree.write("notes.kiwi");
    tree.write("thing.plg");
    tree.write("a.MAT");
    tree.write("b.Mat");
    tree.write("unknown.zzz");
    tree.write("Rule.3dpr");

    const struct
    {
        const char* name;
        const char* kind;
    } cases[] = {
        {"Scene.COMPO", "Document(LayerGenerator)"},
        {"Lamp.light", "Document(Light)"},
        {"Stage.scene", "SceneDocument"},
        {"Show.compo", "Document(LayerGenerator)"},
        // A folder without ".content" is no document candidate.
        {"Empty.compo", "Directory"},
        // A document row whose content class nobody registered makes no
        // document: the file rows decide.
        {"Rule.3dpr", "DataFile"},
        {"Sky.cubemap", "CubeMapFile"},
        {"Sky2.cubemap", "ImageFile"},
        {"model.fbx", "Scene3dFile"},
        {"model.obj", "Scene3dFile"},
        {"shot.tpx", "ImageFile"},
        {"clip.flac", "AudioFile"},
        {"clip.mov", "VideoFile"},
        {"grade.cube", "ColorLutFile"},
        {"logo.svg", "SvgFile"},
        {"readme.txt", "TextFile"},
        {"notes.kiwi", "KiwiFile"},
        {"thing.plg", "TestPluginFile"},
        // Lower-cased before the case-sensitive comparison with "Mat".
        {"a.MAT", "DataFile"},
        {"b.Mat", "DataFile"},
        {"unknown.zzz", "DataFile"},
        // Missing paths: typed by name alone, or none.
        {"gone.psd", "PsdImageFile"},
        {"gone.fbx", "Scene3dFile"},
        {"gone.compo", "none"},
        {"gone.zzz", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindOf(tree.directory.getChildFile(c.name)), c.kind) << c.name;
    EXPECT_EQ(kindOf(juce::File()), "none");
}

TEST_F(FileKinds, ContentClassesComeFromTheKindAndTheFirstAcceptingFormat)
{
    EXPECT_EQ(kavel::getContentClassForNativeFile(tree.write("a.tst", "TST"))->getName(), "TestContent");
    EXPECT_EQ(kavel::getContentClassForNativeFile(tree.write("b.tst", "nope"))->getName(), "Object");
    EXPECT_EQ(kavel::getContentClassForNativeFile(tree.write("c.mov"))->getName(), "AudioVideoStreamFactory");

    std::unique_ptr<kavel::File> document(kavel::createFileForNativeFile(tree.write("Show.compo")));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(contentOf(*document), "LayerGenerator");
    EXPECT_EQ(contentOf(kavel::PsdImageFile()), "Color2dBuffer");
    EXPECT_EQ(contentOf(kavel::AudioFile()), "AudioVideoStreamFactory");
    EXPECT_EQ(contentOf(kavel::DataFile()), "none");

    const qix::Class* documentClass = kavel::getDocumentClassFor(qix::findClass("TestImageLayerGenerator"));
    ASSERT_NE(documentClass, nullptr);
    EXPECT_EQ(documentClass->getName(), "Document(LayerGenerator)");
    EXPECT_EQ(kavel::getDocumentClassFor(qix::findClass("Light")), nullptr);
    EXPECT_EQ(kavel::getDocumentClassFor(nullptr), nullptr);
}

TEST_F(FileKinds, InformationTextsShowWhatIsKnownAndNAForZeroSizes)
{
    kavel::ColorLutFile lut;
    lut.resolution.x.setValue(17, false);
    lut.resolution.y.setValue(17, false);
    qix::AttributedString text;
    lut.getInformation(text);
    EXPECT_TRUE(text.getValue().getText().contains("Resolution: N/A\n"));
    lut.resolution.z.setValue(17, false);
    text.setValue({}, false);
    lut.getInformation(text);
    EXPECT_TRUE(text.getValue().getText().contains("Resolution: 17x17x17\n"));

    kavel::Scene3dFile scene;
    scene.lights.setValue(2, false);
    text.setValue({}, false);
    scene.getInformation(text);
    EXPECT_TRUE(text.getValue().getText().contains("Lights: 2\nCameras: 0\nMeshes: 0\n"));
    EXPECT_FALSE(text.getValue().getText().contains("Vertices: "));

    kavel::AudioFile audio;
    audio.audioStreams.append(new kavel::AudioStreamInformations(), false);
    text.setValue({}, false);
    audio.getInformation(text);
    EXPECT_TRUE(text.getValue().getText().contains("\n\nAudio Stream 1\nCodec: \nChannels: 0\n"));
}
} // namespace

namespace
{
TEST_F(FileKinds, ContentIsReadFromOtherThreadsWhileTheDataThreadReplacesIt)
{
    startDataService();
    const juce::File path = tree.write("shared.tst", "TST shared");
    filetest::TestPluginFile file;
    file.nativeFile.setValue(path, false);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done)
            file.withContent([](const qix::Object* content) {
                if (const auto* c = dynamic_cast<const filetest::TestContent*>(content))
                {
                    EXPECT_EQ(c->text.getValue(), "TST shared");
                }
            });
    });
    onDataThread([&] {
        for (int i = 0; i < 200; ++i)
        {
            EXPECT_TRUE(file.loadContent());
            file.unloadContent();
        }
    });
    done = true;
    reader.join();
    EXPECT_FALSE(file.isContentLoaded());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
