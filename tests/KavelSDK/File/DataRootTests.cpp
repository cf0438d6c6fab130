#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <graphics/Thumbnail.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::DataRootDirectory;
using kavel::DataServiceConfiguration;
using kavel::File;
using kavel::MediaDirectory;

constexpr int64_t active = qix::ActivationState::active;
constexpr int64_t requested = qix::ActivationState::activationRequested;
constexpr int64_t inactive = qix::ActivationState::inactive;

// The data service of the program on its own thread, started with media
// directories over folders of the temporary tree.
class DataRoots : public filetest::StartedDataTest
{
protected:
    // The names of the media directories in child order; on the data thread.
    juce::StringArray mediaNames()
    {
        juce::StringArray names;
        for (int i = 0; i < root().mediaDirectories.getNumChildren(); ++i)
            names.add(root().mediaDirectories.getChild(i)->getFriendlyName());
        return names;
    }

    bool logged(const juce::String& line) { return log->count(line) > 0; }
};

using filetest::listEverything;

// --- class objects ----------------------------------------------------------------------------------------

TEST_F(DataRoots, TheRootDeclaresItsMembersInOrder)
{
    const sdktest::MemberRow members[] = {{"configuration", "DataServiceConfiguration", false},
                                          {"alive", "PositiveInteger", true},
                                          {"working", "Boolean", true},
                                          {"tasks", "GroupTask", false},
                                          {"plugins", "LibraryFile", false},
                                          {"mediaDirectories", "MediaDirectories", false},
                                          {"unsavedDocuments", "DocumentVector", false},
                                          {"externalFiles", "ExternalFilesDirectory", false},
                                          {"issues", "GroupIssue", false},
                                          {"network", "KavelNetwork", false},
                                          {"filesToPreview", "Selection(File)", true},
                                          {"previewedFiles", "Selection(File)", false},
                                          {"currentProjectFile", "FileReference(Project)", true}};
    sdktest::expectMemberRows(qix::findClass("DataRootDirectory"), members);

    // The project class, so that the reference to the current project is typed.
    qix::Class* project = qix::findClass("Project");
    ASSERT_NE(project, nullptr);
    EXPECT_FALSE(project->isAbstract());
    EXPECT_EQ(project->getBaseClass(), qix::findClass("AnnotatedElement"));
    EXPECT_EQ(project->getAttributes().getString("extension", {}), "project");
    EXPECT_EQ(qix::findClass("FileReference(Project)")->getClassAttribute("fileContent"), project);

    const qix::Class* media = qix::findClass("MediaDirectories");
    ASSERT_EQ(media->getNumVariables(), qix::findClass("CompositeFile")->getNumVariables() + 1);
    const auto* directories = media->getVariableDeclaration(media->getNumVariables() - 1);
    EXPECT_EQ(directories->declaredClass->getName(), "WeakPointer(OwnedVector(MediaDirectoryConfiguration))");
    EXPECT_TRUE(directories->readOnly);
}

// --- media directories -----------------------------------------------------------------------------------

TEST_F(DataRoots, MediaDirectoriesListInContentOrderAndAMissingFolderIsReportedAndSkipped)
{
    const juce::File missing = tree.directory.getChildFile("gone");
    startWith([&](DataServiceConfiguration& c) {
        for (const char* name : {"zeta", "Workbench", "Alpha", "Bedrock"})
            c.mediaDirectories.append(new kavel::MediaDirectoryConfiguration(name, folder(name), false), false);
        // Two of one name: the first one's folder is missing.
        c.mediaDirectories.append(new kavel::MediaDirectoryConfiguration("Twice", missing, false), false);
        c.mediaDirectories.append(new kavel::MediaDirectoryConfiguration("Twice", folder("second"), false), false);
    });
    juce::StringArray names;
    juce::File twice;
    onDataThread([&] {
        names = mediaNames();
        if (const File* found = root().mediaDirectories.findChild("Twice"))
            twice = found->nativeFile.getValue();
    });
    EXPECT_EQ(names.joinIntoString(" "), "Bedrock Workbench Alpha Twice zeta") << log->get().joinIntoString("\n");
    EXPECT_EQ(twice, tree.directory.getChildFile("second"));
    EXPECT_TRUE(logged("error Missing Media Directory \"Twice\": " + missing.getFullPathName()));
}

TEST_F(DataRoots, EditsOfTheConfigurationReachTheMediaDirectories)
{
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Media", folder("media"), true); });
    std::vector<int64_t> editable;
    juce::StringArray namesAfterRename;
    MediaDirectory *before = nullptr, *after = nullptr;
    onDataThread([&] {
        auto& configuration = *root().configuration.mediaDirectories.getElement(0);
        before = root().mediaDirectories.findMediaDirectoryOf(&configuration);
        editable.push_back(before->editable.getValue());
        configuration.readOnly.setValue(false, true);
        editable.push_back(before->editable.getValue());
        configuration.readOnly.setValue(true, true);
        editable.push_back(before->editable.getValue());
        // Renaming the media directory renames its configuration; the folder stays.
        before->rename("Renamed");
        namesAfterRename = mediaNames();
        after = root().mediaDirectories.findMediaDirectoryOf(&configuration);
        EXPECT_EQ(after->nativeFile.getValue(), tree.directory.getChildFile("media"));
        EXPECT_EQ(after->editable.getValue(), inactive);
    });
    EXPECT_EQ(editable, (std::vector<int64_t>{inactive, active, inactive}));
    EXPECT_EQ(namesAfterRename, juce::StringArray("Renamed"));
    EXPECT_TRUE(tree.directory.getChildFile("media").isDirectory());
}

TEST_F(DataRoots, AFolderForInstalledProgramsBecomesReadOnlyAndOthersKeepTheirFlag)
{
    startWith([&](DataServiceConfiguration& c) {
        c.addMediaDirectory("System", juce::File("/usr/share"), false);
        c.addMediaDirectory("Mine", folder("mine"), false);
    });
    bool systemReadOnly = false, mineReadOnly = true;
    int64_t systemEditable = active;
    onDataThread([&] {
        systemReadOnly = root().configuration.findMediaDirectory("System")->readOnly.getValue();
        mineReadOnly = root().configuration.findMediaDirectory("Mine")->readOnly.getValue();
        systemEditable = root().mediaDirectories.findChild("System")->editable.getValue();
    });
    EXPECT_TRUE(systemReadOnly);
    EXPECT_FALSE(mineReadOnly);
    EXPECT_EQ(systemEditable, inactive);
}

// --- finding files ------------------------------------------------------------------------------------------

TEST_F(DataRoots, RelativePathsAreFoundFromTheStartThenUpwardsThenInTheMediaDirectories)
{
    tree.write("bedrock/Visualizer/Image.compo.txt");
    tree.write("bedrock/Shows/a.txt");
    tree.write("bedrock/Shows/Visualizer/Image.compo.txt");
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Bedrock", folder("bedrock"), false); });
    File *visualizer = nullptr, *fromShows = nullptr, *nearest = nullptr, *start = nullptr, *missing = nullptr;
    juce::String visualizerPath, nearestPath;
    onDataThread([&] {
        DataRootDirectory& r = root();
        visualizer = r.findFile("Bedrock/Visualizer");
        visualizerPath = visualizer != nullptr ? visualizer->getPath() : juce::String();
        File* a = r.findFile("Bedrock/Shows/a.txt");
        start = a;
        // Beside the start first: Shows holds its own Visualizer.
        nearest = r.findFile("Visualizer/Image.compo.txt", a);
        nearestPath = nearest != nullptr ? nearest->getPath() : juce::String();
        // Up to the media directories when nothing nearer holds it.
        fromShows = r.findFile("Bedrock/Visualizer", a);
        missing = r.findFile("Bedrock/Nowhere/a.txt", a);
    });
    ASSERT_NE(visualizer, nullptr);
    EXPECT_EQ(visualizerPath, "Bedrock/Visualizer");
    EXPECT_NE(start, nullptr);
    EXPECT_EQ(nearestPath, "Bedrock/Shows/Visualizer/Image.compo.txt");
    EXPECT_EQ(fromShows, visualizer);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(DataRoots, AnEmptyPathIsTheStartOrTheMediaDirectories)
{
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Media", folder("media"), false); });
    bool emptyIsMedia = false, emptyIsStart = false;
    onDataThread([&] {
        emptyIsMedia = root().findFile("") == &root().mediaDirectories;
        File* media = root().mediaDirectories.findChild("Media");
        emptyIsStart = root().findFile("", media) == media;
    });
    EXPECT_TRUE(emptyIsMedia);
    EXPECT_TRUE(emptyIsStart);
}

TEST_F(DataRoots, TheFirstMediaDirectoryHoldingANativeFileAnswersEvenWithNone)
{
    tree.write("outer/inner/file.txt");
    tree.write("outer/inner/.hidden.txt");
    // "A" holds the folder of "B"; "A" comes first in child order.
    startWith([&](DataServiceConfiguration& c) {
        c.addMediaDirectory("B", folder("outer/inner"), false);
        c.addMediaDirectory("A", folder("outer"), false);
    });
    juce::String foundPath;
    File* hidden = nullptr;
    int externalDirectories = -1;
    onDataThread([&] {
        const File* found = root().findFileByNativeFile(tree.directory.getChildFile("outer/inner/file.txt"));
        foundPath = found != nullptr ? found->getPath() : juce::String("none");
        // On disk, but never listed: "A" answers none, and no external entry is made.
        hidden = root().findFileByNativeFile(tree.directory.getChildFile("outer/inner/.hidden.txt"));
        externalDirectories = root().externalFiles.getNumChildren();
    });
    EXPECT_EQ(foundPath, "A/inner/file.txt");
    EXPECT_EQ(hidden, nullptr);
    EXPECT_EQ(externalDirectories, 0);
}

TEST_F(DataRoots, AFileOutsideEveryMediaDirectoryGetsOneExternalEntryMadeOnTheDataThreadOnly)
{
    const juce::File clip = tree.write("elsewhere/clip.txt");
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Media", folder("media"), false); });
    DataRootDirectory* r = nullptr;
    onDataThread([&] { r = &root(); });

    // Another thread only looks: nothing is made.
    EXPECT_EQ(r->findFileByNativeFile(clip), nullptr);

    File *first = nullptr, *second = nullptr, *missing = nullptr;
    juce::String path, externalName, directoryName;
    int directories = 0;
    onDataThread([&] {
        first = r->findFileByNativeFile(clip);
        second = r->findFileByNativeFile(juce::File(clip.getParentDirectory().getFullPathName() + "/./clip.txt"));
        missing = r->findFileByNativeFile(tree.directory.getChildFile("elsewhere/none.txt"));
        path = first != nullptr ? first->getPath() : juce::String();
        directories = r->externalFiles.getNumChildren();
        externalName = r->externalFiles.getFriendlyName();
        directoryName = r->externalFiles.getChild(0)->getFriendlyName();
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(directories, 1);
    EXPECT_EQ(externalName, "External Files");
    EXPECT_EQ(directoryName, clip.getParentDirectory().getFullPathName());
    // Its data path is its native path, which finds it again.
    EXPECT_EQ(path, clip.getFullPathName());
    File* again = nullptr;
    onDataThread([&] { again = r->findFile(path); });
    EXPECT_EQ(again, first);
    // Once made, another thread finds it too.
    EXPECT_EQ(r->findFileByNativeFile(clip), first);
}

TEST_F(DataRoots, PathsOfAnotherSystemNeverNameAFileHere)
{
    // A folder "C:" in the working directory would be what a relative reading finds.
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Media", folder("media"), false); });
    File *found = nullptr, *server = nullptr;
    juce::File resolved;
    kavel::CompositeFile* parent = nullptr;
    onDataThread([&] {
        found = root().findFile("C:\\Media\\clip.txt");
        server = root().findFile("\\\\server\\Media\\clip.txt");
        resolved =
            root().resolveNativeFileAndParent(qix::getCurrentExecutionContext(), "C:\\Media\\new", "compo", parent);
    });
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(server, nullptr);
    EXPECT_EQ(resolved.getFullPathName(), "");
    EXPECT_EQ(parent, nullptr);
}

TEST_F(DataRoots, NativeFilesDifferingOnlyInCaseAreDifferentFiles)
{
    const juce::File lower = tree.write("media/clip.txt", "lower");
    const juce::File upper = tree.write("media/Clip.txt", "upper");
    tree.write("media/other.txt");
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Media", folder("media"), false); });
    const File *lowerFound = nullptr, *upperFound = nullptr, *lowerWalk = nullptr, *upperWalk = nullptr,
               *wrongCase = nullptr;
    onDataThread([&] {
        lowerFound = root().findFileByNativeFile(lower);
        upperFound = root().findFileByNativeFile(upper);
        lowerWalk = root().mediaDirectories.findFileByNativeFile(lower);
        upperWalk = root().mediaDirectories.findFileByNativeFile(upper);
        // "OTHER.txt" is not "other.txt": inside the media directory, and not in it.
        wrongCase = root().findFileByNativeFile(tree.directory.getChildFile("media/OTHER.txt"));
    });
    ASSERT_NE(lowerFound, nullptr);
    ASSERT_NE(upperFound, nullptr);
    EXPECT_NE(lowerFound, upperFound);
    EXPECT_EQ(lowerFound->nativeFile.getValue(), lower);
    EXPECT_EQ(upperFound->nativeFile.getValue(), upper);
    EXPECT_EQ(lowerWalk, lowerFound);
    EXPECT_EQ(upperWalk, upperFound);
    EXPECT_EQ(wrongCase, nullptr);
}

// --- resolving paths for new files ------------------------------------------------------------------------

TEST_F(DataRoots, ResolvingAPathAppendsTheExtensionAndReportsWhatIsMissing)
{
    tree.write("bedrock/Presets/Old.presets/x.preset");
    tree.write("bedrock/notes.txt");
    const juce::File outside = folder("outside");
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Bedrock", folder("bedrock"), false); });
    juce::File made, kept, missing, notComposite, absolute;
    kavel::CompositeFile *madeParent = nullptr, *keptParent = nullptr, *missingParent = nullptr,
                         *absoluteParent = nullptr;
    File* presets = nullptr;
    onDataThread([&] {
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        made = root().resolveNativeFileAndParent(context, "Bedrock/Presets/New", "presets", madeParent);
        kept = root().resolveNativeFileAndParent(context, "Bedrock/Presets/New.presets", "presets", keptParent);
        presets = root().findFile("Bedrock/Presets");
        missing = root().resolveNativeFileAndParent(context, "Bedrock/Missing/New", "", missingParent);
        kavel::CompositeFile* unused = nullptr;
        notComposite = root().resolveNativeFileAndParent(context, "Bedrock/notes.txt/New", "", unused);
        absolute = root().resolveNativeFileAndParent(context, outside.getChildFile("new").getFullPathName(), "txt",
                                                     absoluteParent);
    });
    EXPECT_EQ(made, tree.directory.getChildFile("bedrock/Presets/New.presets"));
    EXPECT_EQ(madeParent, presets);
    EXPECT_EQ(kept, made);
    EXPECT_EQ(keptParent, presets);
    EXPECT_EQ(missing.getFullPathName(), "");
    EXPECT_EQ(missingParent, nullptr);
    EXPECT_TRUE(logged("error Could not find Missing in Bedrock"));
    EXPECT_EQ(notComposite.getFullPathName(), "");
    EXPECT_TRUE(logged("error Bedrock/notes.txt is not a composite file"));
    // A native path outside the media directories: its folder becomes an external directory.
    EXPECT_EQ(absolute, outside.getChildFile("new.txt"));
    ASSERT_NE(absoluteParent, nullptr);
    EXPECT_EQ(absoluteParent->nativeFile.getValue(), outside);
}

TEST_F(DataRoots, ReferencesResolveThroughTheRoot)
{
    const juce::File clip = tree.write("elsewhere/clip.txt");
    tree.write("media/Show/sub/pic.txt");
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Media", folder("media"), false); });
    juce::String external, inside;
    File *externalFile = nullptr, *insideFile = nullptr;
    onDataThread([&] {
        kavel::FileReference reference;
        reference.setNativeFile(clip);
        external = reference.path.getValue();
        externalFile = reference.getTarget(false);
        reference.setNativeFile(tree.directory.getChildFile("media/Show/sub/pic.txt"));
        inside = reference.path.getValue();
        insideFile = reference.getTarget(false);
        reference.clear();
    });
    EXPECT_EQ(external, clip.getFullPathName());
    ASSERT_NE(externalFile, nullptr);
    EXPECT_EQ(inside, "Media/Show/sub/pic.txt");
    ASSERT_NE(insideFile, nullptr);
}

// --- the player's media directory -------------------------------------------------------------------------

// The player's configuration: one media directory without a name, read-only,
// over the executable's folder (here a folder of the temporary tree). Nothing
// is written there: no directory cache, no preview picture. A writable media
// directory treated the same way gets both, so the test sees them.
TEST_F(DataRoots, ThePlayersReadOnlyMediaDirectoryGetsNothingWrittenIntoIt)
{
    tree.write("player/demo.txt");
    tree.write("player/sub/clip.txt");
    tree.write("writable/sub/clip.txt");
    startWith([&](DataServiceConfiguration& c) {
        auto* executableFolder = new kavel::MediaDirectoryConfiguration({}, folder("player"), true);
        c.mediaDirectories.append(executableFolder, false);
        c.mediaDirectories.append(new kavel::MediaDirectoryConfiguration("Writable", folder("writable"), false), false);
    });
    juce::StringArray names;
    int64_t mediaEditable = active, clipEditable = active;
    MediaDirectory *before = nullptr, *after = nullptr;
    juce::String clipPath;
    onDataThread([&] {
        names = mediaNames();
        auto* configuration = root().configuration.mediaDirectories.getElement(0);
        before = root().mediaDirectories.findMediaDirectoryOf(configuration);
        const auto touch = [&](const juce::String& path) {
            File* clip = root().findFile(path);
            EXPECT_NE(clip, nullptr) << path;
            if (clip == nullptr)
                return clip;
            graphics::OwnedColor2dBuffer picture;
            juce::Image image(juce::Image::RGB, 64, 36, true);
            image.clear(image.getBounds(), juce::Colours::green);
            graphics::setThumbnailImage(picture, image);
            clip->setPreview(&picture);
            for (File* f = clip; f != nullptr; f = f->getEnclosingFile())
                if (auto* composite = dynamic_cast<kavel::CompositeFile*>(f))
                {
                    composite->getCache().markDirty();
                    composite->getCache().saveIfNeeded(qix::getCurrentExecutionContext(), false);
                }
            return clip;
        };
        File* clip = touch("player/sub/clip.txt");
        touch("Writable/sub/clip.txt");
        if (clip != nullptr)
        {
            clipEditable = clip->editable.getValue();
            clipPath = clip->getPath();
        }
        mediaEditable = before != nullptr ? before->editable.getValue() : active;
        // A later edit of the configuration keeps the same media directory.
        configuration->readOnly.setValue(true, true);
        root().mediaDirectories.synchronize();
        after = root().mediaDirectories.findMediaDirectoryOf(configuration);
    });
    // Known by its folder's name.
    EXPECT_EQ(names.joinIntoString(" "), "player Writable");
    EXPECT_EQ(mediaEditable, inactive);
    EXPECT_EQ(clipEditable, requested);
    EXPECT_EQ(clipPath, "player/sub/clip.txt");
    EXPECT_NE(before, nullptr);
    EXPECT_EQ(after, before);
    EXPECT_EQ(listEverything(tree.directory.getChildFile("player")).joinIntoString(" "), "demo.txt sub sub/clip.txt");
    const juce::StringArray written = listEverything(tree.directory.getChildFile("writable"));
    EXPECT_TRUE(written.contains("sub/.kavel/clip.txt.jpg")) << written.joinIntoString(" ");
    EXPECT_TRUE(written.contains("sub/.kavel/cache.dat")) << written.joinIntoString(" ");
}

// --- previews -----------------------------------------------------------------------------------------------

TEST_F(DataRoots, TheFilesToPreviewAndThePreviewedOnesStayApart)
{
    tree.write("media/a.txt");
    tree.write("media/b.txt");
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Media", folder("media"), false); });
    juce::StringArray steps;
    onDataThread([&] {
        DataRootDirectory& r = root();
        File* a = r.findFile("Media/a.txt");
        File* b = r.findFile("Media/b.txt");
        const auto state = [&] {
            return juce::String(r.filesToPreview.size()) + "/" + juce::String(r.previewedFiles.size());
        };
        r.addFileToPreview(a);
        r.addFileToPreview(b);
        steps.add(state());
        const uint64_t changes = r.filesToPreview.getNumChanges();
        r.addFileToPreview(a);
        steps.add(state() + (r.filesToPreview.getNumChanges() == changes ? " unchanged" : " changed"));
        // a was previewed: the computation drops it from the queue.
        r.previewedFiles.add(a, true, true);
        r.removePreviewedFiles();
        steps.add(state());
        // Asked again: back in the queue, out of the previewed ones.
        r.addFileToPreview(a);
        steps.add(state() + (r.filesToPreview.contains(a) ? " queued" : ""));
    });
    EXPECT_EQ(steps, (juce::StringArray{"2/0", "2/0 unchanged", "1/1", "2/0 queued"}));
}

// --- plug-in listing ---------------------------------------------------------------------------------------

class ListedClass : public qix::Object
{
    QIX_CLASS(ListedClass, Object, .attributes = {{"extension", "\"lst\""}})
};

class AbstractListed : public qix::Object
{
    QIX_CLASS(AbstractListed, Object, .abstract = true, .attributes = {{"extension", "\"abs\""}})
};

class NotCreatable : public qix::Object
{
    QIX_CLASS(NotCreatable, Object, .attributes = {{"extension", "\"no\""}, {"creatableInteractively", "False"}})
};

class WithoutExtension : public qix::Object
{
    QIX_CLASS(WithoutExtension, Object)
};

class PluginPart : public qix::Library
{
public:
    PluginPart()
    {
        declare<AbstractListed>();
        declare<WithoutExtension>();
    }
    ~PluginPart() override { removeEverything(); }
    juce::String getName() const override { return "Part"; }
};

class Plugin : public qix::Library
{
public:
    Plugin()
    {
        addSubLibrary(new PluginPart());
        declare<WithoutExtension>();
        declare<NotCreatable>();
        declare<ListedClass>();
    }
    ~Plugin() override { removeEverything(); }
    juce::String getName() const override { return "Plugin"; }
};

TEST_F(DataRoots, APluginLibraryListsItsCreatableClassesWithAnExtension)
{
    auto* plugin = new Plugin();
    qix::TopLevelLibrary::getInstance().addSubLibrary(plugin);
    kavel::LibraryFile listing;
    listing.fillFromLibrary(*plugin);
    EXPECT_EQ(listing.name.getValue(), "Plugin");
    EXPECT_EQ(listing.libraries.size(), 0) << "a part with nothing creatable is left out";
    ASSERT_EQ(listing.getNumChildren(), 1);
    const auto* listed = dynamic_cast<kavel::ClassFile*>(listing.getChild(0));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->name.getValue(), "ListedClass");
    EXPECT_EQ(listed->getFriendlyName(), qix::findClass("ListedClass")->getFriendlyName() + ".lst");
    EXPECT_EQ(listed->findClass(), qix::findClass("ListedClass"));
    EXPECT_EQ(listed->editable.getValue(), inactive);
    EXPECT_EQ(listing.editable.getValue(), inactive);
    EXPECT_EQ(listing.getFriendlyName(), "Plugin");
    qix::TopLevelLibrary::getInstance().removeSubLibrary("Plugin");
}

TEST_F(DataRoots, TheRootListsNoPluginsUntilPluginsAreLoaded)
{
    startWith([&](DataServiceConfiguration& c) { c.addMediaDirectory("Media", folder("media"), false); });
    juce::String name;
    int children = -1;
    onDataThread([&] {
        name = root().plugins.getFriendlyName();
        children = root().plugins.getNumChildren();
    });
    EXPECT_EQ(name, "Plugins");
    EXPECT_EQ(children, 0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
