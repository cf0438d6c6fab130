// Scene documents on the started data service, over a temporary media
// folder: the targets a saved scene document records, and what its opening
// accepts and warns about.

#include "KavelSDK/File/StartedDataTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"

#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A scene target that is an element, of a resolution in fractions of pixels.
class DocumentTestSceneTarget : public kavel::Element, public renderabletest::TestSceneTarget
{
public:
    qix::Real width;
    qix::Real height;

    glm::vec2 getResolution() const override
    {
        return {static_cast<float>(width.getValue()), static_cast<float>(height.getValue())};
    }
    juce::String getTargetName() const override { return label.getValue(); }

    QIX_CLASS(DocumentTestSceneTarget, Element, .members = {{QIX_MEMBER(width)}, {QIX_MEMBER(height)}})
};

// A layer-like renderable that draws into the target it holds.
class TargetingTestRenderable : public kavel::Renderable
{
public:
    qix::OwnedPointer<DocumentTestSceneTarget> held;

    void collectSceneTargets(kavel::SceneTargetSet& targets, bool /*activeOnly*/) override
    {
        if (DocumentTestSceneTarget* target = held.get())
            targets.add(*target);
    }

    QIX_CLASS(TargetingTestRenderable, Renderable, .members = {{QIX_MEMBER(held)}})
};

class SceneDocumentTestLibrary : public filetest::StartedDataTestLibrary
{
public:
    SceneDocumentTestLibrary()
    {
        declare<DocumentTestSceneTarget>();
        declare<TargetingTestRenderable>();
    }
};

const char* const sceneText =
    "{softwareVersion = {majorVersion = 3, minorVersion = 1, buildRevision = 7}, content = => 'Scene {renderables = "
    "{=> 'TargetingTestRenderable {label = \"on\", held = => 'DocumentTestSceneTarget {label = \"Left wall\", "
    "width = 1919.7, height = 1080.2}}, => 'TargetingTestRenderable {label = \"off\", activation = \"inactive\", "
    "held = => 'DocumentTestSceneTarget {label = \"Floor\", width = 640.0, height = 480.0}}}}, uiState = => {}}";

class SceneDocuments : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new SceneDocumentTestLibrary(); }

    void SetUp() override
    {
        StartedDataTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        tree.write("media/show.scene", sceneText);
        juce::String withFoo(sceneText);
        tree.write("media/foo.scene", withFoo.dropLastCharacters(1) + ", foo = 1}");
        startWithMedia({"Media"});
    }

    static kavel::Document* documentAt(const juce::String& path)
    {
        kavel::FileReference reference;
        reference.setPath(path);
        auto* found = dynamic_cast<kavel::Document*>(reference.getTarget(false));
        reference.clear();
        return found;
    }

    int linesContaining(const juce::String& text)
    {
        int n = 0;
        for (const auto& line : log->get())
            n += line.contains(text) ? 1 : 0;
        return n;
    }
};

TEST_F(SceneDocuments, SavingRecordsEveryTargetBetweenTheVersionAndTheContentAndOpeningSkipsThem)
{
    const juce::File saved = tree.directory.getChildFile("media/show.scene");
    onDataThread([&] {
        kavel::Document* document = documentAt("Media/show.scene");
        ASSERT_NE(dynamic_cast<kavel::SceneDocument*>(document), nullptr) << lines();
        ASSERT_TRUE(document->loadContent()) << lines();
        ASSERT_TRUE(document->writeDocumentFile(data().getExecutionContext(), saved)) << lines();
        auto* scene = dynamic_cast<kavel::SceneDocument*>(document);
        ASSERT_EQ(scene->targets.size(), 2);
    });
    ASSERT_FALSE(HasFatalFailure());
    const juce::String text = saved.loadFileAsString();
    const int version = text.indexOf("softwareVersion");
    const int targets = text.indexOf("targets");
    const int content = text.indexOf("content");
    EXPECT_TRUE(version >= 0 && version < targets && targets < content) << text;
    const juce::String recorded = text.substring(targets, content);
    for (const char* expected : {"Left wall", "1919", "1080", "Floor", "640", "480"})
        EXPECT_TRUE(recorded.contains(expected)) << expected << " in " << recorded;
    EXPECT_FALSE(recorded.contains("1919.7")) << recorded;
    int labels = 0;
    for (int at = recorded.indexOf("label"); at >= 0; at = recorded.indexOf(at + 1, "label"))
        ++labels;
    EXPECT_EQ(labels, 2) << "one entry a target: " << recorded;

    log->clear();
    onDataThread([&] {
        kavel::Document* document = documentAt("Media/show.scene");
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->open({})) << lines();
    });
    EXPECT_EQ(linesContaining("targets"), 0) << lines();
}

TEST_F(SceneDocuments, AnyOtherTopLevelEntryIsStillWarnedAbout)
{
    onDataThread([&] {
        kavel::Document* document = documentAt("Media/foo.scene");
        ASSERT_NE(document, nullptr) << lines();
        EXPECT_FALSE(document->open({}));
    });
    EXPECT_EQ(linesContaining("warning Unknown variable foo in SceneDocument"), 1) << lines();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
