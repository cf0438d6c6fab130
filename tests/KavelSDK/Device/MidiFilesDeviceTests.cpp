#include "KavelSDK/Device/DeviceTestSupport.h"

#include <KavelSDK/Device/MidiControlDevice.h>
#include <KavelSDK/Engine/Engine.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using MidiFilesDevice = devicetest::DeviceTest;

TEST_F(MidiFilesDevice, ElementsUnderAnEngineFindItsMidiFilesDevice)
{
    const qix::Ref<qix::Object> madeEngine(qix::findClass("Engine")->createObject());
    auto* engine = dynamic_cast<kavel::Engine*>(madeEngine.get());
    ASSERT_NE(engine, nullptr);
    auto* device = new devicetest::TestDevice(kavel::StringDeviceIdentifier("Test", "Under"));
    engine->devices.append(device, false);

    EXPECT_EQ(kavel::Engine::getMidiFilesControlDevice(device), &engine->midiFilesControlDevice);
    EXPECT_EQ(kavel::Engine::getMidiFilesControlDevice(&engine->renderingContext), &engine->midiFilesControlDevice);

    // Outside any engine, and on a thread that runs no service.
    const qix::Ref<devicetest::TestDevice> alone(new devicetest::TestDevice());
    EXPECT_EQ(kavel::Engine::getMidiFilesControlDevice(alone.get()), nullptr);
    EXPECT_EQ(kavel::Engine::getMidiFilesControlDevice(nullptr), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
