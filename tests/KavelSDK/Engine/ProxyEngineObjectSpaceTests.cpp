// The proxy engine space: devices are made as proxies that report their
// class and carry its members but never run; video outputs, network devices
// and other classes are made as themselves.

#include "KavelSDK/Engine/EngineDevicesTestSupport.h"

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/MidiControlDevice.h>
#include <KavelSDK/Engine/ProxyEngineObjectSpace.h>

#include <qix/values/Rational.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <typeinfo>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using namespace enginedevicestest;

// A clock with members of its own beyond the clock's: one whose default
// loads, one whose default does not load into its class, one whose default
// does not parse.
class ProxyTestClock : public kavel::ClockDevice
{
public:
    qix::StringObject label{"clock"};
    qix::Rational unloadable;
    qix::Rational unparsable;

    QIX_CLASS(ProxyTestClock, ClockDevice,
              .members = {{QIX_MEMBER(label), .attributes = {{"default", "\"clock\""}}},
                          {QIX_MEMBER(unloadable), .attributes = {{"default", "{p=\"many\", r=2}"}}},
                          {QIX_MEMBER(unparsable), .attributes = {{"default", "{p=3"}}}})
};

// A control device whose class names no controller identifier.
class ProxyTestPlainControl : public kavel::ControlDevice
{
public:
    QIX_CLASS(ProxyTestPlainControl, ControlDevice)
};

// Holds a device and hears of every change under it.
class ProxyTestHolder : public qix::Object
{
public:
    ProxyTestHolder() { setFlag(PropagateChildrenChanges); }
    void variableChanged(qix::Object* variable, qix::Object* origin) override { heard.emplace_back(variable, origin); }
    std::vector<std::pair<qix::Object*, qix::Object*>> heard;

    QIX_CLASS(ProxyTestHolder, Object)
};

class ProxyTestLibrary : public qix::Library
{
public:
    ProxyTestLibrary()
    {
        declare<ProxyTestClock>();
        declare<ProxyTestPlainControl>();
        declare<ProxyTestHolder>();
    }
    juce::String getName() const override { return "ProxyTest"; }
};

class ProxyEngineSpace : public EngineDevicesClasses
{
protected:
    void SetUp() override
    {
        EngineDevicesClasses::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ProxyTestLibrary());
        program->getExecutionContext().addView(new DevicesTestContextLog(reports));
        space = std::make_unique<kavel::ProxyEngineObjectSpace>();
    }

    void TearDown() override
    {
        space.reset();
        EngineDevicesClasses::TearDown();
    }

    qix::Ref<qix::Object> make(const char* className, qix::Object* owner = nullptr)
    {
        return qix::Ref<qix::Object>(space->createInstance(qix::findClass(className), owner));
    }

    juce::StringArray reports;
    qix::ExecutionContext context;
    std::unique_ptr<kavel::ProxyEngineObjectSpace> space;
};

TEST_F(ProxyEngineSpace, EachKindOfClassIsMadeAsItsProxyOrAsItself)
{
    struct Case
    {
        const char* className;
        const std::type_info& made;
    };
    const Case cases[] = {
        {"DevicesTestClockDevice", typeid(kavel::DeviceProxy)},
        {"DevicesTestVideoInputDevice", typeid(kavel::DeviceProxy)},
        {"ProxyTestClock", typeid(kavel::DeviceProxy)},
        {"MidiFilesControlDevice", typeid(kavel::ControlDeviceProxy)},
        {"ProxyTestPlainControl", typeid(kavel::ControlDeviceProxy)},
        {"DevicesTestAudioDevice", typeid(kavel::AudioDeviceProxy)},
        {"DevicesTestVideoOutputDevice", typeid(DevicesTestVideoOutputDevice)},
        {"DevicesTestNetworkDevice", typeid(DevicesTestNetworkDevice)},
        {"Rational", typeid(qix::Rational)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        ProxyTestHolder owner;
        const qix::Ref<qix::Object> made = make(c.className, &owner);
        ASSERT_NE(made.get(), nullptr);
        const qix::Object& madeObject = *made;
        EXPECT_EQ(typeid(madeObject), c.made);
        EXPECT_EQ(made->getClass(), qix::findClass(c.className));
        EXPECT_EQ(made->getClassName(), c.className);
        EXPECT_EQ(made->getOwner(), &owner);
        EXPECT_FALSE(made->isNotReferenceCounted());
        EXPECT_EQ(made->getNumVariables(), qix::findClass(c.className)->getNumVariables());
        for (int i = 0; i < made->getNumVariables(); ++i)
        {
            const qix::Object* member = made->getVariable(i);
            ASSERT_NE(member, nullptr) << i;
            EXPECT_TRUE(member->getClass()->inheritsFrom(made->getVariableDeclaration(i)->declaredClass)) << i;
            EXPECT_EQ(member->getOwner(), made.get()) << i;
        }
        if (auto* device = dynamic_cast<kavel::Device*>(made.get()))
        {
            EXPECT_EQ(device->getFriendlyName(), made->getClass()->getFriendlyName());
        }
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(ProxyEngineSpace, AClockProxyHoldsTheDevicesMembersThenOneObjectPerFurtherMemberWithItsDefault)
{
    const qix::Ref<qix::Object> made = make("ProxyTestClock");
    auto* proxy = dynamic_cast<kavel::DeviceProxy*>(made.get());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->getNumExtraVariables(), 6u);
    EXPECT_EQ(proxy->getVariable(0), &proxy->identifier);
    EXPECT_EQ(proxy->getVariable(1), &proxy->initialized);
    EXPECT_EQ(proxy->getVariable(2), &proxy->status);
    EXPECT_EQ(proxy->getVariable(3), &proxy->mute);
    const juce::StringArray names{"time", "playing", "timeBase", "label", "unloadable", "unparsable"};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(proxy->getVariableByName(names[i]), proxy->getVariable(4 + i)) << names[i];
    EXPECT_EQ(proxy->getVariable(10), nullptr);
    EXPECT_EQ(proxy->getVariable(-1), nullptr);

    const auto* timeBase = qix::Object::castTo<qix::Rational>(proxy->getVariableByName("timeBase"));
    ASSERT_NE(timeBase, nullptr);
    EXPECT_EQ(timeBase->p.getValue(), 25);
    EXPECT_EQ(timeBase->q.getValue(), 1);
    EXPECT_EQ(proxy->getVariableByName("label")->toString(), "clock");
    // Defaults that give no object leave the class's own default instance.
    for (const char* name : {"unloadable", "unparsable"})
    {
        const auto* value = qix::Object::castTo<qix::Rational>(proxy->getVariableByName(name));
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(value->equals(qix::Rational())) << name;
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(ProxyEngineSpace, ControlAndAudioProxiesAnswerWithoutEverRunning)
{
    const qix::Ref<qix::Object> midi = make("MidiFilesControlDevice");
    const qix::Ref<qix::Object> plain = make("ProxyTestPlainControl");
    const qix::Ref<qix::Object> audio = make("DevicesTestAudioDevice");
    auto* midiProxy = dynamic_cast<kavel::ControlDevice*>(midi.get());
    auto* plainProxy = dynamic_cast<kavel::ControlDevice*>(plain.get());
    auto* audioProxy = dynamic_cast<kavel::AudioDevice*>(audio.get());
    ASSERT_TRUE(midiProxy != nullptr && plainProxy != nullptr && audioProxy != nullptr);
    EXPECT_EQ(midiProxy->getControllerIdentifierClass(), kavel::MidiControllerIdentifier::getStaticClass());
    EXPECT_EQ(plainProxy->getControllerIdentifierClass(), nullptr);

    const qix::Ref<qix::Object> controller(qix::findClass("MidiControllerIdentifier")->createObject());
    const auto& identifier = *qix::Object::castTo<kavel::ControllerIdentifier>(controller.get());
    const qix::Real value(0.5);
    EXPECT_FALSE(midiProxy->sendValue(identifier, value));
    const kavel::ControllerIdentifier* identifiers[] = {&identifier, &identifier};
    const qix::Object* values[] = {&value, &value};
    EXPECT_FALSE(midiProxy->sendValues(identifiers, values, 2));

    audioProxy->setActiveChannels({0, 1}, {0});
    audioProxy->addCallback(nullptr);
    audioProxy->removeCallback(nullptr);
    EXPECT_EQ(audioProxy->inputChannels.getNumElements(), 0);

    const qix::Ref<qix::Object> clock = make("ProxyTestClock");
    for (qix::Object* each : {midi.get(), plain.get(), audio.get(), clock.get()})
    {
        auto* device = dynamic_cast<kavel::Device*>(each);
        SCOPED_TRACE(each->getClassName());
        EXPECT_FALSE(device->initialize());
        device->callInitialize();
        EXPECT_FALSE(device->isInitialized());
        EXPECT_EQ(device->status.getMessage(), "Inactive");
        device->callDeinitialize();
    }
}

TEST_F(ProxyEngineSpace, ARealDevicesSavedStateLoadsIntoItsProxyAndSavesBackTheSame)
{
    for (const char* className : {"ProxyTestClock", "DevicesTestAudioDevice", "MidiFilesControlDevice"})
    {
        SCOPED_TRACE(className);
        const qix::Ref<qix::Object> real(qix::findClass(className)->createObject());
        real->getVariableByName("mute")->loadFromState(context, *qix::State::parse(context, "True", "test"));
        if (qix::Object* label = real->getVariableByName("label"))
            label->loadFromState(context, *qix::State::parse(context, "\"edited\"", "test"));
        if (qix::Object* sampleRate = real->getVariableByName("sampleRate"))
            sampleRate->loadFromState(context, *qix::State::parse(context, "\"48000\"", "test"));
        const juce::String saved = real->exportToState(false)->toText();

        const qix::Ref<qix::Object> proxy = make(className);
        ASSERT_TRUE(proxy->loadFromState(context, *real->exportToState(false)));
        EXPECT_EQ(proxy->exportToState(false)->toText(), saved);
        EXPECT_TRUE(proxy->equals(*real));
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(ProxyEngineSpace, AnEditOfAFurtherMemberReachesTheProxysOwner)
{
    ProxyTestHolder holder;
    const qix::Ref<qix::Object> proxy = make("ProxyTestClock", &holder);
    auto* label = qix::Object::castTo<qix::StringObject>(proxy->getVariableByName("label"));
    ASSERT_NE(label, nullptr);
    const uint64_t changesBefore = proxy->getNumChanges();
    label->setValue("renamed", true);
    EXPECT_GT(proxy->getNumChanges(), changesBefore);
    ASSERT_EQ(holder.heard.size(), 1u);
    EXPECT_EQ(holder.heard[0].first, proxy.get());
    EXPECT_EQ(holder.heard[0].second, label);
    EXPECT_EQ(label->getDeclaration(), proxy->getClass()->findVariableDeclaration("label"));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
