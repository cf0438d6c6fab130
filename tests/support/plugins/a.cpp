// A plug-in as a shared object makes one: its registry declares a device
// factory, which the program's device-factory registry picks up while the
// plug-in is loaded, and a plain class listed as a creatable file. It tells
// the current execution context when its hooks run.

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Program/PluginLibrary.h>

#include <qix/core/ExecutionContext.h>

namespace kavel::plugintest
{
class PluginTestDeviceFactory : public SingleDeviceFactory
{
    QIX_CLASS(PluginTestDeviceFactory, SingleDeviceFactory, .attributes = {{"deviceBaseClass", "Device"}})
};

class PluginTestDocument : public qix::Object
{
public:
    QIX_CLASS(PluginTestDocument, Object, .attributes = {{"extension", "\"plugintest\""}})
};

class PluginTestLibrary : public PluginLibrary
{
public:
    PluginTestLibrary()
    {
        declare<PluginTestDeviceFactory>();
        declare<PluginTestDocument>();
    }

    juce::String getName() const override { return "PluginTest"; }

    void initialize() override { report("initialize"); }
    void deinitialize() override { report("deinitialize"); }
    void initializeGraphics(graphics::GraphicsContext* /*context*/) override { report("initializeGraphics"); }
    void deinitializeGraphics(graphics::GraphicsContext* /*context*/) override { report("deinitializeGraphics"); }

private:
    static void report(const char* hook) { qix::getCurrentExecutionContext().information(juce::String("a: ") + hook); }
};
} // namespace kavel::plugintest

extern "C" kavel::PluginLibrary* createPluginLibrary()
{
    return new kavel::plugintest::PluginTestLibrary();
}

// Lets a test find an export of its own naming.
extern "C" int pluginTestAnswer()
{
    return 42;
}
