#include "kedid/AMDTestSupport.h"

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;
using kedid::test::AMDEnvironmentTest;
using kedid::test::displayPortType;
using kedid::test::FakeADL;
using kedid::test::hdmiType;
using kedid::test::monitorBlock;
using kedid::test::monitorEdid;
using kedid::test::WarningRecorder;

namespace
{
Edid renamed(const char* name)
{
    Edid edid = monitorEdid();
    juce::String error;
    edid.setName(name, error);
    return edid;
}
} // namespace

TEST_F(AMDEnvironmentTest, AConnectedDisplayGivesItsEdidsAndConnection)
{
    initializeOrFail();
    AMDDeviceOutput& projector = outputOfConnector(1);
    EXPECT_TRUE(projector.canForceEdid());
    EXPECT_FALSE(projector.hasForcedEdid());
    EXPECT_EQ(projector.getConnectionType(), displayPortType + 1);
    Edid edid;
    projector.getEdid(edid);
    EXPECT_EQ(edid, monitorEdid());
    projector.getDefaultEdid(edid);
    EXPECT_EQ(edid, monitorEdid());
    juce::String name;
    EXPECT_EQ(projector.getName(name), "KAVEL TEST");
    EXPECT_EQ(projector.getNativeResolution(), (Resolution{1920, 1080}));
    EXPECT_EQ(projector.getNativeWidth(), 1920u);
    EXPECT_EQ(projector.getNativeHeight(), 1080u);
    EXPECT_EQ(projector.getNativeRefreshRate(), 60.0f);
    EXPECT_EQ(projector.getMaxPixelClock(), 17000);
    // DisplayPort carries bit rate and lanes here, not colour depth.
    EXPECT_EQ(projector.getBitRate(), 5400);
    EXPECT_EQ(projector.getNumberOfLanes(), 4);
    EXPECT_EQ(projector.getColorDepth(), 0);
    EXPECT_EQ(projector.getOutputBandwidth(), 0);

    std::set<float> rates;
    ASSERT_TRUE(projector.getRefreshRates(rates));
    EXPECT_EQ(rates, (std::set<float>{60.0f}));
    std::vector<Resolution> resolutions;
    ASSERT_TRUE(projector.getResolutions(60.0f, resolutions));
    EXPECT_EQ(resolutions.size(), 6u);
    resolutions.clear();
    EXPECT_TRUE(projector.getResolutions(60.001f, resolutions));
    EXPECT_TRUE(resolutions.empty());
}

TEST_F(AMDEnvironmentTest, AConnectorWithoutADisplayHasNoModeToChange)
{
    initializeOrFail();
    AMDDeviceOutput& empty = outputOfConnector(0);
    EXPECT_EQ(empty.getPosition(), (Position{0, 0}));
    EXPECT_EQ(empty.getResolution(), (Resolution{0, 0}));
    EXPECT_EQ(empty.getRefreshRate(), 0.0f);
    EXPECT_EQ(empty.getOrientation(), 0);
    EXPECT_EQ(empty.getBitsPerPixel(), 0);
    std::vector<DisplayMode> modes;
    EXPECT_FALSE(empty.getDisplayModes(modes));
    std::set<float> rates;
    EXPECT_FALSE(empty.getRefreshRates(rates));

    using Setter = std::function<bool(juce::String&)>;
    const std::pair<Setter, const char*> setters[] = {
        {[&](juce::String& e) { return empty.setResolution(1280, 720, e); },
         "Unable to set resolution, the output is not actived."},
        {[&](juce::String& e) { return empty.setRefreshRate(50.0f, e); },
         "Unable to set refresh rate, the output is not actived."},
        {[&](juce::String& e) { return empty.setOrientation(1, e); },
         "Unable to set orientation, the output is not actived."},
        {[&](juce::String& e) {
             return empty.setResolutionAndRefreshRate({1280, 720}, 50.0f, e);
         },
         "Unable to resolution, the output is not actived."},
        {[&](juce::String& e) {
             return empty.setDisplayMode({1280, 720, 50.0f}, e);
         },
         "Unable to resolution, the output is not actived."},
        {[&](juce::String& e) { return empty.setPosition(10, 10, e); },
         "Unable to set position, the output is not actived."},
        {[&](juce::String& e) { return empty.setPrimary(e); },
         "This output can't be primary screen (not emulated or not active)."},
    };
    for (const auto& [setter, message] : setters)
    {
        juce::String error;
        EXPECT_FALSE(setter(error));
        EXPECT_EQ(error, message);
    }
    EXPECT_EQ(fake.count("ADL2_Display_Modes_Set") + fake.count("ADL2_Adapter_Primary_Set"), 0u);
}

TEST_F(AMDEnvironmentTest, ModeSettersSendTheModeAndReadBackWhatTheDriverChose)
{
    initializeOrFail();
    AMDDeviceOutput& projector = outputOfConnector(1);
    juce::String error;
    ASSERT_TRUE(projector.setResolutionAndRefreshRate({1280, 720}, 59.94f, error)) << error;
    ASSERT_EQ(fake.modesSet.size(), 1u);
    EXPECT_EQ(fake.modesSet[0].iXRes, 1280);
    EXPECT_EQ(fake.modesSet[0].fRefreshRate, 59.94f);
    EXPECT_EQ(projector.getResolution(), (Resolution{1280, 720}));
    EXPECT_EQ(projector.getRefreshRate(), 59.0f);

    ASSERT_TRUE(projector.setOrientation(90, error));
    EXPECT_EQ(projector.getOrientation(), 90);
    ASSERT_TRUE(projector.setDisplayMode({1920, 1080, 60.0f}, error));
    EXPECT_EQ(projector.getResolution(), (Resolution{1920, 1080}));

    ASSERT_TRUE(projector.setRefreshRate(75.5f, error));
    EXPECT_EQ(projector.getRefreshRate(), 75.0f);

    fake.failures = {{"ADL2_Display_Modes_Set", -1}};
    EXPECT_FALSE(projector.setResolution(800, 600, error));
    EXPECT_EQ(error, "Error in the application of your settings.");
    fake.failures = {{"ADL2_Display_Modes_Get", -1}};
    EXPECT_FALSE(projector.setResolution(800, 600, error));
    EXPECT_EQ(error, "Error in the update of the new values settings.");
    EXPECT_EQ(projector.getResolution(), (Resolution{800, 600}));
}

TEST_F(AMDEnvironmentTest, AModeQueryWithoutModesLeavesTheModeUnchanged)
{
    initializeOrFail();
    AMDDeviceOutput& projector = outputOfConnector(1);
    juce::String error;
    ASSERT_TRUE(projector.setPosition(100, 0, error));
    fake.adapters[0].modes[5].clear();
    EXPECT_TRUE(projector.readMode(error));
    EXPECT_EQ(projector.getPosition(), (Position{100, 0}));
}

TEST_F(AMDEnvironmentTest, SetPositionChangesTheModeAtOnceWithoutTheLibrary)
{
    initializeOrFail();
    AMDDeviceOutput& projector = outputOfConnector(1);
    const size_t callsBefore = fake.calls.size();
    juce::String error;
    ASSERT_TRUE(projector.setPosition(-1920, 200, error));
    EXPECT_EQ(projector.getPosition(), (Position{-1920, 200}));
    EXPECT_EQ(fake.calls.size(), callsBefore);
}

TEST_F(AMDEnvironmentTest, ConnectionTypesAreCheckedAgainstThePort)
{
    initializeOrFail();
    AMDDeviceOutput& empty = outputOfConnector(2);
    juce::String error;
    for (const int refused : {0, 15})
    {
        EXPECT_FALSE(empty.setConnectionType(refused, 1, 1, 1, 1, error));
        EXPECT_EQ(error, "The connector type can't be used.");
    }
    // Library type 0 is not among the port's types.
    EXPECT_FALSE(empty.setConnectionType(1, 1, 1, 1, 1, error));
    EXPECT_EQ(error, "Provided connection type is not supported on this port.");
    EXPECT_EQ(empty.getConnectionType(), 0);

    ASSERT_TRUE(empty.setConnectionType(hdmiType + 1, 2, 3000, 900, 12, error));
    EXPECT_EQ(empty.getConnectionType(), hdmiType + 1);
    // HDMI carries colour depth only on this port.
    EXPECT_EQ(empty.getColorDepth(), 12);
    EXPECT_EQ(empty.getNumberOfLanes(), 0);
    EXPECT_EQ(empty.getBitRate(), 0);

    fake.failures = {{"ADL2_Adapter_SupportedConnections_Get", -1}};
    EXPECT_FALSE(empty.setConnectionType(displayPortType + 1, 4, 5400, 0, 8, error));
    EXPECT_EQ(error, "Can't verify if the connection type is supported by the graphic card.\nFail to call driver "
                     "function. Please check your settings.");
}

TEST_F(AMDEnvironmentTest, ForcingAnEdidNeedsManagementATypeAndAStandardSize)
{
    fake.adapters[0].edidCapability = 0;
    initializeOrFail();
    juce::String error;
    EXPECT_FALSE(outputOfConnector(2).forceEdid(monitorEdid(), error, EmulationMode::always));
    EXPECT_EQ(error, "Edid is not supported for this output type.");
    EXPECT_FALSE(outputOfConnector(2).removeForcedEdid(error));
    EXPECT_EQ(error, "Edid is not supported for that output type.");
    EXPECT_FALSE(outputOfConnector(2).canForceEdid());
}

TEST_F(AMDEnvironmentTest, ForcingAnEdidRefusesOutputsWithoutTypeAndEmptyEdids)
{
    initializeOrFail();
    AMDDeviceOutput& empty = outputOfConnector(2);
    juce::String error;
    EXPECT_FALSE(empty.forceEdid(monitorEdid(), error, EmulationMode::always));
    EXPECT_EQ(error, "The output have no type.");
    ASSERT_TRUE(empty.setConnectionType(displayPortType + 1, 4, 5400, 0, 8, error));
    for (const Edid& refused : {Edid(), Edid(0, nullptr)})
    {
        EXPECT_FALSE(empty.forceEdid(refused, error, EmulationMode::always));
        EXPECT_EQ(error, "The edid emulated is not standard (empty or too big).");
    }
    EXPECT_EQ(fake.count("ADL2_Adapter_ConnectionData_Set"), 0u);
}

TEST_F(AMDEnvironmentTest, AForcedEdidIsSentWithItsConnectionAndTheCardUpdated)
{
    initializeOrFail();
    AMDDeviceOutput& empty = outputOfConnector(2);
    juce::String error;
    ASSERT_TRUE(empty.setConnectionType(displayPortType + 1, 4, 5400, 0, 8, error));
    const Edid studio = renamed("Studio");
    ASSERT_TRUE(empty.forceEdid(studio, error, static_cast<EmulationMode>(7))) << error;
    ASSERT_EQ(fake.connectionDataSet.size(), 1u);
    const adl::ConnectionData& sent = fake.connectionDataSet[0];
    EXPECT_EQ(sent.iConnectionType, displayPortType);
    EXPECT_EQ(sent.iDataSize, 128);
    EXPECT_EQ(sent.aConnectionProperties.iNumberOfLanes, 4);
    EXPECT_EQ(sent.aConnectionProperties.iValidProperties, adl::propertyBitRate | adl::propertyNumberOfLanes);
    EXPECT_EQ(Edid(128, reinterpret_cast<const uint8_t*>(sent.EdidData)), studio);
    // Past the EDID the data is zero.
    EXPECT_EQ(sent.EdidData[128], 0);
    // An unknown emulation mode is sent as "always".
    EXPECT_EQ(fake.emulationModesSet, (std::vector<int>{3}));
    EXPECT_TRUE(empty.hasForcedEdid());
    juce::String name;
    EXPECT_EQ(empty.getName(name), "Studio");
    EXPECT_GE(fake.count("ADL2_Main_Control_Refresh"), 1u);

    // Forced again with the name it has: a warning, and it goes on.
    error = "";
    EXPECT_TRUE(empty.forceEdid(studio, error, EmulationMode::onConnected));
    EXPECT_EQ(error, "It's necessary to change the name before initialize from new value.");
    EXPECT_EQ(fake.emulationModesSet.back(), 1);
}

TEST_F(AMDEnvironmentTest, AFailedForceLeavesTheOutputAsItWas)
{
    initializeOrFail();
    AMDDeviceOutput& projector = outputOfConnector(1);
    for (const char* failing : {"ADL2_Adapter_ConnectionData_Set", "ADL2_Adapter_EmulationMode_Set"})
    {
        fake.failures = {{failing, -1}};
        juce::String error;
        EXPECT_FALSE(projector.forceEdid(renamed("Studio"), error, EmulationMode::always)) << failing;
        EXPECT_EQ(error, "Echec to force Edid.\nFail to call driver function. Please check your settings.");
        EXPECT_FALSE(projector.hasForcedEdid());
        Edid edid;
        projector.getEdid(edid);
        EXPECT_EQ(edid, monitorEdid());
    }
}

TEST_F(AMDEnvironmentTest, RemovingAForcedEdidReturnsToTheDisplaysOwn)
{
    initializeOrFail();
    AMDDeviceOutput& projector = outputOfConnector(1);
    juce::String error;
    // Not forced: nothing to do, nothing called.
    const size_t callsBefore = fake.calls.size();
    EXPECT_TRUE(projector.removeForcedEdid(error));
    EXPECT_EQ(fake.calls.size(), callsBefore);

    ASSERT_TRUE(projector.forceEdid(renamed("Studio"), error, EmulationMode::always));
    ASSERT_TRUE(projector.hasForcedEdid());
    ASSERT_TRUE(projector.removeForcedEdid(error)) << error;
    EXPECT_FALSE(projector.hasForcedEdid());
    EXPECT_EQ(fake.emulationModesSet.back(), 0);
    Edid edid;
    projector.getEdid(edid);
    EXPECT_EQ(edid.getName(), "KAVEL TEST");
    projector.getDefaultEdid(edid);
    EXPECT_EQ(edid.getName(), "KAVEL TEST");

    ASSERT_TRUE(projector.forceEdid(renamed("Studio"), error, EmulationMode::always));
    fake.failures = {{"ADL2_Adapter_ConnectionData_Remove", -1}};
    EXPECT_FALSE(projector.removeForcedEdid(error));
    EXPECT_EQ(error, "Error during the remove of forced edid.\nFail to call driver function. Please check your "
                     "settings.");
    fake.failures = {{"ADL2_Main_Control_Refresh", -1}};
    EXPECT_FALSE(projector.removeForcedEdid(error));
    EXPECT_EQ(error, "Error to update the output state.");
}

TEST_F(AMDEnvironmentTest, AnEmulatedOutputWithoutADisplayLosesBothEdidsWhenReleased)
{
    initializeOrFail();
    AMDDeviceOutput& empty = outputOfConnector(2);
    juce::String error;
    ASSERT_TRUE(empty.setConnectionType(displayPortType + 1, 4, 5400, 0, 8, error));
    ASSERT_TRUE(empty.forceEdid(renamed("Studio"), error, EmulationMode::always)) << error;
    ASSERT_TRUE(empty.hasForcedEdid());
    ASSERT_FALSE(empty.isPlugged());
    // Emulated: it can be the primary screen.
    EXPECT_TRUE(empty.setPrimary(error)) << error;
    EXPECT_EQ(fake.primaryAdapter, 0);
    ASSERT_TRUE(empty.removeForcedEdid(error)) << error;
    Edid edid = monitorEdid();
    empty.getEdid(edid);
    EXPECT_FALSE(edid.hasData());
    empty.getDefaultEdid(edid);
    EXPECT_FALSE(edid.hasData());
}

TEST_F(AMDEnvironmentTest, PrimaryScreenFailuresCarryTheLibrarysText)
{
    initializeOrFail();
    juce::String error;
    EXPECT_TRUE(outputOfConnector(1).setPrimary(error));
    fake.failures = {{"ADL2_Adapter_Primary_Set", -8}};
    EXPECT_FALSE(outputOfConnector(1).setPrimary(error));
    EXPECT_EQ(error, "Error during the primary setting.\nThe function is not supported by your driver or your "
                     "settings are wrong, please check them.");
}

TEST_F(AMDEnvironmentTest, ABrokenDisplayEdidIsReportedOnceWhenItArrives)
{
    auto broken = monitorBlock();
    broken[127] = 0x06;
    fake.port(0, 1).display = FakeADL::connectionData(displayPortType, broken);
    WarningRecorder recorder;
    initializeOrFail();
    const juce::StringArray expected("EDID of the display on adapter 0: Checksum of block 0 is 0x06, expected 0x07");
    EXPECT_EQ(recorder.warnings, expected);
    // Read again at every update of the card, it is told only once.
    juce::String error;
    ASSERT_TRUE(card().update(error)) << error;
    EXPECT_EQ(recorder.warnings, expected);
    Edid edid;
    outputOfConnector(1).getDefaultEdid(edid);
    EXPECT_FALSE(edid.isValid());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
