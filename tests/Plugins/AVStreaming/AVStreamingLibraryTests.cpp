#include <Plugins/AVStreaming/AVStreamingLibrary.h>

#include <qix/core/Library.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
TEST(AVStreamingRegistry, TheStreamerIsTheFirstSubLibraryAndGoesWithThePlugIn)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    kavel::PluginLibrary* plugin = kavel::createAVStreamingLibrary();
    plugin->initialize();
    top.addSubLibrary(plugin);
    ASSERT_EQ(top.findSubLibrary("AVStreaming"), plugin);
    ASSERT_GE(plugin->getNumSubLibraries(), 1);
    qix::Library* streamer = plugin->getSubLibrary(0);
    EXPECT_EQ(streamer->getName(), "Streamer");
    EXPECT_EQ(plugin->findSubLibrary("Streamer"), streamer);
    EXPECT_EQ(streamer->getLocalizedName("us-en"), "Audio/Video Streaming effects");
    EXPECT_EQ(streamer->getLocalizedName("fr-fr"), "");
    EXPECT_EQ(plugin->getLocalizedName("us-en"), "Audio/Video Streaming effects");

    plugin->deinitialize();
    top.removeSubLibrary("AVStreaming");
    EXPECT_EQ(top.findSubLibrary("AVStreaming"), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
