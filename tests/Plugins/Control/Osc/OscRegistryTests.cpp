#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Control/Osc/OscTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <qix/values/MemorySize.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::LocalNetworkAddressDeviceIdentifier;
using kavel::OscControllerIdentifier;
using kavel::OscValueType;
using OscRegistry = osctest::OscPluginTest;
using OscIdentifiers = osctest::OscPluginTest;

const sdktest::CatalogueRow oscRows[] = {{"OscValueType", "Enumeration"},
                                         {"OscControllerIdentifier", "ControllerIdentifier"},
                                         {"OscControlDevice", "ControlDevice", true},
                                         {"LocalNetworkAddressDeviceIdentifier", "DeviceIdentifier"},
                                         {"PackOscControlDevice", "OscControlDevice"},
                                         {"PackOscControlDeviceFactory", "DeviceFactory"}};

TEST_F(OscRegistry, DeclaresItsClassesInOrderAndUndeclaresThemInReverse)
{
    qix::Library* library = moduleLibrary("Osc");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Osc");
    EXPECT_EQ(library->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*library, oscRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    const sdktest::MemberRow identifierMembers[] = {
        {"path", "String"}, {"type", "OscValueType"}, {"argumentIndex", "PositiveInteger"}};
    sdktest::expectMemberRows(qix::findClass("OscControllerIdentifier"), identifierMembers,
                              qix::findClass("ControllerIdentifier")->getNumVariables());
    const sdktest::MemberRow addressMembers[] = {{"value", "LocalNetworkAddress"}};
    sdktest::expectMemberRows(qix::findClass("LocalNetworkAddressDeviceIdentifier"), addressMembers,
                              qix::findClass("DeviceIdentifier")->getNumVariables());
    for (const char* name : {"OscControlDevice", "PackOscControlDevice"})
        EXPECT_EQ(qix::findClass(name)->getNumVariables(), qix::findClass("ControlDevice")->getNumVariables()) << name;

    const sdktest::ClassAttributeRow attributes[] = {
        {"OscControlDevice", "controllerIdentifier", "OscControllerIdentifier"},
        {"PackOscControlDevice", "friendlyName", "\"Osc Control\""},
        {"PackOscControlDeviceFactory", "friendlyName", "\"OSC Controller\""},
        {"PackOscControlDeviceFactory", "deviceBaseClass", "OscControlDevice"},
        {"PackOscControlDeviceFactory", "deviceIdentifierClass", "LocalNetworkAddressDeviceIdentifier"},
        {"OscControllerIdentifier", "friendlyName", nullptr}};
    sdktest::expectClassAttributes(attributes);

    const auto* enumeration = dynamic_cast<qix::EnumerationClass*>(qix::findClass("OscValueType"));
    ASSERT_NE(enumeration, nullptr);
    const char* identifiers[] = {"oscBoolean", "oscInteger", "oscString", "oscReal", "oscMemorySize"};
    ASSERT_EQ(enumeration->getNumElements(), 5);
    for (int value = 0; value < 5; ++value)
    {
        const int index = enumeration->findElementIndexByValue(value);
        ASSERT_GE(index, 0);
        EXPECT_EQ(enumeration->getElementName(index), identifiers[value]);
    }
    EXPECT_EQ(make<OscValueType>()->getValue(), 0);

    const juce::StringArray order = sdktest::recordDeinitialisation([] { removeControl(); });
    sdktest::expectDeinitialisedInReverse(order, oscRows);
    for (const sdktest::CatalogueRow& row : oscRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::PackOscControlDevice::getStaticClass(), nullptr);
}

TEST_F(OscIdentifiers, ControllersReadTypePathAndIndexAndCarryTheirTypesValues)
{
    EXPECT_EQ(OscControllerIdentifier("/fader/1", OscValueType::oscReal, 0).toString(), "oscReal /fader/1 [0]");
    EXPECT_EQ(OscControllerIdentifier("/a b", OscValueType::oscString, 12).toString(), "oscString /a b [12]");
    const qix::Ref<OscControllerIdentifier> empty = make<OscControllerIdentifier>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->toString(), "oscBoolean  [0]");

    struct Case
    {
        int64_t type;
        qix::Class* valueClass;
    };
    const Case cases[] = {{OscValueType::oscBoolean, qix::Boolean::getStaticClass()},
                          {OscValueType::oscInteger, qix::Integer::getStaticClass()},
                          {OscValueType::oscString, qix::StringObject::getStaticClass()},
                          {OscValueType::oscReal, qix::Real::getStaticClass()},
                          {OscValueType::oscMemorySize, qix::MemorySize::getStaticClass()},
                          {5, nullptr},
                          {-1, nullptr}};
    for (const Case& c : cases)
    {
        OscControllerIdentifier id("/x", 0, 0);
        id.type.setValue(c.type);
        EXPECT_EQ(id.getValueClass(), c.valueClass) << c.type;
    }
    EXPECT_EQ(qix::findClass("String"), qix::StringObject::getStaticClass());

    // Equal identifiers merge, others do not.
    EXPECT_TRUE(
        kavel::ControllerIdentifier::matches(OscControllerIdentifier("/x", 3, 1), OscControllerIdentifier("/x", 3, 1)));
    EXPECT_FALSE(
        kavel::ControllerIdentifier::matches(OscControllerIdentifier("/x", 3, 1), OscControllerIdentifier("/x", 1, 1)));
    EXPECT_FALSE(
        kavel::ControllerIdentifier::matches(OscControllerIdentifier("/x", 3, 1), OscControllerIdentifier("/x", 3, 0)));
}

TEST_F(OscIdentifiers, AddressesReadAnyForEveryInterface)
{
    EXPECT_EQ(LocalNetworkAddressDeviceIdentifier("F", "0.0.0.0", 13000).toString(), "Any:13000");
    EXPECT_EQ(LocalNetworkAddressDeviceIdentifier("F", "127.0.0.1", 13000).toString(), "127.0.0.1:13000");
    const qix::Ref<LocalNetworkAddressDeviceIdentifier> made = make<LocalNetworkAddressDeviceIdentifier>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getFactoryName(), "");
}

TEST_F(OscIdentifiers, TheFactoryMakesDevicesForItsOwnAddressesOnlyAndListensLocallyByDefault)
{
    kavel::PackOscControlDeviceFactory* factory = oscFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_FALSE(factory->hasDeviceList());
    EXPECT_EQ(factory->getNumDevices(), 0);
    EXPECT_EQ(factory->getDeviceBaseClass(), qix::findClass("OscControlDevice"));
    EXPECT_EQ(factory->getDeviceIdentifierClass(), qix::findClass("LocalNetworkAddressDeviceIdentifier"));

    const qix::Ref<kavel::DeviceIdentifier> defaultId = factory->createDefaultDeviceIdentifier();
    ASSERT_TRUE(defaultId);
    auto* address = dynamic_cast<LocalNetworkAddressDeviceIdentifier*>(defaultId.get());
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->value.localIp.getValue(), "127.0.0.1");
    EXPECT_EQ(address->value.localPort.getValue(), 13000u);
    EXPECT_EQ(defaultId->toString(), "127.0.0.1:13000");
    EXPECT_EQ(defaultId->getFactoryName(), factory->getName());
    EXPECT_TRUE(factory->getName().isNotEmpty());

    EXPECT_FALSE(factory->createDevice(kavel::StringDeviceIdentifier(factory->getName(), "127.0.0.1:13000")));
    EXPECT_FALSE(factory->createDevice(kavel::NetworkAddressDeviceIdentifier(factory->getName(), {})));

    // A stored address, every interface included, is used as it is.
    const qix::Ref<LocalNetworkAddressDeviceIdentifier> stored = make<LocalNetworkAddressDeviceIdentifier>();
    ASSERT_TRUE(load(*stored,
                     "{factory = \"" + factory->getName() + "\", value = {localIp = \"0.0.0.0\", localPort = 13000}}"));
    const qix::Ref<kavel::Device> device = factory->createDevice(*stored);
    ASSERT_TRUE(device);
    EXPECT_NE(dynamic_cast<kavel::PackOscControlDevice*>(device.get()), nullptr);
    ASSERT_NE(device->getIdentifier(), nullptr);
    EXPECT_NE(device->getIdentifier(), stored.get());
    EXPECT_TRUE(device->getIdentifier()->equals(*stored));
    EXPECT_EQ(device->getFriendlyName(), "Any:13000");
    EXPECT_FALSE(device->isInitialized());

    auto* control = dynamic_cast<kavel::ControlDevice*>(device.get());
    EXPECT_EQ(control->getControllerIdentifierClass(), OscControllerIdentifier::getStaticClass());
    EXPECT_FALSE(control->sendValue(OscControllerIdentifier("/x", 3, 0), qix::Real(1.0)));
}

TEST_F(OscIdentifiers, ADeviceWithoutALocalAddressIsRefused)
{
    const qix::Ref<kavel::PackOscControlDevice> device = make<kavel::PackOscControlDevice>();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getIdentifier(), nullptr);
    device->callInitialize();
    EXPECT_FALSE(device->isInitialized());
    EXPECT_FALSE(device->isReceiving());
    EXPECT_EQ(device->status.getState(), int64_t{qix::SuccessState::error});
    EXPECT_EQ(device->status.message.getValue(), "OSC device has no local address");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
