// The streaming plug-in's registry: its classes in order after the streamer's
// registry, their members and attributes, their removal in reverse, the
// layer generator preset it completes, and the read-ahead threads it stops
// each time it leaves.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/AVStreaming/AVStreamingTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>

#include <KavelSDK/Layer/LayerGenerator.h>

#include <qix/core/Library.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using AVStreamingRegistry = avstreamingtest::AVStreamingTest;

const sdktest::CatalogueRow pluginRows[] = {
    {"ReferencedFileSoundTrack", "Renderable"},
    {"FileToReferencedFileSoundTrack", "Converter({source = File, target = OwnedPointer(ReferencedFileSoundTrack)})"},
    {"VideoInputLayerGenerator", "ExternalResolutionLayerGenerator"},
    {"ReferencedVideoLayerGenerator", "ExternalImageLayerGenerator"},
    {"FileToReferencedVideoLayerGenerator",
     "Converter({source = File, target = OwnedPointer(ReferencedVideoLayerGenerator)})"},
    {"ExternalProcessTask", "Task", true},
    {"FFMpegParameters", "Object"}};

const char* const streamerClassNames[] = {"MixTexture",       "AudioVideoStreamFactory",    "AudioVideoFileFormat",
                                          "AudioFileFormat",  "AudioStreamerSettings",      "VideoStreamerSettings",
                                          "StreamerSettings", "BoundedSampledRealFunction", "StreamProfilerTool"};

qix::Library* plugin()
{
    return qix::TopLevelLibrary::getInstance().findSubLibrary(avstreamingtest::pluginName);
}

TEST_F(AVStreamingRegistry, ThePluginDeclaresItsClassesAfterTheStreamerAndRemovesThemInReverse)
{
    qix::Library* library = plugin();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->getNumSubLibraries(), 1);
    qix::Library* streamer = library->getSubLibrary(0);
    EXPECT_EQ(streamer->getName(), "Streamer");
    EXPECT_EQ(streamer->getSubLibrary(0)->getName(), "FFMPEGAVStreaming");
    EXPECT_EQ(streamer->getSubLibrary(1)->getName(), "FFMPEGRenderToFilesEncoder");
    sdktest::expectCatalogueRows(*library, pluginRows);

    const int renderableFirst = qix::findClass("Renderable")->getNumVariables();
    const sdktest::MemberRow trackMembers[] = {{"file", "FileReference(AudioVideoStreamFactory)"},
                                               {"audioLayer", "Integer"},
                                               {"transport", "StandalonePlayableCueTransport"},
                                               {"audioLevel", "Percentage"},
                                               {"threadCount", "PositiveInteger"},
                                               {"streamerSettings", "StreamerSettings"},
                                               {"profilerTool", "WeakPointer(StreamProfilerTool)"}};
    sdktest::expectMemberRows(qix::findClass("ReferencedFileSoundTrack"), trackMembers, renderableFirst);
    const sdktest::MemberRow videoMembers[] = {{"file", "FileReference"},
                                               {"videoLayer", "Integer"},
                                               {"transport", "StandalonePlayableCueTransport"},
                                               {"threadCount", "PositiveInteger"},
                                               {"frameBlending", "Boolean"},
                                               {"streamerSettings", "VideoStreamerSettings"},
                                               {"profilerTool", "ObjectWeakPointer"}};
    sdktest::expectMemberRows(qix::findClass("ReferencedVideoLayerGenerator"), videoMembers,
                              qix::findClass("ExternalImageLayerGenerator")->getNumVariables());
    const sdktest::MemberRow inputMembers[] = {{"device", "VideoInputDeviceChoice"}, {"render", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("VideoInputLayerGenerator"), inputMembers,
                              qix::findClass("ExternalResolutionLayerGenerator")->getNumVariables());
    const sdktest::MemberRow parameterMembers[] = {
        {"inputFile", "NativeFile"}, {"outputFile", "NativeFile"}, {"arguments", "StringVector"}};
    sdktest::expectMemberRows(qix::findClass("FFMpegParameters"), parameterMembers);

    const sdktest::MemberAttributeRow memberAttributes[] = {
        {"ReferencedFileSoundTrack", "audioLayer", "advanced", "True"},
        {"ReferencedFileSoundTrack", "audioLevel", "default", "1.0"},
        {"ReferencedFileSoundTrack", "threadCount", "default", "1"},
        {"ReferencedFileSoundTrack", "threadCount", "advanced", "True"},
        {"ReferencedFileSoundTrack", "streamerSettings", "advanced", "True"},
        {"ReferencedFileSoundTrack", "profilerTool", "displayInParameters", "False"},
        {"ReferencedVideoLayerGenerator", "threadCount", "default", "4"},
        {"ReferencedVideoLayerGenerator", "profilerTool", "advanced", "True"},
        {"VideoInputLayerGenerator", "device", "default", "\"Video Input\""},
        {"VideoInputLayerGenerator", "render", "default", "True"},
        {"VideoInputLayerGenerator", "render", "advanced", "True"}};
    sdktest::expectMemberAttributes(memberAttributes);
    const sdktest::ClassAttributeRow classAttributes[] = {
        {"ReferencedFileSoundTrack", "mainValue", "\"audioLevel\""},
        {"ReferencedVideoLayerGenerator", "friendlyName", "\"Video File\""},
        {"ReferencedVideoLayerGenerator", "creatableInteractively", "False"},
        {"FFMpegParameters", "friendlyName", nullptr}};
    sdktest::expectClassAttributes(classAttributes);

    const juce::StringArray order = sdktest::recordDeinitialisation(
        [] { plugintest::removePlugin(qix::TopLevelLibrary::getInstance(), "AVStreaming"); });
    sdktest::expectDeinitialisedInReverse(order, pluginRows);
    sdktest::expectDeinitialisedInReverse(order, streamerClassNames);
    for (const sdktest::CatalogueRow& row : pluginRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    for (const char* name : streamerClassNames)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(plugin(), nullptr);
    // Back for the tear-down.
    ASSERT_NE(plugintest::addPlugin(qix::TopLevelLibrary::getInstance(), &kavel::createAVStreamingLibrary), nullptr);
}

TEST_F(AVStreamingRegistry, EveryClassResolvesByNameWhileLoadedAndTheNamesAreLocalisedForOneLanguage)
{
    for (const sdktest::CatalogueRow& row : pluginRows)
        EXPECT_NE(qix::findClass(row.name), nullptr) << row.name;
    for (const char* name : streamerClassNames)
        EXPECT_NE(qix::findClass(name), nullptr) << name;
    const qix::Ref<qix::Object> fileFormat(qix::findClass("AudioVideoFileFormat")->createObject());
    EXPECT_EQ(fileFormat.get(), nullptr) << "abstract";

    qix::Library* library = plugin();
    ASSERT_NE(library, nullptr);
    for (qix::Library* l : {library, library->getSubLibrary(0)})
    {
        SCOPED_TRACE(l->getName());
        EXPECT_EQ(l->getLocalizedName("us-en"), "Audio/Video Streaming effects");
        EXPECT_EQ(l->getLocalizedName("fr-fr"), "");
        EXPECT_EQ(l->getLocalizedName(""), "");
    }
}

// Loaded and unloaded twice in one process: each unloading stops the
// read-ahead threads the streams started.
TEST_F(AVStreamingRegistry, EachUnloadingStopsTheStorageManagers)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    const juce::File here = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        kavel::StorageDeviceManagers::getInstance().getStorageDeviceManager(here);
        EXPECT_EQ(kavel::StorageDeviceManagers::getInstance().getNumManagers(), 1u);
        plugintest::removePlugin(top, avstreamingtest::pluginName);
        EXPECT_EQ(kavel::StorageDeviceManagers::getInstance().getNumManagers(), 0u);
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createAVStreamingLibrary), nullptr);
        EXPECT_NE(qix::findClass("ReferencedFileSoundTrack"), nullptr);
    }
}

// With the layer plug-in loaded too, every preset of the layer generators
// makes a generator, the video input among them.
TEST_F(AVStreamingRegistry, TheVideoInputGeneratorPresetResolves)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    ASSERT_NE(layerplugintest::addLayerPlugin(top), nullptr);
    const qix::StatePtr presets = qix::findClass("LayerGenerator")->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    juce::StringArray missing;
    bool videoInputMade = false;
    for (int i = 0; i < presets->getNumVariables(); ++i)
    {
        const juce::String key = presets->getVariableEntry(i).name;
        if (key.startsWith("sep"))
            continue;
        qix::ExecutionContext context;
        const qix::Ref<qix::Object> made(
            qix::Object::createObjectFromState(context, *presets->getVariable(i), nullptr, 0, nullptr));
        if (qix::Object::castTo<kavel::LayerGenerator>(made.get()) == nullptr)
            missing.add(key);
        if (key == "videoInput")
            videoInputMade = made.get() != nullptr && made->getClass() == qix::findClass("VideoInputLayerGenerator");
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.joinIntoString(", ");
    EXPECT_TRUE(videoInputMade);
    layerplugintest::removeLayerPlugin(top);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
