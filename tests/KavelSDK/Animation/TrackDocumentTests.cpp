// Tracks in a document the data service holds: switching a track off there
// switches its element off.

#include "KavelSDK/Animation/TrackTestSupport.h"
#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using qix::ActivationState;

// A composition with elements and a timeline over them.
class TrackDocumentStage : public filetest::TestImageLayerGenerator
{
public:
    qix::OwnedVector<kavel::Element> elements;
    kavel::TimelineCue timeline;

    QIX_CLASS(TrackDocumentStage, TestImageLayerGenerator, .members = {{QIX_MEMBER(elements)}, {QIX_MEMBER(timeline)}})
};

class TrackDocumentTestLibrary : public filetest::StartedDataTestLibrary
{
public:
    TrackDocumentTestLibrary()
    {
        tracktest::declareTrackTestClasses(*this);
        declare<TrackDocumentStage>();
    }
};

class TrackDocuments : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new TrackDocumentTestLibrary(); }

    // The document at the data path; on the data thread.
    static kavel::Document* documentAt(const juce::String& path)
    {
        kavel::FileReference reference;
        reference.setPath(path);
        auto* found = dynamic_cast<kavel::Document*>(reference.getTarget(false));
        reference.clear();
        return found;
    }
};

TEST_F(TrackDocuments, SwitchingATrackOffOnTheDataServiceSwitchesItsElementOff)
{
    tree.write("media/stage.compo", "{softwareVersion = {majorVersion = 8, minorVersion = 0, buildRevision = 1}, "
                                    "content = => 'TrackDocumentStage {}}");
    startWithMedia({"Media"});
    const juce::String path = "Media/stage.compo";
    onDataThread([&] {
        kavel::Document* document = documentAt(path);
        ASSERT_NE(document, nullptr) << lines();
        document->addUser(nullptr);
    });
    ASSERT_TRUE(servicetest::eventually([&] {
        bool loaded = false;
        onDataThread([&] { loaded = documentAt(path)->getContent() != nullptr; });
        return loaded;
    })) << lines();
    onDataThread([&] {
        ASSERT_TRUE(kavel::isDataServiceThread());
        kavel::Document* document = documentAt(path);
        auto* stage = dynamic_cast<TrackDocumentStage*>(document->getContent());
        ASSERT_NE(stage, nullptr) << lines();
        auto* switched = new tracktest::TrackTestMedia();
        auto* kept = new tracktest::TrackTestMedia();
        stage->elements.append(switched, true);
        stage->elements.append(kept, true);
        kavel::ElementTrack* track = stage->timeline.getOrCreateElementTrack(switched, false, nullptr);
        kavel::ElementTrack* other = stage->timeline.getOrCreateElementTrack(kept, false, nullptr);
        ASSERT_EQ(switched->activation.getValue(), ActivationState::active);

        track->activation.setValue(ActivationState::inactive);
        EXPECT_EQ(switched->activation.getValue(), ActivationState::inactive);
        EXPECT_EQ(kept->activation.getValue(), ActivationState::active);
        // Switching it on again leaves the element as it is.
        track->activation.setValue(ActivationState::active);
        EXPECT_EQ(switched->activation.getValue(), ActivationState::inactive);

        // A track without element switches nothing off.
        EXPECT_EQ(other->target.element.get(), kept);
        const qix::Ref<kavel::ElementTrack> loose(new kavel::ElementTrack());
        stage->elements.append(loose.get(), true);
        loose->activation.setValue(ActivationState::inactive);
        EXPECT_EQ(kept->activation.getValue(), ActivationState::active);
        document->removeUser(nullptr);
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
