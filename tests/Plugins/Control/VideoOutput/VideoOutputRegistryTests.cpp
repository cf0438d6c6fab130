#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Control/VideoOutput/VideoOutputTestSupport.h"

#include <KavelSDK/Device/DeviceFactory.h>

#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <utility>

namespace
{
namespace KAVEL_TEST_UNIT
{
using VideoOutputRegistry = videooutputtest::VideoOutputPluginTest;

const sdktest::CatalogueRow videoOutputRows[] = {{"StandardVideoOutputDeviceIdentifier", "DeviceIdentifier"},
                                                 {"VideoMonitorChoice", "ConfigurableString"},
                                                 {"StandardVideoOutputDevice", "VideoOutputDevice"},
                                                 {"StandardVideoOutputDeviceFactory", "DeviceFactory"},
                                                 {"ConfigurableVideoOutputDevice", "VideoOutputDevice", true},
                                                 {"ConfigurableVideoOutputDeviceIdentifier", "DeviceIdentifier"},
                                                 {"VideoOutputFrequencyChoice", "ConfigurableString"},
                                                 {"VideoOutputResolutionChoice", "ConfigurableString"},
                                                 {"VideoOutputTiming", "Object"},
                                                 {"VideoOutputEdidChoice", "ConfigurableString"},
                                                 {"VideoOutputConnectorType", "Enumeration"},
                                                 {"LaneCount", "Enumeration"},
                                                 {"BitRate", "Enumeration"},
                                                 {"ColorDepth", "Enumeration"}};

TEST_F(VideoOutputRegistry, DeclaresItsClassesInOrderAndUndeclaresThemInReverse)
{
    qix::Library* library = videoOutputLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "VideoOutput");
    sdktest::expectCatalogueRows(*library, videoOutputRows);

    const juce::StringArray order = sdktest::recordDeinitialisation([] { removeControl(); });
    sdktest::expectDeinitialisedInReverse(order, videoOutputRows);
    for (const sdktest::CatalogueRow& row : videoOutputRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(VideoOutputRegistry, MembersAndFactoryAttributesAreThoseDeclared)
{
    const sdktest::MemberRow identifierMembers[] = {{"graphicsWindow", "GraphicsWindowChoice"},
                                                    {"outputIndex", "StrictlyPositiveInteger"}};
    const sdktest::MemberRow deviceMembers[] = {
        {"position", "PixelPoint"}, {"monitor", "VideoMonitorChoice"}, {"level", "Percentage"}};
    const sdktest::MemberRow configurableMembers[] = {{"plugged", "Boolean", true},
                                                      {"indexAdapter", "PositiveInteger", true},
                                                      {"indexOutput", "PositiveInteger", true}};
    const sdktest::MemberRow timingMembers[] = {
        {"width", "PositiveInteger"}, {"height", "PositiveInteger"}, {"frequency", "FramePerSecond"}};
    const sdktest::MemberRow valueMember[] = {{"value", "PositiveInteger"}};
    const int identifierBase = qix::findClass("DeviceIdentifier")->getNumVariables();
    const int outputBase = qix::findClass("VideoOutputDevice")->getNumVariables();
    sdktest::expectMemberRows(qix::findClass("StandardVideoOutputDeviceIdentifier"), identifierMembers, identifierBase);
    sdktest::expectMemberRows(qix::findClass("StandardVideoOutputDevice"), deviceMembers, outputBase);
    sdktest::expectMemberRows(qix::findClass("ConfigurableVideoOutputDevice"), configurableMembers, outputBase);
    sdktest::expectMemberRows(qix::findClass("ConfigurableVideoOutputDeviceIdentifier"), valueMember, identifierBase);
    sdktest::expectMemberRows(qix::findClass("VideoOutputTiming"), timingMembers);

    auto* factory = dynamic_cast<kavel::DeviceFactory*>(
        kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("StandardVideoOutputDeviceFactory"));
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getName(), "Standard Video Output");
    EXPECT_EQ(factory->getDeviceBaseClass(), qix::findClass("VideoOutputDevice"));
    EXPECT_EQ(factory->getDeviceIdentifierClass(), qix::findClass("StandardVideoOutputDeviceIdentifier"));
    EXPECT_FALSE(factory->hasDeviceList());
    EXPECT_EQ(factory->getNumDevices(), 0);
    EXPECT_FALSE(factory->getClass()->getBooleanAttribute("creatableInteractively", true));
    EXPECT_EQ(factory->getClass()->getClassAttribute("deviceClass"), qix::findClass("StandardVideoOutputDevice"));
}

TEST_F(VideoOutputRegistry, EnumerationsHaveTheirIdentifiersAndDisplayNames)
{
    struct Case
    {
        const char* enumeration;
        int value;
        const char* identifier;
        const char* displayName; // none for an enumeration of identifiers only
    };
    const Case cases[] = {{"VideoOutputConnectorType", 0, "noType", nullptr},
                          {"VideoOutputConnectorType", 1, "vga", nullptr},
                          {"VideoOutputConnectorType", 2, "dvi", nullptr},
                          {"VideoOutputConnectorType", 3, "dviSingleLink", nullptr},
                          {"VideoOutputConnectorType", 4, "displayPort", nullptr},
                          {"VideoOutputConnectorType", 5, "hdmi", nullptr},
                          {"VideoOutputConnectorType", 6, "displayPortToDviSingleLinkActiveAdaptater", nullptr},
                          {"VideoOutputConnectorType", 7, "displayPortToDviDoubleLinkActiveAdaptater", nullptr},
                          {"VideoOutputConnectorType", 8, "displayPortToHdmiActiveAdaptater", nullptr},
                          {"VideoOutputConnectorType", 9, "displayPortToVgaActiveAdaptater", nullptr},
                          {"VideoOutputConnectorType", 10, "displayPortToHdmiPassiveAdaptater", nullptr},
                          {"VideoOutputConnectorType", 11, "displayPortToDviPassiveAdaptater", nullptr},
                          {"VideoOutputConnectorType", 12, "mst", nullptr},
                          {"VideoOutputConnectorType", 13, "activeAdaptater", nullptr},
                          {"VideoOutputConnectorType", 14, "virtualConnector", nullptr},
                          {"LaneCount", 0, "unknownLaneCount", "Unknown"},
                          {"LaneCount", 1, "lane1", "1"},
                          {"LaneCount", 2, "lane2", "2"},
                          {"LaneCount", 3, "lane4", "4"},
                          {"LaneCount", 4, "lane8", "8"},
                          {"BitRate", 0, "bitRateUnknown", "Unknown"},
                          {"BitRate", 1, "bitRate_1_67Ghz", "1.67Ghz"},
                          {"BitRate", 2, "bitRate_2_7Ghz", "2.7Ghz"},
                          {"BitRate", 3, "bitRate_3_24Ghz", "3.24Ghz"},
                          {"BitRate", 4, "bitRate_5_4Ghz", "5.4Ghz"},
                          {"ColorDepth", 0, "colorDepthUnknown", "Unknown"},
                          {"ColorDepth", 1, "colorDepth6bits", "6 Bits"},
                          {"ColorDepth", 2, "colorDepth8bits", "8 Bits"},
                          {"ColorDepth", 3, "colorDepth10bits", "10 Bits"},
                          {"ColorDepth", 4, "colorDepth12bits", "12 Bits"},
                          {"ColorDepth", 5, "colorDepth14bits", "14 Bits"},
                          {"ColorDepth", 6, "colorDepth16bits", "16 Bits"}};
    const std::pair<const char*, int> sizes[] = {
        {"VideoOutputConnectorType", 15}, {"LaneCount", 5}, {"BitRate", 5}, {"ColorDepth", 7}};
    for (const auto& [name, size] : sizes)
    {
        const auto* enumeration = dynamic_cast<qix::EnumerationClass*>(qix::findClass(name));
        ASSERT_NE(enumeration, nullptr) << name;
        EXPECT_EQ(enumeration->getNumElements(), size) << name;
        const qix::Ref<qix::Object> fresh(qix::findClass(name)->createObject());
        const auto* value = dynamic_cast<const qix::Enumeration*>(fresh.get());
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(value->getValue(), 0) << name;
    }
    for (const Case& c : cases)
    {
        const auto* enumeration = dynamic_cast<qix::EnumerationClass*>(qix::findClass(c.enumeration));
        ASSERT_NE(enumeration, nullptr) << c.enumeration;
        const int index = enumeration->findElementIndexByValue(c.value);
        ASSERT_GE(index, 0) << c.identifier;
        EXPECT_EQ(enumeration->getElementName(index), c.identifier);
        EXPECT_EQ(enumeration->findElementIndex(c.identifier), index) << c.identifier;
        EXPECT_EQ(enumeration->getElementAttribute(index, "us-en"), c.displayName != nullptr ? c.displayName : "")
            << c.identifier;
        if (c.displayName != nullptr)
        {
            const qix::Ref<qix::Object> made(qix::findClass(c.enumeration)->createObject());
            auto* value = dynamic_cast<qix::Enumeration*>(made.get());
            value->setValue(c.value);
            EXPECT_EQ(value->getDisplayText(), c.displayName) << c.identifier;
        }
    }
}

TEST_F(VideoOutputRegistry, ClassesMakeTheirInitialObjects)
{
    const qix::Ref<kavel::StandardVideoOutputDevice> device = make<kavel::StandardVideoOutputDevice>();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->position.x.getValue(), 0);
    EXPECT_EQ(device->position.y.getValue(), 0);
    EXPECT_EQ(device->monitor.getValue(), "Custom size and position");
    EXPECT_DOUBLE_EQ(device->level.getValue(), 1.0);
    EXPECT_EQ(device->getIdentifier(), nullptr);
    EXPECT_EQ(device->getDeviceGraphicsContext(), nullptr);
    EXPECT_EQ(device->resolution.getResolution(), glm::ivec2(1280, 720));
    EXPECT_EQ(device->fitMode.getValue(), kavel::FitMode::pixelPerfect);
    EXPECT_TRUE(device->isTransactionUnit());

    const qix::Ref<kavel::StandardVideoOutputDeviceFactory> factory = make<kavel::StandardVideoOutputDeviceFactory>();
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory->getRememberedGraphicsContext(), nullptr);

    const auto standard = make<kavel::StandardVideoOutputDeviceIdentifier>();
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->outputIndex.getValue(), 1);
    EXPECT_EQ(standard->graphicsWindow.getValue(), "");
    EXPECT_EQ(standard->getFactoryName(), "");
    const auto configurable = make<kavel::ConfigurableVideoOutputDeviceIdentifier>();
    ASSERT_TRUE(configurable);
    EXPECT_EQ(configurable->value.getValue(), 0);
    EXPECT_EQ(configurable->getFactoryName(), "");

    EXPECT_EQ(make<kavel::VideoMonitorChoice>()->getValue(), "Custom size and position");
    EXPECT_EQ(make<kavel::VideoOutputFrequencyChoice>()->getValue(), "");
    EXPECT_EQ(make<kavel::VideoOutputResolutionChoice>()->getValue(), "");
    EXPECT_EQ(make<kavel::VideoOutputEdidChoice>()->getValue(), "");

    const auto timing = make<kavel::VideoOutputTiming>();
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->width.getValue(), 0);
    EXPECT_EQ(timing->height.getValue(), 0);
    EXPECT_DOUBLE_EQ(timing->frequency.getValue(), kavel::FramePerSecond().getValue());

    EXPECT_EQ(qix::Ref<qix::Object>(qix::findClass("ConfigurableVideoOutputDevice")->createObject()).get(), nullptr);
}

TEST_F(VideoOutputRegistry, IdentifiersReadAsTheirOutputs)
{
    struct StandardCase
    {
        const char* window;
        int index;
        const char* text;
    };
    const StandardCase standardCases[] = {{"Window", 1, "Window 1"}, {"Stage left", 12, "Stage left 12"}};
    for (const StandardCase& c : standardCases)
    {
        kavel::StandardVideoOutputDeviceIdentifier identifier;
        identifier.graphicsWindow.setValue(c.window);
        identifier.outputIndex.setValue(c.index);
        EXPECT_EQ(identifier.toString(), c.text);
        EXPECT_EQ(identifier.getFriendlyName(), c.text);
    }

    struct ConfigurableCase
    {
        const char* factory;
        int value;
        const char* text;
    };
    const ConfigurableCase configurableCases[] = {{"", 0, "Output 1"},
                                                  {"Emulated", 0, "Output 1 (Emulated)"},
                                                  {"Emulated Outputs", 2, "Output 3 (Emulated)"},
                                                  {"emulated", 0, "Output 1"},
                                                  {"Not Emulated", 0, "Output 1"}};
    for (const ConfigurableCase& c : configurableCases)
        EXPECT_EQ(kavel::ConfigurableVideoOutputDeviceIdentifier(c.factory, c.value).toString(), c.text) << c.factory;
}
} // namespace KAVEL_TEST_UNIT
} // namespace
