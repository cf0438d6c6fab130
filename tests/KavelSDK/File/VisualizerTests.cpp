#include "KavelSDK/File/StartedDataTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::compositionText;
using filetest::listEverything;
using filetest::ProbeFile;
using kavel::File;

// Data files queued for their preview as they are populated, and the
// visualizer compositions of the built-in content (documents without a preview
// picture, queued too), over a started data service.
class Visualizers : public filetest::StartedDataTest
{
protected:
    // Visualizer compositions of Bedrock, by name.
    void writeVisualizers(const juce::StringArray& names)
    {
        for (const auto& name : names)
            tree.write("bedrock/Visualizer/" + name + ".compo", compositionText());
    }

    // The file at the data path, brought up to date; on the data thread.
    File* update(const juce::String& path)
    {
        File* file = root().findFile(path);
        EXPECT_NE(file, nullptr) << path;
        if (file != nullptr)
            file->ensureIsUpToDate();
        return file;
    }
};

TEST_F(Visualizers, AtStartBedrockIsListedOnceItsPicturesQueuedAndItsCompositionsKeptLoaded)
{
    writeVisualizers({"ImageFile"});
    tree.write("bedrock/Visualizer/Broken.compo", "not a document");
    tree.write("bedrock/picture.tpx");
    tree.write("bedrock/notes.txt");
    tree.write("bedrock/Shows/clip.tpx");
    startWithMedia({"Bedrock"});

    juce::StringArray queued, users;
    bool imageLoaded = false, brokenLoaded = true;
    juce::StringArray errors;
    onDataThread([&] {
        queued = filesToPreview();
        File* visualizer = root().findFile("Bedrock/Visualizer");
        for (int i = 0; visualizer != nullptr && i < visualizer->getNumChildren(); ++i)
            users.add(visualizer->getChild(i)->getFriendlyName() + ":"
                      + juce::String(visualizer->getChild(i)->numUsers.getValue()));
        imageLoaded = root().findFile("Bedrock/Visualizer/ImageFile.compo")->isContentLoaded();
        brokenLoaded = root().findFile("Bedrock/Visualizer/Broken.compo")->isContentLoaded();
        for (int i = 0; i < root().issues.issues.size(); ++i)
            if (const auto* issue = dynamic_cast<const qix::LeafIssue*>(root().issues.issues.getElement(i));
                issue != nullptr && issue->status.isError())
                errors.add(issue->status.getMessage());
    });
    // Depth first, in listing order: the folders before the files.
    EXPECT_EQ(queued.joinIntoString(" "), "Bedrock/Shows/clip.tpx Bedrock/Visualizer/Broken.compo "
                                          "Bedrock/Visualizer/ImageFile.compo Bedrock/picture.tpx");
    EXPECT_EQ(users.joinIntoString(" "), "Broken.compo:1 ImageFile.compo:1");
    EXPECT_TRUE(imageLoaded);
    EXPECT_FALSE(brokenLoaded);
    EXPECT_EQ(log->count("scope Loading Visualizer Compos"), 1);
    // Each file looked for its visualizer through Bedrock and Visualizer:
    // neither was listed again for it, and no picture folder was made.
    for (const char* path : {"bedrock", "bedrock/Visualizer", "bedrock/Shows"})
        EXPECT_EQ(numListings(tree.directory.getChildFile(path)), 1) << path;
    EXPECT_FALSE(listEverything(tree.directory.getChildFile("bedrock")).joinIntoString(" ").contains(".kavel"));
    // The composition that could not be read is one of the root's issues.
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.joinIntoString("\n").contains("Broken.compo")) << errors.joinIntoString("\n");
}

TEST_F(Visualizers, WithoutBedrockTheServiceStartsAndLoadsNothing)
{
    tree.write("media/picture.tpx");
    startWithMedia({"Media"});
    int numIssues = -1;
    onDataThread([&] { numIssues = root().issues.issues.size(); });
    EXPECT_EQ(numIssues, 0);
    EXPECT_EQ(log->count("scope Loading Visualizer Compos"), 0);

    // Bedrock without a Visualizer folder: listed, nothing loaded.
    program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
    log->clear();
    tree.write("bedrock/picture.tpx");
    startWithMedia({"Bedrock"});
    juce::StringArray queued;
    onDataThread([&] { queued = filesToPreview(); });
    EXPECT_TRUE(queued.isEmpty()) << queued.joinIntoString(" ");
    EXPECT_EQ(numListings(tree.directory.getChildFile("bedrock")), 1);
    EXPECT_EQ(log->count("scope Loading Visualizer Compos"), 0);
}

TEST_F(Visualizers, AFileIsQueuedOnlyWhileItHasNoPreviewPicture)
{
    writeVisualizers({"ImageFile"});
    tree.write("media/shown.tpx");
    tree.write("media/.kavel/shown.tpx.jpg", "a picture");
    tree.write("media/new.tpx");
    tree.write("other/plain.tpx");
    startWithMedia({"Bedrock", "Media", "Other"});

    juce::StringArray before, afterReload, again;
    onDataThread([&] {
        update("Media/shown.tpx");
        update("Media/new.tpx");
        update("Other/plain.tpx");
        before = filesToPreview();
        // A reload deletes the picture: the next listing queues the file.
        root().findFile("Media/shown.tpx")->reload(false);
        afterReload = filesToPreview();
        // Queued once, however often it is populated.
        File* plain = root().findFile("Other/plain.tpx");
        plain->lastModificationTime.setValue(0, true);
        plain->ensureIsUpToDate();
        again = filesToPreview();
    });
    EXPECT_EQ(before.joinIntoString(" "), "Bedrock/Visualizer/ImageFile.compo Media/new.tpx Other/plain.tpx");
    EXPECT_EQ(afterReload.joinIntoString(" "),
              "Bedrock/Visualizer/ImageFile.compo Media/new.tpx Other/plain.tpx Media/shown.tpx");
    EXPECT_EQ(again, afterReload);
    EXPECT_FALSE(tree.directory.getChildFile("media/.kavel/shown.tpx.jpg").exists());
    // Looking for the picture made no picture folder.
    EXPECT_EQ(listEverything(tree.directory.getChildFile("other")).joinIntoString(" "), "plain.tpx");
}

TEST_F(Visualizers, WithoutAVisualizerOnlyAFileALayerIsMadeOfIsQueued)
{
    tree.write("media/layer.lgx", "LGX layer");
    tree.write("media/other.lgx", "not a layer");
    tree.write("media/picture.tpx");
    tree.write("media/notes.txt");
    startWithMedia({"Media"});
    juce::StringArray queued;
    bool layerConverts = false;
    onDataThread([&] {
        for (const char* path : {"Media/layer.lgx", "Media/other.lgx", "Media/picture.tpx", "Media/notes.txt"})
            update(path);
        queued = filesToPreview();
        layerConverts = kavel::canBecomeLayerGenerator(*root().findFile("Media/layer.lgx"));
    });
    EXPECT_TRUE(layerConverts);
    EXPECT_EQ(queued.joinIntoString(" "), "Media/layer.lgx");
}

TEST_F(Visualizers, TheVisualizerIsFoundByKindThenByContentAfterTheFolder)
{
    writeVisualizers({"ImageFile", "PointRenderer", "ParticleRenderer", "ParticleGenerator", "SurfaceRenderer",
                      "SurfaceGenerator", "LineRenderer"});
    const struct
    {
        const char* path;
        const char* visualizer;
    } cases[] = {
        {"Shows/picture.tpx", "ImageFile.compo"},
        {"Shows/Point Renderers/a.3dr", "PointRenderer.compo"},
        {"Shows/Particles/Emitters/b.3dr", "ParticleRenderer.compo"},
        {"Shows/Particles/Emitters/g.3dg", "ParticleGenerator.compo"},
        {"Shows/Lines/d.3dr", "LineRenderer.compo"},
        {"Shows/Objects/e.3dg", "SurfaceGenerator.compo"},
        {"Shows/Objects/o.3dr", "SurfaceRenderer.compo"},
        {"Shows/Other/c.3dr", "SurfaceRenderer.compo"},
        {"Shows/Other/f.3dg", ""},
        {"Shows/notes.txt", ""},
    };
    for (const auto& c : cases)
        tree.write(juce::String("shows/") + juce::String(c.path).fromFirstOccurrenceOf("/", false, false));
    startWithMedia({"Bedrock", "Shows"});
    for (const auto& c : cases)
    {
        juce::String found = "(no file)";
        onDataThread([&] {
            if (File* file = root().findFile(c.path))
            {
                kavel::Document* visualizer = kavel::findVisualizerDocument(root(), *file);
                found = visualizer != nullptr ? visualizer->getFriendlyName() : juce::String();
            }
        });
        EXPECT_EQ(found, c.visualizer) << c.path;
    }
}

// The folder that holds a file changes on disk while the file is populated.
TEST_F(Visualizers, TheLookupOfAPopulatedFileListsNoFolderHoldingItAgain)
{
    writeVisualizers({"ProbeFile"});
    const juce::File gone = tree.write("bedrock/gone.probe");
    const juce::File bedrock = tree.directory.getChildFile("bedrock");
    ProbeFile::beforePopulate = [&](ProbeFile& file) {
        if (file.nativeFile.getValue() != gone || !gone.exists())
            return;
        gone.deleteFile();
        tree.write("bedrock/late.txt");
        bedrock.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(10));
    };
    startWithMedia({"Bedrock"});
    const auto state = [&] {
        juce::StringArray children;
        File* folder = root().findFile("Bedrock");
        for (int i = 0; i < folder->getNumChildren(); ++i)
            children.add(folder->getChild(i)->getFriendlyName());
        return children.joinIntoString(" ") + " | " + filesToPreview().joinIntoString(" ");
    };
    juce::String during, after;
    onDataThread([&] {
        during = state();
        // Its next check lists it.
        root().findFile("Bedrock")->ensureIsUpToDate();
        after = state();
    });
    EXPECT_EQ(ProbeFile::numPopulates, 1);
    EXPECT_EQ(during, "Visualizer gone.probe | Bedrock/Visualizer/ProbeFile.compo Bedrock/gone.probe");
    EXPECT_EQ(after, "Visualizer late.txt | Bedrock/Visualizer/ProbeFile.compo");
    EXPECT_EQ(numListings(bedrock), 2);
}

TEST_F(Visualizers, AFileIsNotBroughtUpToDateAgainFromInsideItsOwnUpdate)
{
    writeVisualizers({"ProbeFile"});
    const juce::File probe = tree.write("media/again.probe");
    startWithMedia({"Bedrock", "Media"});
    int populates = 0;
    juce::StringArray queued;
    onDataThread([&] {
        ProbeFile::beforePopulate = [&](ProbeFile& file) {
            // Changed on disk while populated; its update asked for again.
            probe.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(20));
            file.ensureIsUpToDate();
        };
        update("Media/again.probe");
        ProbeFile::beforePopulate = nullptr;
        populates = ProbeFile::numPopulates;
        queued = filesToPreview();
    });
    EXPECT_EQ(populates, 1);
    EXPECT_EQ(queued.joinIntoString(" "), "Bedrock/Visualizer/ProbeFile.compo Media/again.probe");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
