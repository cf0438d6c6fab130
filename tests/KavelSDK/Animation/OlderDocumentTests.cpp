// Transports of documents saved by older versions, opened by the data
// service: their speed, looping and launch settings move into a new player.

#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::AnimationState;
using kavel::StandalonePlayableCueTransport;

// A composition that plays by itself.
class OlderDocumentDeck : public filetest::TestImageLayerGenerator
{
public:
    StandalonePlayableCueTransport transport;

    QIX_CLASS(OlderDocumentDeck, TestImageLayerGenerator, .members = {{QIX_MEMBER(transport)}})
};

class OlderDocumentTestLibrary : public filetest::StartedDataTestLibrary
{
public:
    OlderDocumentTestLibrary() { declare<OlderDocumentDeck>(); }
};

class OlderDocuments : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new OlderDocumentTestLibrary(); }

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

TEST_F(OlderDocuments, TransportsOfVersionsUpTo73AndThoseStoringOlderEntriesConvert)
{
    struct Case
    {
        const char* file;
        int major, minor;
        const char* transport;
        bool converted;
        double speed;
        bool looping;
        int64_t launchMode;
        bool deactivateAtEnd;
        int64_t state;
    };
    using Mode = kavel::AnimationLaunchMode;
    const Case cases[] = {
        {"v69.compo", 6, 9, "{length = 5.0, linkWithActivation = \"bidirectionalLinkedWithActivation\"}", true, 1,
         false, Mode::restartWithActivation, true, AnimationState::paused},
        {"v73.compo", 7, 3, "{length = 4.0, rewindOnActivation = True}", true, 1, false, Mode::restartWithActivation,
         false, AnimationState::paused},
        {"v73-kept.compo", 7, 3, "{length = 4.0, rewindOnActivation = False}", true, 1, false, Mode::manual, false,
         AnimationState::paused},
        {"v74.compo", 7, 4, "{length = 4.0}", false, 0, false, Mode::manual, false, AnimationState::ready},
        {"v74-speed.compo", 7, 4, "{length = 4.0, speed = 2.0, looping = True}", true, 2, true,
         Mode::restartWithActivation, false, AnimationState::paused},
        {"v74-pause.compo", 7, 4, "{length = 4.0, pause = True}", true, 1, false, Mode::restartWithActivation, false,
         AnimationState::playing},
    };
    for (const Case& c : cases)
        tree.write(juce::String("media/") + c.file,
                   juce::String("{softwareVersion = {majorVersion = ") + juce::String(c.major)
                       + ", minorVersion = " + juce::String(c.minor)
                       + ", buildRevision = 1}, content = => 'OlderDocumentDeck {transport = " + c.transport + "}}");
    startWithMedia({"Media"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const juce::String path = juce::String("Media/") + c.file;
        onDataThread([&] {
            kavel::Document* document = documentAt(path);
            ASSERT_NE(document, nullptr) << lines();
            document->addUser(nullptr);
        });
        ASSERT_TRUE(eventually([&] { return documentAt(path)->getContent() != nullptr; })) << lines();
        onDataThread([&] {
            kavel::Document* document = documentAt(path);
            auto* deck = dynamic_cast<OlderDocumentDeck*>(document->getContent());
            ASSERT_NE(deck, nullptr) << lines();
            EXPECT_EQ(document->fileSoftwareVersion.minorVersion.getValue(), c.minor);
            kavel::StandalonePlayer* player = deck->transport.getPlayer();
            ASSERT_EQ(player != nullptr, c.converted);
            EXPECT_EQ(deck->transport.getState(), c.state);
            EXPECT_DOUBLE_EQ(deck->transport.length.getValue(), 4.0 + (c.major == 6 ? 1.0 : 0.0));
            if (player != nullptr)
            {
                EXPECT_EQ(player->getTargetTransport(), &deck->transport);
                EXPECT_DOUBLE_EQ(player->parameters.speed.getValue(), c.speed);
                EXPECT_EQ(player->parameters.looping.getValue(), c.looping);
                EXPECT_EQ(player->parameters.launchMode.getValue(), c.launchMode);
                EXPECT_EQ(player->parameters.deactivateAtEnd.getValue(), c.deactivateAtEnd);
                EXPECT_DOUBLE_EQ(player->parameters.targetLength.getValue(), deck->transport.length.getValue());
            }
            document->removeUser(nullptr);
        });
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
