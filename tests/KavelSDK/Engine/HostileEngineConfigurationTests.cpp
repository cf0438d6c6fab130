#include "EngineModelTestSupport.h"

#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Engine/EngineConfiguration.h>

#include <graphics/GraphicsConfiguration.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::EngineConfiguration;

namespace
{
// Broken configuration files as a new user's could be: pointees of classes
// the members do not hold, an abstract or unknown class, a negative size.
struct HostileConfiguration
{
    const char* text;
    const char* report;
    // Whether the rendering service's start read it out of the object, or
    // opened a window of it, before the load refused it.
    bool brokeTheStart;
};

const HostileConfiguration hostileConfigurations[] = {
    {"{builtinVideoOutputs = {=> {name = \"A\", deviceIdentifier = => 'PositiveInteger7Bits 5}}}",
     "expected DeviceIdentifier found PositiveInteger7Bits", true},
    {"{graphicsWindows = {=> 'PositiveInteger7Bits 5}}",
     "expected GraphicsWindowConfiguration found PositiveInteger7Bits", true},
    {"{graphicsWindows = {=> 'AudioOutputConfiguration {name = \"X\"}}}",
     "expected GraphicsWindowConfiguration found AudioOutputConfiguration", true},
    {"{builtinVideoOutputs = {=> {name = \"A\", deviceIdentifier = => 'DeviceIdentifier {}}}}",
     "Cannot instantiate abstract class DeviceIdentifier", false},
    {"{builtinVideoOutputs = {=> {name = \"A\", deviceIdentifier = => 'NoSuchIdentifier {}}}}",
     "Could not find class \"NoSuchIdentifier\"", false},
    {"{graphicsWindows = {=> {name = \"W\", bounds = {size = {width = -1920, height = 720}}}}}",
     "Value -1920 out of the range of PositiveInteger", true},
};

// The SDK's classes with the test devices; each test starts what it needs.
class HostileEngineConfigurations : public sdktest::WholeStartTestOf<enginemodeltest::EngineModelClasses>
{
protected:
    juce::File writeEngineConfiguration(const char* text) const
    {
        const juce::File file = program->getConfigurationFile("Engine");
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText(text));
        return file;
    }
};
} // namespace

TEST_F(HostileEngineConfigurations, LoadWithAReportAnswerFalseAndHoldOnlyWhatTheirMembersDeclare)
{
    for (const auto& c : hostileConfigurations)
    {
        const juce::File file = writeEngineConfiguration(c.text);
        const qix::Ref<EngineConfiguration> configuration(new EngineConfiguration());
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        EXPECT_FALSE(configuration->loadFromFile(context, file)) << c.text;
        EXPECT_TRUE(report.contains(c.report)) << c.text << "\n" << report;

        // What the rendering service's start reads of it.
        for (const qix::Object* output : configuration->builtinVideoOutputs.getElements())
        {
            const auto* device = dynamic_cast<const kavel::VideoOutputDeviceConfiguration*>(output);
            ASSERT_NE(device, nullptr) << c.text;
            EXPECT_TRUE(qix::Object::isInstanceOf<kavel::DeviceIdentifier>(device->deviceIdentifier.get())
                        || device->deviceIdentifier.get() == nullptr)
                << c.text;
        }
        for (const qix::Object* window : configuration->graphicsWindows.getElements())
        {
            const auto* graphicsWindow = dynamic_cast<const graphics::GraphicsWindowConfiguration*>(window);
            ASSERT_NE(graphicsWindow, nullptr) << c.text;
            EXPECT_GE(graphicsWindow->bounds.size.width.getValue(), 0) << c.text;
        }
        for (const kavel::DeviceConfiguration* device : configuration->collectDeviceConfigurations())
            EXPECT_NE(device, nullptr) << c.text;
        configuration->ensureBuiltinVideoOutput();
        EXPECT_FALSE(configuration->hasNonStandardBuiltinVideoOutput()) << c.text;
    }
}

TEST_F(HostileEngineConfigurations, TheProgramStartsTheRenderingServiceWithWhatLoaded)
{
    for (const auto& c : hostileConfigurations)
    {
        if (!c.brokeTheStart)
            continue;
        SCOPED_TRACE(c.text);
        writeEngineConfiguration(c.text);
        startFullServices();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_NE(program->rendering()->engineSpace.getEngine(), nullptr);
        endProgram();
        current.reset();
        program = std::make_unique<sdktest::SdkTestProgram>();
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
