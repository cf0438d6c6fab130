// The streamer registry's classes: their rows, members and attributes, the
// bounded curves and their generated classes, the settings' visibility, the
// stream profiler's attachment, and what the buffers and the streaming
// thread put into the profiler's curves.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/AVStreaming/Streamer/StreamerPluginTestSupport.h"
#include "Plugins/AVStreaming/Streamer/StreamingTestStream.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/AVStreaming/Streamer/AVStreamingThread.h>
#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/AudioVideoStreamFactory.h>
#include <Plugins/AVStreaming/Streamer/BoundedSampledRealFunction.h>
#include <Plugins/AVStreaming/Streamer/MixTexture.h>
#include <Plugins/AVStreaming/Streamer/Streamer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::BoundedSampledRealFunction;
using kavel::StreamProfilerTool;
using streamerplugintest::StreamerTestElement;
using StreamerClasses = streamerplugintest::StreamerPluginTest;

const sdktest::CatalogueRow streamerRows[] = {{"MixTexture", "Texture"},
                                              {"AudioVideoStreamFactory", "Object"},
                                              {"AudioVideoFileFormat", "FileFormat(AudioVideoStreamFactory)", true},
                                              {"AudioFileFormat", "AudioVideoFileFormat"},
                                              {"AudioStreamerSettings", "Object"},
                                              {"VideoStreamerSettings", "Object"},
                                              {"StreamerSettings", "Object"},
                                              {"BoundedSampledRealFunction", "SampledRealFunction"},
                                              {"StreamProfilerTool", "Tool"}};

std::vector<float> samplesOf(const kavel::SampledRealFunction& function)
{
    std::vector<float> samples;
    for (uint64_t i = 0; i < function.values.getNumElements(); ++i)
        samples.push_back(function.values[i]);
    return samples;
}

TEST_F(StreamerClasses, TheRegistryDeclaresItsClassesInOrderAndUndeclaresThemInReverse)
{
    qix::Library* library = streamerLibrary();
    ASSERT_NE(library, nullptr);
    sdktest::expectCatalogueRows(*library, streamerRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
    EXPECT_EQ(library->getSubLibrary(0)->getName(), "FFMPEGAVStreaming");

    const sdktest::MemberRow streamerMembers[] = {{"fileBuffer", "PositiveInteger"},
                                                  {"fileBackBuffer", "PositiveInteger"},
                                                  {"debugDecodeSleepTime", "Seconds"},
                                                  {"audio", "AudioStreamerSettings"},
                                                  {"video", "VideoStreamerSettings"}};
    sdktest::expectMemberRows(qix::findClass("StreamerSettings"), streamerMembers);
    const sdktest::MemberRow audioMembers[] = {{"gain", "Decibel"},
                                               {"audioBuffer", "PositiveInteger"},
                                               {"audioBackBuffer", "PositiveInteger"},
                                               {"audioOffset", "PositiveReal"}};
    sdktest::expectMemberRows(qix::findClass("AudioStreamerSettings"), audioMembers);
    const sdktest::MemberRow videoMembers[] = {{"videoBuffer", "PositiveInteger"},
                                               {"videoBackBuffer", "PositiveInteger"},
                                               {"seek", "Boolean"},
                                               {"enableMipMapping", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("VideoStreamerSettings"), videoMembers);
    const int textureFirst = qix::findClass("Texture")->getNumVariables();
    const sdktest::MemberRow mixMembers[] = {
        {"inputTexture1", "WeakPointer(Texture)"}, {"inputTexture2", "WeakPointer(Texture)"}, {"factor", "Percentage"}};
    sdktest::expectMemberRows(qix::findClass("MixTexture"), mixMembers, textureFirst);
    const int functionFirst = qix::findClass("SampledRealFunction")->getNumVariables();
    const sdktest::MemberRow boundedMembers[] = {{"maxSize", "PositiveInteger"}};
    sdktest::expectMemberRows(qix::findClass("BoundedSampledRealFunction"), boundedMembers, functionFirst);
    std::vector<sdktest::MemberRow> profilerMembers{{"outputToLog", "Boolean"}};
    for (const char* name :
         {"fileBuffer", "directDiskAccesses", "audioStreamBuffer", "audioReadingTimes", "obtainedAudio",
          "audioTransportDelta", "videoStreamBuffer", "imageReadingTimes", "obtainedImageDelta", "previousImageDelta"})
        profilerMembers.push_back({name, "BoundedSampledRealFunction"});
    sdktest::expectMemberRows(qix::findClass("StreamProfilerTool"), profilerMembers,
                              qix::findClass("Tool")->getNumVariables());
    EXPECT_EQ(qix::findClass("AudioVideoStreamFactory")->findVariableDeclaration("file")->declaredClass->getName(),
              "NativeFile");

    const sdktest::ClassAttributeRow attributes[] = {{"MixTexture", "baseLookupCost", "0.3"},
                                                     {"AudioVideoStreamFactory", "friendlyName", "\"Audio / Video\""},
                                                     {"StreamProfilerTool", "friendlyName", "\"Stream Profiler\""},
                                                     {"StreamerSettings", "friendlyName", nullptr}};
    sdktest::expectClassAttributes(attributes);
    const qix::StatePtr origin = qix::findClass("MixTexture")->getAttribute("shaderSourceCodeOrigin");
    ASSERT_NE(origin, nullptr);
    EXPECT_TRUE(origin->toText().contains("Plugins/AVStreaming/Streamer/MixTexture.kglsl"));

    const juce::StringArray order = sdktest::recordDeinitialisation([] {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("StreamerTest");
        top.removeSubLibrary("Streamer");
    });
    sdktest::expectDeinitialisedInReverse(order, streamerRows);
    for (const sdktest::CatalogueRow& row : streamerRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

// The defaults of the settings and of a new curve and profiler.
TEST_F(StreamerClasses, NewObjectsTakeTheirDefaults)
{
    const auto settings = make<kavel::StreamerSettings>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->fileBuffer.getValue(), 10);
    EXPECT_EQ(settings->fileBackBuffer.getValue(), 20);
    EXPECT_EQ(settings->debugDecodeSleepTime.getValue(), 0.0);
    EXPECT_EQ(settings->audio.gain.getValue(), 1.0);
    EXPECT_EQ(settings->audio.audioBuffer.getValue(), 120);
    EXPECT_EQ(settings->audio.audioBackBuffer.getValue(), 0);
    EXPECT_EQ(settings->audio.audioOffset.getValue(), 0.0);
    EXPECT_EQ(settings->video.videoBuffer.getValue(), 5);
    EXPECT_EQ(settings->video.videoBackBuffer.getValue(), 2);
    EXPECT_TRUE(settings->video.seek.getValue());
    EXPECT_FALSE(settings->video.enableMipMapping.getValue());
    const auto profiler = make<StreamProfilerTool>();
    ASSERT_TRUE(profiler);
    EXPECT_FALSE(profiler->outputToLog.getValue());
    EXPECT_EQ(profiler->previousImageDelta.maxSize.getValue(), 400);
    EXPECT_EQ(profiler->fileBuffer.values.getNumElements(), 0u);
    const auto mix = make<kavel::MixTexture>();
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->factor.getValue(), 0.0);
}

// BoundedSampledRealFunction names the plain class and a generator: the
// expression BoundedSampledRealFunction(Real) is a generated sampled
// function of reals whose objects are bounded curves.
TEST_F(StreamerClasses, TheGeneratorMakesTypedBoundedCurves)
{
    qix::Class* typed = qix::findClass("BoundedSampledRealFunction(Real)");
    ASSERT_NE(typed, nullptr);
    EXPECT_NE(typed, BoundedSampledRealFunction::getStaticClass());
    ASSERT_NE(typed->getBaseClass(), nullptr);
    EXPECT_EQ(typed->getBaseClass()->getName(), "SampledRealFunction(Real)");
    EXPECT_EQ(typed->getBaseClass(), qix::findClass("SampledRealFunction(Real)"));
    const qix::Ref<qix::Object> made(typed->createObject());
    auto* curve = dynamic_cast<BoundedSampledRealFunction*>(made.get());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->maxSize.getValue(), 400);
    EXPECT_EQ(qix::findClass("BoundedSampledRealFunction(Real)"), typed);
}

// A history keeps its newest maxSize values, shown as 32-bit samples.
TEST_F(StreamerClasses, AHistoryKeepsItsNewestValues)
{
    const auto curve = make<BoundedSampledRealFunction>();
    curve->maxSize.setValue(3);
    std::deque<double> history;
    for (double v : {0.5, 1.0 / 3.0, 2.0, 3.0, 4.0})
        curve->appendToHistory(history, v);
    EXPECT_EQ(history, (std::deque<double>{2.0, 3.0, 4.0}));
    EXPECT_EQ(samplesOf(*curve), (std::vector<float>{2.0f, 3.0f, 4.0f}));
    curve->setFromHistory(std::deque<double>{1.0 / 3.0});
    EXPECT_EQ(samplesOf(*curve), (std::vector<float>{static_cast<float>(1.0 / 3.0)}));
    // A thousand times the usual length ends at the bound all the same.
    curve->maxSize.setValue(400);
    for (int i = 0; i < 400000; ++i)
        history.push_back(i);
    curve->appendToHistory(history, -1.0);
    EXPECT_EQ(history.size(), 400u);
    EXPECT_EQ(curve->values[399], -1.0f);
}

// The audio side shows under an owner whose audioLayer is not -1, the
// video side likewise with videoLayer; without an owner, or under one
// without those variables, both are hidden.
TEST_F(StreamerClasses, TheSidesShowUnderAnOwnerThatPlaysTheirTracks)
{
    const auto element = make<StreamerTestElement>();
    kavel::StreamerSettings& settings = element->settings;
    struct Case
    {
        int audioLayer;
        int videoLayer;
    };
    for (const Case c : {Case{0, -1}, Case{-1, 2}, Case{-1, -1}, Case{3, 0}})
    {
        element->audioLayer.setValue(c.audioLayer);
        element->videoLayer.setValue(c.videoLayer);
        EXPECT_EQ(settings.isVariableVisible(&settings.audio), c.audioLayer != -1) << c.audioLayer;
        EXPECT_EQ(settings.isVariableVisible(&settings.video), c.videoLayer != -1) << c.videoLayer;
        EXPECT_TRUE(settings.isVariableVisible(&settings.fileBuffer));
    }
    const auto plain = make<streamerplugintest::StreamerTestPlainElement>();
    EXPECT_FALSE(plain->settings.isVariableVisible(&plain->settings.audio));
    EXPECT_FALSE(plain->settings.isVariableVisible(&plain->settings.video));
    const auto loose = make<kavel::StreamerSettings>();
    EXPECT_FALSE(loose->isVariableVisible(&loose->audio));
    EXPECT_TRUE(loose->isVariableVisible(&loose->debugDecodeSleepTime));
}

// A profiler among a streaming element's tools points the element's
// profiler pointer at itself when it activates and lets go when it
// deactivates, emptying its curves; one that another has replaced leaves
// the pointer alone.
TEST_F(StreamerClasses, AProfilerAttachesToItsElementWhileActive)
{
    const auto element = make<StreamerTestElement>();
    auto* first = dynamic_cast<StreamProfilerTool*>(StreamProfilerTool::getStaticClass()->createObject());
    auto* second = dynamic_cast<StreamProfilerTool*>(StreamProfilerTool::getStaticClass()->createObject());
    ASSERT_TRUE(first != nullptr && second != nullptr);
    element->tools.append(first, true);
    element->tools.append(second, true);
    ASSERT_EQ(first->getOwner(), &element->tools);

    EXPECT_TRUE(first->onActivate());
    EXPECT_EQ(element->profilerTool.get(), first);
    EXPECT_TRUE(second->onActivate());
    EXPECT_EQ(element->profilerTool.get(), second);
    first->audioTransportDelta.addValue(1.0f, true);
    first->onDeactivate();
    EXPECT_EQ(element->profilerTool.get(), second);
    EXPECT_EQ(first->audioTransportDelta.values.getNumElements(), 0u);
    second->obtainedAudio.addValue(1.0f, true);
    second->fileBuffer.addValue(1.0f, true);
    second->onDeactivate();
    EXPECT_EQ(element->profilerTool.get(), nullptr);
    EXPECT_EQ(second->obtainedAudio.values.getNumElements(), 0u);
    EXPECT_EQ(second->fileBuffer.values.getNumElements(), 0u);

    // Without a profiler pointer above it, nothing happens.
    const auto plain = make<streamerplugintest::StreamerTestPlainElement>();
    auto* lone = dynamic_cast<StreamProfilerTool*>(StreamProfilerTool::getStaticClass()->createObject());
    plain->tools.append(lone, true);
    EXPECT_TRUE(lone->onActivate());
    EXPECT_EQ(lone->findProfilerPointer(), nullptr);
    lone->onDeactivate();
}

// A buffer's map: one sample per maxSize-th of the stream, 1.0 where held.
TEST_F(StreamerClasses, ABufferMapShowsTheHeldItems)
{
    kavel::AudioBlockStreamBuffer buffer(2, 1024, 10, 9, 0, false);
    for (int index : {2, 3, 9})
        buffer.addBlock(index, std::make_shared<juce::AudioBuffer<float>>(2, 1024));
    const auto map = make<BoundedSampledRealFunction>();
    map->maxSize.setValue(20);
    buffer.fillBufferMap(*map, true);
    std::vector<float> expected(20, 0.0f);
    for (int i : {4, 5, 6, 7, 18, 19})
        expected[static_cast<size_t>(i)] = 1.0f;
    EXPECT_EQ(samplesOf(*map), expected);
    map->maxSize.setValue(5);
    buffer.fillBufferMap(*map, false);
    EXPECT_EQ(samplesOf(*map), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f, 0.0f}));
}

// The streaming thread's reading times reach the profiler's curves; with
// no strategy the curves are emptied.
TEST_F(StreamerClasses, TheThreadCopiesItsReadingTimes)
{
    kavel::AVStreamingThread thread;
    const auto audioTimes = make<BoundedSampledRealFunction>();
    const auto imageTimes = make<BoundedSampledRealFunction>();
    audioTimes->addValue(5.0f, false);
    imageTimes->addValue(5.0f, false);
    thread.copyReadingTimes(*audioTimes, *imageTimes);
    EXPECT_EQ(audioTimes->values.getNumElements(), 0u);
    EXPECT_EQ(imageTimes->values.getNumElements(), 0u);

    auto stream = std::make_unique<streamingtest::ScriptedStream>();
    stream->info.numSamples.setValue(100 * 1024);
    stream->millisecondsPerRead = 3.0;
    auto* scripted = stream.get();
    auto blocks = std::make_shared<kavel::AudioBlockStreamBuffer>(2, 1024, 100, 20, 0, false);
    auto strategy = std::make_unique<kavel::ModernStrategy>("times", blocks, nullptr);
    strategy->setCounter([clock = scripted->clock] { return clock->load(); });
    auto* s = strategy.get();
    thread.setup(nullptr, std::move(stream), std::move(strategy), 400, 400);
    // The first step seeks (off a JUCE thread it reads nothing); the next deliver.
    for (int i = 0; i < 4; ++i)
        s->process(*scripted);
    thread.copyReadingTimes(*audioTimes, *imageTimes);
    EXPECT_EQ(samplesOf(*audioTimes), (std::vector<float>{3.0f, 3.0f, 3.0f}));
    EXPECT_EQ(imageTimes->values.getNumElements(), 0u);
    thread.releaseMembers();
}

// The audio side's profile: the audio block map with 2.0 at the playing
// block, the obtained history of the positioned source and the bounded
// history of the transport's lead.
TEST_F(StreamerClasses, TheAudioSideFillsTheProfilersCurves)
{
    const auto element = make<StreamerTestElement>();
    auto* profiler = dynamic_cast<StreamProfilerTool*>(StreamProfilerTool::getStaticClass()->createObject());
    element->tools.append(profiler, true);
    profiler->onActivate();
    profiler->obtainedAudio.maxSize.setValue(2);
    profiler->audioTransportDelta.maxSize.setValue(3);
    profiler->audioStreamBuffer.maxSize.setValue(100);

    kavel::AVStreamingThread thread;
    kavel::AudioStreamer audio(thread, element->settings.audio, &element->profilerTool);
    streamingtest::ScriptedStream stream;
    stream.info.numSamples.setValue(100 * 1024);
    std::shared_ptr<kavel::AudioBlockStreamBuffer> blocks;
    juce::String error;
    ASSERT_TRUE(audio.initialize(stream, blocks, error));
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(audio.getPositionedSource()->getObtainedCapacity(), 2);
    for (int index = 10; index < 20; ++index)
        blocks->addBlock(index, std::make_shared<juce::AudioBuffer<float>>(2, 1024));
    kavel::StreamTransportState state;
    state.position = (15 * 1024 + 512) / 44100.0;
    audio.getTransportedSource()->requestSeek(state, -1);
    juce::AudioBuffer<float> scratch(2, 1024);
    audio.getPositionedSource()->position = 15 * 1024;
    audio.getPositionedSource()->getNextAudioBlock(44100.0, 1.0, scratch);
    audio.getPositionedSource()->position = 50 * 1024;
    audio.getPositionedSource()->getNextAudioBlock(44100.0, 1.0, scratch);

    for (double delta : {0.1, 0.2, 0.3, 0.4})
        audio.updateProfiler(delta, *profiler);
    std::vector<float> map(100, 0.0f);
    for (int i = 10; i < 20; ++i)
        map[static_cast<size_t>(i)] = 1.0f;
    map[15] = 2.0f;
    EXPECT_EQ(samplesOf(profiler->audioStreamBuffer), map);
    EXPECT_EQ(samplesOf(profiler->obtainedAudio), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(samplesOf(profiler->audioTransportDelta), (std::vector<float>{0.2f, 0.3f, 0.4f}));

    // Without a block buffer the map is emptied.
    audio.deinitialize();
    audio.updateProfiler(0.5, *profiler);
    EXPECT_EQ(profiler->audioStreamBuffer.values.getNumElements(), 0u);
    EXPECT_EQ(profiler->obtainedAudio.values.getNumElements(), 0u);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
