#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/FileMessages.h>

#include <graphics/Thumbnail.h>
#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>

#include <platform/Trash.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::File;

// The home trash of this test process (its XDG_DATA_HOME is its own).
juce::File homeTrash()
{
    return juce::File(juce::String(platform::getHomeTrashDirectory()));
}

// The entry of the trash whose info names the native file; an empty path
// when there is none.
juce::File trashedEntryOf(const juce::File& original)
{
    const juce::String wanted = "Path=" + juce::String(platform::percentEncodeTrashPath(qix::getNativePath(original)));
    for (const auto& info :
         homeTrash().getChildFile("info").findChildFiles(juce::File::findFiles, false, "*.trashinfo"))
        if (juce::StringArray::fromLines(info.loadFileAsString()).contains(wanted))
            return homeTrash().getChildFile("files").getChildFile(info.getFileNameWithoutExtension());
    return {};
}

// Files of the media directory "Media" over the folder "media", moved,
// renamed and deleted on the data service's thread.
class FileOperations : public filetest::StartedDataTest
{
protected:
    void SetUp() override
    {
        StartedDataTest::SetUp();
        media = folder("media");
    }

    void start() { startWithMedia({"Media"}); }

    // The file at the data path below "Media"; on the data thread.
    File* at(const juce::String& path) { return root().findFile("Media/" + path); }

    juce::File native(const juce::String& path) const { return media.getChildFile(path); }

    bool logged(const juce::String& line) { return log->count(line) > 0; }

    // A picture for a file's preview, written beside it.
    static void givePreview(File& file, juce::Colour colour = juce::Colours::orange)
    {
        juce::Image image(juce::Image::ARGB, 32, 18, true);
        image.clear(image.getBounds(), colour);
        graphics::setThumbnailImage(file.preview, image);
    }

    juce::File media;
};

// --- native utilities ----------------------------------------------------------------------------------------------

TEST_F(FileOperations, NativeCopiesAndDeletionsReportEachOutcomeInTheirScope)
{
    start();
    const juce::File source = tree.write("src/a.png", "picture");
    tree.write("src/tree/inner/deep.txt", "deep");
    const juce::File blocker = tree.write("blocker", "a file where a folder would be");
    tree.write("into/a.png", "taken");
    const juce::File folder = tree.directory.getChildFile("src/tree");
    using Operation = std::function<bool(qix::ExecutionContext&)>;
    const juce::File missing = tree.directory.getChildFile("missing");
    const struct
    {
        const char* name;
        Operation operation;
        bool succeeds;
        juce::StringArray lines;
    } cases[] = {
        {"copy of a missing file",
         [&](auto& c) { return kavel::copyNativeFile(c, missing, native("x")); },
         false,
         {"scope Copy " + missing.getFullPathName() + " to " + native("x").getFullPathName(),
          "error Source file does not exists"}},
        {"copy of a file into new folders",
         [&](auto& c) { return kavel::copyNativeFile(c, source, tree.directory.getChildFile("new/deeper/b.png")); },
         true,
         {"scope Copy " + source.getFullPathName() + " to "
          + tree.directory.getChildFile("new/deeper/b.png").getFullPathName()}},
        {"copy of a file over another",
         [&](auto& c) { return kavel::copyNativeFile(c, source, tree.directory.getChildFile("into/a.png")); },
         true,
         {"scope Copy " + source.getFullPathName() + " to "
          + tree.directory.getChildFile("into/a.png").getFullPathName()}},
        {"copy of a file below a file",
         [&](auto& c) { return kavel::copyNativeFile(c, source, blocker.getChildFile("b.png")); },
         false,
         {"scope Copy " + source.getFullPathName() + " to " + blocker.getChildFile("b.png").getFullPathName(),
          "error Could not copy file"}},
        {"copy of a folder",
         [&](auto& c) { return kavel::copyNativeFile(c, folder, tree.directory.getChildFile("copied")); },
         true,
         {"scope Copy " + folder.getFullPathName() + " to " + tree.directory.getChildFile("copied").getFullPathName()}},
        {"copy of a folder below a file",
         [&](auto& c) { return kavel::copyNativeFile(c, folder, blocker.getChildFile("copied")); },
         false,
         {"scope Copy " + folder.getFullPathName() + " to " + blocker.getChildFile("copied").getFullPathName(),
          "error Could not copy directory"}},
        {"copy into a folder holding the name",
         [&](auto& c) { return kavel::copyNativeFileIntoDirectory(c, source, tree.directory.getChildFile("into")); },
         true,
         {"scope Copy " + source.getFullPathName() + " to " + tree.directory.getChildFile("into").getFullPathName()}},
        {"copy into the folder of a file, made",
         [&](auto& c) {
             return kavel::copyNativeFileIntoDirectory(c, source, tree.directory.getChildFile("made/any.txt"));
         },
         true,
         {"scope Copy " + source.getFullPathName() + " to "
          + tree.directory.getChildFile("made/any.txt").getFullPathName()}},
        {"copy of a missing file into a folder",
         [&](auto& c) { return kavel::copyNativeFileIntoDirectory(c, missing, media); },
         false,
         {"scope Copy " + missing.getFullPathName() + " to " + media.getFullPathName(),
          "error Source file does not exists"}},
        {"copy into a folder below a file",
         [&](auto& c) { return kavel::copyNativeFileIntoDirectory(c, source, blocker.getChildFile("x/y")); },
         false,
         {"scope Copy " + source.getFullPathName() + " to " + blocker.getChildFile("x/y").getFullPathName(),
          "error Could not copy file"}},
        {"deletion of a missing file",
         [&](auto& c) { return kavel::deleteNativeFile(c, missing); },
         false,
         {"scope Delete file " + missing.getFullPathName(), "error Files does not exists"}},
        {"deletion of a folder as a file",
         [&](auto& c) { return kavel::deleteNativeFile(c, folder); },
         false,
         {"scope Delete file " + folder.getFullPathName(), "error tree is a directory"}},
        {"deletion of a file that cannot go",
         [&](auto& c) { return kavel::deleteNativeFile(c, juce::File("/proc/version")); },
         false,
         {"scope Delete file /proc/version", "error Could not delete file"}},
        {"deletion of a file",
         [&](auto& c) { return kavel::deleteNativeFile(c, tree.directory.getChildFile("into/a.png")); },
         true,
         {"scope Delete file " + tree.directory.getChildFile("into/a.png").getFullPathName()}},
        {"deletion of a missing folder",
         [&](auto& c) { return kavel::deleteNativeDirectory(c, missing); },
         false,
         {"scope Delete directory " + missing.getFullPathName(), "error Directory does not exists"}},
        {"deletion of a file as a folder",
         [&](auto& c) { return kavel::deleteNativeDirectory(c, blocker); },
         false,
         {"scope Delete directory " + blocker.getFullPathName(), "error blocker is not a directory"}},
        {"deletion of a folder that cannot go",
         [&](auto& c) { return kavel::deleteNativeDirectory(c, juce::File("/proc/self/fdinfo")); },
         false,
         {"scope Delete directory /proc/self/fdinfo", "error Could not delete directory"}},
        {"deletion of a folder",
         [&](auto& c) { return kavel::deleteNativeDirectory(c, tree.directory.getChildFile("copied")); },
         true,
         {"scope Delete directory " + tree.directory.getChildFile("copied").getFullPathName()}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log->clear();
        bool result = !c.succeeds;
        onDataThread([&] { result = c.operation(data().getExecutionContext()); });
        EXPECT_EQ(result, c.succeeds);
        // What the data service reports meanwhile of its own is left out.
        juce::StringArray seen;
        for (const auto& line : log->get())
            if (line.startsWith("scope Copy ") || line.startsWith("scope Delete ") || line.startsWith("error "))
                seen.add(line);
        EXPECT_EQ(seen, c.lines) << lines();
    }
    EXPECT_EQ(tree.directory.getChildFile("new/deeper/b.png").loadFileAsString(), "picture");
    EXPECT_EQ(tree.directory.getChildFile("into/a (2).png").loadFileAsString(), "picture");
    EXPECT_EQ(tree.directory.getChildFile("made/a.png").loadFileAsString(), "picture");
    EXPECT_FALSE(tree.directory.getChildFile("copied").exists());
    EXPECT_EQ(folder.getChildFile("inner/deep.txt").loadFileAsString(), "deep");
    EXPECT_TRUE(juce::File("/proc/version").existsAsFile());
}

// --- caches --------------------------------------------------------------------------------------------------------

TEST_F(FileOperations, ClearingCachesDeletesTheCacheFilesForgetsTimesAndPreviewAndGoesDownInOrder)
{
    tree.write("media/shot.a.png", "picture");
    tree.write("media/.kavel/shot.a.png.cache", "cache");
    tree.write("media/.kavel/shot.a.png.cache.bin", "side");
    tree.write("media/.kavel/other.png.cache", "another file's");
    tree.write("media/sub/b.png", "b");
    tree.write("media/sub/a.png", "a");
    tree.write("media/sub/.kavel/a.png.cache", "cache");
    tree.write("media/sub/.kavel/b.png.cache", "cache");
    tree.write("media/sub/.kavel/sub.png.cache", "no file's");
    tree.write("media/.kavel/sub.cache", "cache of the folder");
    start();
    File* shot = nullptr;
    File* sub = nullptr;
    onDataThread([&] {
        shot = at("shot.a.png");
        sub = at("sub");
        ASSERT_NE(shot, nullptr);
        ASSERT_NE(sub, nullptr);
        ASSERT_NE(at("sub/a.png"), nullptr);
        givePreview(*shot);
        shot->lastModificationTime.setValue(5, true);
        shot->lastCachedTime.setValue(5, true);
    });
    const juce::File picture = native(".kavel/shot.a.png.jpg");
    ASSERT_TRUE(picture.existsAsFile());
    onDataThread([&] { static_cast<kavel::CompositeFile*>(sub)->getCache().save(data().getExecutionContext()); });
    ASSERT_TRUE(native("sub/.kavel/cache.dat").existsAsFile());

    // Asked from this thread: the message opens its scope on the data thread.
    log->clear();
    shot->clearCache();
    sub->clearCache();
    ASSERT_TRUE(eventually([&] { return !native("sub/.kavel/cache.dat").exists(); })) << lines();
    const juce::StringArray expected{
        "scope Clearing cache of Media/shot.a.png",
        "scope Delete file " + native(".kavel/shot.a.png.cache").getFullPathName(),
        "scope Delete file " + native(".kavel/shot.a.png.cache.bin").getFullPathName(),
        "scope Clearing cache of Media/sub",
        "scope Delete file " + native(".kavel/sub.cache").getFullPathName(),
        "scope Delete file " + native("sub/.kavel/a.png.cache").getFullPathName(),
        "scope Delete file " + native("sub/.kavel/b.png.cache").getFullPathName(),
        "scope Delete file " + native("sub/.kavel/cache.dat").getFullPathName(),
    };
    juce::StringArray seen;
    for (const auto& line : log->get())
        if (!line.startsWith("scope Updating "))
            seen.add(line);
    EXPECT_EQ(seen, expected);
    onDataThread([&] {
        EXPECT_EQ(shot->lastModificationTime.getValue(), 0);
        EXPECT_EQ(shot->lastCachedTime.getValue(), 0);
        EXPECT_TRUE(shot->preview.isEmpty());
        EXPECT_EQ(at("sub/a.png")->lastModificationTime.getValue(), 0);
    });
    EXPECT_TRUE(picture.existsAsFile());
    EXPECT_TRUE(native(".kavel/other.png.cache").existsAsFile());
    EXPECT_TRUE(native("sub/.kavel/sub.png.cache").existsAsFile());
    for (const char* gone : {".kavel/shot.a.png.cache", ".kavel/shot.a.png.cache.bin", "sub/.kavel/a.png.cache",
                             "sub/.kavel/b.png.cache", ".kavel/sub.cache"})
        EXPECT_FALSE(native(gone).exists()) << gone;
}

TEST_F(FileOperations, FilesWhoseNamesDifferOnlyInDotsAndUnderscoresKeepCachesOfTheirOwn)
{
    tree.write("media/a.b.mov", "dotted");
    tree.write("media/a_b.mov", "underscored");
    start();
    File* dotted = nullptr;
    File* underscored = nullptr;
    juce::File dottedPicture;
    juce::File underscoredPicture;
    onDataThread([&] {
        dotted = at("a.b.mov");
        underscored = at("a_b.mov");
        ASSERT_TRUE(dotted != nullptr && underscored != nullptr);
        givePreview(*dotted, juce::Colours::red);
        givePreview(*underscored, juce::Colours::blue);
        dottedPicture = dotted->getPreviewImageFile();
        underscoredPicture = underscored->getPreviewImageFile();
    });
    ASSERT_NE(dottedPicture, underscoredPicture);
    // The cache files of a file are named as its picture is.
    const auto cacheOf = [](const juce::File& picture) {
        return picture.getSiblingFile(picture.getFileNameWithoutExtension() + ".cache");
    };
    const auto pictureColour = [](const juce::File& picture) {
        juce::FileInputStream stream(picture);
        const juce::Image read = juce::JPEGImageFormat().decodeImage(stream);
        return read.isValid() ? read.getPixelAt(read.getWidth() / 2, read.getHeight() / 2) : juce::Colour();
    };
    const auto isNear = [](juce::Colour seen, juce::Colour wanted) {
        return std::abs(seen.getRed() - wanted.getRed()) < 40 && std::abs(seen.getGreen() - wanted.getGreen()) < 40
               && std::abs(seen.getBlue() - wanted.getBlue()) < 40;
    };
    for (File* file : {dotted, underscored})
    {
        const juce::File cache = cacheOf(file == dotted ? dottedPicture : underscoredPicture);
        ASSERT_TRUE(cache.replaceWithText(file->getFriendlyName()));
        ASSERT_TRUE(cache.getSiblingFile(cache.getFileName() + ".bin").replaceWithText(file->getFriendlyName()));
    }

    // Each reads its own picture.
    EXPECT_TRUE(isNear(pictureColour(dottedPicture), juce::Colours::red));
    EXPECT_TRUE(isNear(pictureColour(underscoredPicture), juce::Colours::blue));
    onDataThread([&] {
        for (File* file : {dotted, underscored})
        {
            file->clearPreview();
            file->loadPreviewImage();
            EXPECT_FALSE(file->preview.isEmpty()) << file->getFriendlyName();
        }
    });

    // Clearing one's cache leaves the other's.
    dotted->clearCache();
    ASSERT_TRUE(eventually([&] { return !cacheOf(dottedPicture).exists(); })) << lines();
    EXPECT_FALSE(cacheOf(dottedPicture).getSiblingFile(cacheOf(dottedPicture).getFileName() + ".bin").exists());
    EXPECT_EQ(cacheOf(underscoredPicture).loadFileAsString(), "a_b.mov");
    EXPECT_EQ(cacheOf(underscoredPicture)
                  .getSiblingFile(cacheOf(underscoredPicture).getFileName() + ".bin")
                  .loadFileAsString(),
              "a_b.mov");
    underscored->clearCache();
    ASSERT_TRUE(eventually([&] { return !cacheOf(underscoredPicture).exists(); })) << lines();

    // Reloading one deletes its picture only.
    onDataThread([&] { underscored->reload(false); });
    EXPECT_FALSE(underscoredPicture.exists());
    EXPECT_TRUE(isNear(pictureColour(dottedPicture), juce::Colours::red));
}

// --- rename --------------------------------------------------------------------------------------------------------

TEST_F(FileOperations, RenamedFilesTakeTheirCompanionsVersionsAndChildrenAlong)
{
    tree.write("media/x.compo", filetest::compositionText());
    tree.write("media/x.compo.bin", "side");
    tree.write("media/.versions/x.compo.before", filetest::compositionText());
    tree.write("media/pic.png", "picture");
    tree.write("media/pic.png.bin", "companion");
    tree.write("media/dir/inner/deep.png", "deep");
    tree.write("media/same.png", "same");
    tree.write("media/.kavel/same.png.cache", "cache");
    start();
    File* document = nullptr;
    File* picture = nullptr;
    File* folder = nullptr;
    File* deep = nullptr;
    File* same = nullptr;
    onDataThread([&] {
        document = at("x.compo");
        picture = at("pic.png");
        folder = at("dir");
        deep = at("dir/inner/deep.png");
        same = at("same.png");
        ASSERT_TRUE(document != nullptr && picture != nullptr && folder != nullptr && deep != nullptr
                    && same != nullptr);
        givePreview(*same);
        EXPECT_TRUE(native(".kavel/same.png.jpg").existsAsFile());
        document->rename("y.compo");
        picture->rename("photo.png");
        folder->rename("renamed");
        same->rename("same.png");
    });
    EXPECT_EQ(juce::StringArray({"photo.png", "photo.png.bin", "renamed", "same.png", "y.compo", "y.compo.bin"}), [&] {
        juce::StringArray names;
        for (const auto& f : media.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            if (!f.getFileName().startsWith("."))
                names.add(f.getFileName());
        names.sort(false);
        return names;
    }());
    EXPECT_EQ(native("y.compo.bin").loadFileAsString(), "side");
    EXPECT_EQ(native("photo.png.bin").loadFileAsString(), "companion");
    EXPECT_TRUE(native(".versions/y.compo.before").existsAsFile());
    EXPECT_FALSE(native(".versions/x.compo.before").exists());
    EXPECT_EQ(native("renamed/inner/deep.png").loadFileAsString(), "deep");
    EXPECT_EQ(native("same.png").loadFileAsString(), "same");
    // Renamed to its own name: nothing deleted, the cache cleared and the
    // preview written again.
    EXPECT_FALSE(native(".kavel/same.png.cache").exists());
    EXPECT_TRUE(native(".kavel/same.png.jpg").existsAsFile());
    EXPECT_FALSE(trashedEntryOf(native("same.png")).exists());
    EXPECT_TRUE(logged("scope Renaming x.compo into y.compo")) << lines();
    EXPECT_TRUE(logged("scope Renaming same.png into same.png")) << lines();
    onDataThread([&] {
        EXPECT_EQ(document->nativeFile.getValue(), native("y.compo"));
        EXPECT_EQ(picture->nativeFile.getValue(), native("photo.png"));
        EXPECT_EQ(folder->nativeFile.getValue(), native("renamed"));
        EXPECT_EQ(deep->nativeFile.getValue(), native("renamed/inner/deep.png"));
        EXPECT_EQ(at("renamed/inner/deep.png"), deep);
        EXPECT_FALSE(same->preview.isEmpty());
    });
}

TEST_F(FileOperations, RenamingOntoASiblingTrashesItFirst)
{
    tree.write("media/a.png", "a");
    tree.write("media/b.png", "b");
    start();
    File* a = nullptr;
    onDataThread([&] {
        a = at("a.png");
        ASSERT_NE(at("b.png"), nullptr);
        a->rename("b.png");
        EXPECT_EQ(a->nativeFile.getValue(), native("b.png"));
        EXPECT_EQ(at("b.png"), a);
    });
    EXPECT_EQ(native("b.png").loadFileAsString(), "a");
    EXPECT_FALSE(native("a.png").exists());
    const juce::File trashed = trashedEntryOf(native("b.png"));
    ASSERT_TRUE(trashed.existsAsFile()) << lines();
    EXPECT_EQ(trashed.loadFileAsString(), "b");
}

// A new name is one file name of the folder, and nothing on the disk that the
// tree does not hold under it is replaced.
TEST_F(FileOperations, RenamesToAnythingButAFreeFileNameAreRefusedAndChangeNothing)
{
    tree.write("media/keep.png", "keep");
    tree.write("media/.hidden", "hidden");
    tree.write("media/other.compo.bin", "side of another");
    tree.write("media/sub/x", "x");
    start();
    File* keep = nullptr;
    onDataThread([&] { keep = at("keep.png"); });
    ASSERT_NE(keep, nullptr);
    for (const juce::String name : {"sub/x", "../x", "..", ".", "", "a/b", ".hidden", "other.compo.bin"})
    {
        SCOPED_TRACE(name);
        log->clear();
        onDataThread([&] { keep->rename(name); });
        EXPECT_EQ(log->count("error Could not rename file " + native("keep.png").getFullPathName()), 1) << lines();
        EXPECT_EQ(native("keep.png").loadFileAsString(), "keep");
        onDataThread([&] { EXPECT_EQ(keep->nativeFile.getValue(), native("keep.png")); });
    }
    EXPECT_EQ(native(".hidden").loadFileAsString(), "hidden");
    EXPECT_EQ(native("other.compo.bin").loadFileAsString(), "side of another");
    EXPECT_EQ(native("sub/x").loadFileAsString(), "x");
    EXPECT_FALSE(tree.directory.getChildFile("x").exists());
}

// A plain file whose companion was renamed gets it back when the file itself
// cannot be renamed.
TEST_F(FileOperations, ACompanionGoesBackWhenTheFileCannotBeRenamed)
{
    tree.write("media/clip.png", "clip");
    tree.write("media/clip.png.bin", "companion");
    start();
    File* clip = nullptr;
    onDataThread([&] { clip = at("clip.png"); });
    ASSERT_NE(clip, nullptr);
    // The file is gone from under the tree: its move fails after the companion's.
    ASSERT_TRUE(native("clip.png").moveFileTo(tree.directory.getChildFile("aside.png")));
    onDataThread([&] { clip->rename("film.png"); });
    EXPECT_TRUE(logged("error Could not rename file " + native("clip.png").getFullPathName())) << lines();
    EXPECT_EQ(native("clip.png.bin").loadFileAsString(), "companion");
    EXPECT_FALSE(native("film.png.bin").exists());
}

TEST_F(FileOperations, DocumentsRenameTheirFileOrTheirNameAndTheCurrentProjectFollows)
{
    tree.write("media/show.compo", filetest::compositionText());
    start();
    kavel::Document* saved = nullptr;
    auto* unsaved = new filetest::TestDocument(juce::File(), filetest::TestDocumentContent::getStaticClass());
    onDataThread([&] {
        saved = dynamic_cast<kavel::Document*>(at("show.compo"));
        ASSERT_NE(saved, nullptr);
        root().setCurrentProjectFile(saved);
        EXPECT_EQ(root().currentProjectFile.path.getValue(), "Media/show.compo");
        root().addUnsavedDocument(unsaved);
        unsaved->name.setValue("draft", true);
    });
    // Asked from this thread: nothing changes until the data thread's next step.
    onDataThread([&] {
        std::thread([&] {
            saved->rename("final.compo");
            unsaved->rename("sketch");
        }).join();
        EXPECT_EQ(saved->nativeFile.getValue(), native("show.compo"));
        EXPECT_EQ(unsaved->name.getValue(), "draft");
    });
    ASSERT_TRUE(eventually([&] { return saved->nativeFile.getValue() == native("final.compo"); })) << lines();
    onDataThread([&] {
        EXPECT_EQ(unsaved->name.getValue(), "sketch");
        EXPECT_EQ(unsaved->nativeFile.getValue(), juce::File());
        EXPECT_EQ(root().currentProjectFile.path.getValue(), "Media/final.compo");
        EXPECT_EQ(root().getCurrentProjectFile(), saved);
    });
    EXPECT_FALSE(native("show.compo").exists());
    // It opens from its new name.
    onDataThread([&] {
        const qix::StatePtr state =
            kavel::Document::readDocumentState(native("final.compo"), {}, data().getExecutionContext());
        ASSERT_NE(state, nullptr) << lines();
        EXPECT_NE(state->findVariable("content"), nullptr);
    });
}

// The data service and a rendering service on threads of their own: the
// rendering side's copy of the data tree hands its edits to the data service.
class RenderingSideFileOperations : public FileOperations
{
protected:
    void TearDown() override
    {
        if (renderingStarted)
            program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
        FileOperations::TearDown();
    }

    void startBoth()
    {
        static_cast<filetest::ConfiguredDataProgram&>(*program).configure = [this](kavel::DataServiceConfiguration& c) {
            c.addMediaDirectory("Media", folder("media"), false);
        };
        program->renderingWithWindows = true;
        program->createServices(false, false);
        data().getExecutionContext().addView(new filetest::ContextLogView(log));
        ASSERT_TRUE(program->startDataService({}, {}));
        ASSERT_TRUE(program->startRenderingService(true));
        renderingStarted = true;
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }

    bool renderingStarted = false;
};

TEST_F(RenderingSideFileOperations, ARenamePostedFromTheRenderingThreadAppliesOnTheDataSide)
{
    tree.write("media/clip.png", "picture");
    startBoth();
    ASSERT_FALSE(HasFatalFailure());
    onDataThread([&] { ASSERT_NE(at("clip.png"), nullptr); });
    // The rendering side renames its copy once the mirror has brought it.
    bool posted = false;
    bool onRenderingThread = false;
    for (int i = 0; i < 500 && !posted; ++i)
    {
        rendering().runOnServiceThread([&] {
            auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
            auto* media = root != nullptr
                              ? dynamic_cast<kavel::CompositeFile*>(root->mediaDirectories.findChild("Media"))
                              : nullptr;
            File* copy = media != nullptr ? media->findChild("clip.png") : nullptr;
            if (copy == nullptr)
                return;
            onRenderingThread = kavel::isRenderingServiceThread();
            copy->rename("film.png");
            posted = true;
        });
        if (!posted)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(posted);
    EXPECT_TRUE(onRenderingThread);
    ASSERT_TRUE(eventually([&] { return at("film.png") != nullptr; })) << lines();
    EXPECT_TRUE(native("film.png").existsAsFile());
    EXPECT_FALSE(native("clip.png").exists());
}

// --- delete --------------------------------------------------------------------------------------------------------

TEST_F(FileOperations, DeletedFilesGoToTheTrashWithTheirInfoAndLeaveTheTree)
{
    tree.write("media/clip.png", "first");
    tree.write("media/.kavel/clip.png.cache", "cache");
    tree.write("media/gone.png", "gone");
    tree.write("media/x.compo", filetest::compositionText());
    tree.write("media/x.compo.bin", "side");
    start();
    onDataThread([&] {
        File* clip = at("clip.png");
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->deleteFile());
        EXPECT_EQ(at("clip.png"), nullptr);
    });
    const juce::File first = trashedEntryOf(native("clip.png"));
    ASSERT_TRUE(first.existsAsFile()) << lines();
    EXPECT_EQ(first.loadFileAsString(), "first");
    EXPECT_FALSE(native("clip.png").exists());
    EXPECT_FALSE(native(".kavel/clip.png.cache").exists());
    const juce::String info = first.getParentDirectory()
                                  .getSiblingFile("info")
                                  .getChildFile(first.getFileName() + ".trashinfo")
                                  .loadFileAsString();
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + native("clip.png").getFullPathName() + "\nDeletionDate="))
        << info;

    // A second file of the name gets a free name in the trash; asked from
    // this thread, the deletion answers true and is done at the next step.
    tree.write("media/clip.png", "second");
    File* again = nullptr;
    ASSERT_TRUE(eventually([&] {
        root().findFile("Media")->populate(data().getExecutionContext());
        again = at("clip.png");
        return again != nullptr;
    }));
    EXPECT_TRUE(again->deleteFile());
    ASSERT_TRUE(eventually([&] { return at("clip.png") == nullptr; })) << lines();
    juce::StringArray trashed;
    for (const auto& entry : homeTrash().getChildFile("files").findChildFiles(juce::File::findFiles, false, "clip*"))
        trashed.add(entry.getFileName() + "=" + entry.loadFileAsString());
    trashed.sort(false);
    EXPECT_EQ(trashed, juce::StringArray({"clip 2.png=second", "clip.png=first"}));

    // A file already gone only leaves the tree; a single-file document takes
    // its side file along.
    onDataThread([&] {
        File* gone = at("gone.png");
        ASSERT_NE(gone, nullptr);
        ASSERT_TRUE(native("gone.png").deleteFile());
        EXPECT_TRUE(gone->deleteFile());
        EXPECT_EQ(at("gone.png"), nullptr);
        File* document = at("x.compo");
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->deleteFile());
    });
    EXPECT_FALSE(trashedEntryOf(native("gone.png")).exists());
    EXPECT_EQ(trashedEntryOf(native("x.compo.bin")).loadFileAsString(), "side");
    EXPECT_EQ(trashedEntryOf(native("x.compo")).getFileName() + ".bin",
              trashedEntryOf(native("x.compo.bin")).getFileName());
    EXPECT_FALSE(native("x.compo").exists());
    EXPECT_FALSE(native("x.compo.bin").exists());
}

TEST_F(FileOperations, AFileTheTrashCannotTakeIsReportedAndKept)
{
    tree.write("media/kept.png", "kept");
    start();
    // Something that is no folder stands where the trash would be.
    const juce::File trash = homeTrash();
    const juce::File aside = trash.getSiblingFile("Trash-aside");
    const bool existed = trash.exists();
    if (existed)
    {
        ASSERT_TRUE(trash.moveFileTo(aside));
    }
    ASSERT_TRUE(trash.replaceWithText("in the way"));
    onDataThread([&] {
        File* kept = at("kept.png");
        ASSERT_NE(kept, nullptr);
        EXPECT_FALSE(kept->deleteFile());
        EXPECT_EQ(at("kept.png"), kept);
    });
    EXPECT_TRUE(trash.deleteFile());
    if (existed)
    {
        EXPECT_TRUE(aside.moveFileTo(trash));
    }
    EXPECT_EQ(log->count("error Could not move " + native("kept.png").getFullPathName() + " to thrash"), 1) << lines();
    EXPECT_EQ(native("kept.png").loadFileAsString(), "kept");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
