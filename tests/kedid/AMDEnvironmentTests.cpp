#include "kedid/AMDTestSupport.h"

#include <kedid/GraphicsEnvironment.h>

#include <cstring>
#include <sstream>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;
using kedid::test::AMDEnvironmentTest;
using kedid::test::FakeADL;

TEST(AMDEnvironment, ThisPlatformHasNoDisplayLibrary)
{
    AMDConcreteGraphicsEnvironment environment;
    juce::String error;
    EXPECT_FALSE(environment.initialize(error));
    EXPECT_EQ(error, "No Support of AMD Display Library (for Station Outputs)");
    EXPECT_EQ(environment.getNumGraphicsCards(), 0u);
    EXPECT_EQ(environment.getGraphicsCard(0), nullptr);
}

TEST_F(AMDEnvironmentTest, ALibraryWithoutEitherRequiredEntryPointCountsAsMissing)
{
    for (const char* missing : {"ADL2_Display_Modes_Set", "ADL2_Adapter_MemoryInfo_Get"})
    {
        fake.missing = {missing};
        juce::String error;
        EXPECT_FALSE(initialize(error)) << missing;
        EXPECT_EQ(error, "No Support of AMD Display Library (for Station Outputs)");
        EXPECT_TRUE(fake.calls.empty());
    }
    fake.present = false;
    juce::String error;
    EXPECT_FALSE(initialize(error));
    EXPECT_EQ(fake.openedLibrary, "atiadlxx.dll");

    // Entry points the environment only resolves may be missing.
    fake.present = true;
    fake.missing = {"ADL2_Adapter_Active_Get", "ADL2_Adapter_Active_Set"};
    EXPECT_TRUE(initialize(error)) << error;
}

TEST_F(AMDEnvironmentTest, AnEntryPointTheLibraryLacksIsNeverCalled)
{
    fake.missing = {"ADL2_Adapter_EDIDManagement_Caps"};
    juce::String error;
    EXPECT_FALSE(initialize(error));
    EXPECT_EQ(error, "Failed to initialize AMD graphic card.\n");
    EXPECT_EQ(fake.count("ADL2_Adapter_EDIDManagement_Caps"), 0u);
}

TEST_F(AMDEnvironmentTest, FailuresBeforeTheCardsAreReportedWithTheLibrarysText)
{
    const struct
    {
        const char* entryPoint;
        int code;
        const char* message;
    } cases[] = {
        {"ADL2_Main_Control_Create", -1, "Your graphic card can't give the necessary environment"},
        {"ADL2_Adapter_NumberOfAdapters_Get", -1,
         "Faild to load the AMD graphics cards.\nFail to call driver function. Please check your settings."},
        // A positive code is a failure too; this one has no text.
        {"ADL2_Adapter_AdapterInfo_Get", 2, "Faild to load the AMD graphics cards.\n"},
    };
    for (const auto& c : cases)
    {
        fake.failures = {{c.entryPoint, c.code}};
        juce::String error;
        EXPECT_FALSE(initialize(error)) << c.entryPoint;
        EXPECT_EQ(error, c.message);
        environment.reset();
        EXPECT_EQ(fake.contextsCreated, fake.contextsDestroyed) << c.entryPoint;
    }
}

TEST_F(AMDEnvironmentTest, NoAdaptersMeansNoEnvironmentAndNoMessage)
{
    fake.adapterCount = 0;
    juce::String error = "untouched";
    EXPECT_FALSE(initialize(error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(fake.count("ADL2_Adapter_AdapterInfo_Get"), 0u);
}

TEST_F(AMDEnvironmentTest, RecordsOfOneAdapterMakeOneCardAndIdentifierZeroNone)
{
    for (int i = 0; i < 3; ++i)
    {
        auto& copy = fake.addAdapter("AMD Radeon Pro W7600 (" + std::to_string(i + 2) + ")", 1001);
        copy.connectors = {0};
    }
    fake.addAdapter("Disabled", 0);
    initializeOrFail();
    EXPECT_EQ(fake.adapterInfoSize, 5 * 1572);
    ASSERT_EQ(environment->getNumGraphicsCards(), 1u);
    juce::String name;
    EXPECT_EQ(card().getName(name), "AMD Radeon Pro W7600");
    EXPECT_EQ(card().getIdentifier(), 1001);
    EXPECT_EQ(environment->getGraphicsCard(1), nullptr);
}

TEST_F(AMDEnvironmentTest, AnAdapterWhoseIdentifierFailsIsSkippedWithAMessage)
{
    fake.addAdapter("Second", 2002).connectors = {0};
    fake.failures = {{"ADL2_Adapter_ID_Get", -8}};
    juce::String error;
    EXPECT_FALSE(initialize(error));
    EXPECT_EQ(error, "Failed to initialize AMD graphic card 1.\nThe function is not supported by your driver or your "
                     "settings are wrong, please check them.");
}

TEST_F(AMDEnvironmentTest, AFailingCardUndoesTheWholeEnvironment)
{
    fake.addAdapter("Second", 2002).connectors = {0, 1};
    fake.failures = {{"ADL2_Adapter_BoardLayout_Get", -1}};
    juce::String error;
    EXPECT_FALSE(initialize(error));
    EXPECT_EQ(error, "Failed to initialize AMD graphic card.\n");
    EXPECT_EQ(environment->getNumGraphicsCards(), 0u);
    EXPECT_EQ(fake.contextsCreated, fake.contextsDestroyed);
}

TEST_F(AMDEnvironmentTest, OneOutputPerConnectorFromTheLastToTheFirst)
{
    initializeOrFail();
    GraphicsCard& amd = card();
    ASSERT_EQ(amd.getNumOutputs(), 3u);
    EXPECT_EQ(amd.getOutput(3), nullptr);
    EXPECT_EQ(amd.getOutput(0)->getIndex(), 2);
    EXPECT_EQ(amd.getOutput(1)->getIndex(), 1);
    EXPECT_EQ(amd.getOutput(2)->getIndex(), 0);
    // Only connector 1 drives a display, and only it has a mode.
    DeviceOutput& projector = outputOfConnector(1);
    EXPECT_TRUE(projector.isPlugged());
    EXPECT_EQ(projector.getResolution(), (Resolution{1920, 1080}));
    EXPECT_EQ(projector.getRefreshRate(), 60.0f);
    EXPECT_EQ(projector.getBitsPerPixel(), 32);
    for (const int connector : {0, 2})
    {
        EXPECT_FALSE(outputOfConnector(connector).isPlugged());
        EXPECT_EQ(outputOfConnector(connector).getResolution(), (Resolution{0, 0}));
    }
    EXPECT_EQ(amd.getVideoMemory(), uint64_t{8} << 30);
    EXPECT_EQ(amd.getUsedVideoMemory(), 0u);
    fake.failures = {{"ADL2_Adapter_MemoryInfo_Get", -1}};
    EXPECT_EQ(amd.getVideoMemory(), 0u);
    EXPECT_EQ(fake.count("ADL2_Adapter_Active_Get") + fake.count("ADL2_Adapter_Active_Set"), 0u);
}

// After an update each output still shows its own connector, although the
// list runs from the last connector to the first.
TEST_F(AMDEnvironmentTest, AnUpdateRereadsEveryOutputInPlace)
{
    initializeOrFail();
    fake.port(0, 0).state = {1, 0, 6};
    fake.port(0, 1).state = {0, 0, -1};
    fake.adapters[0].displays[1].iDisplayInfoValue = 0x3;
    DeviceOutput* before = card().getOutput(2);
    juce::String error;
    ASSERT_TRUE(card().update(error)) << error;
    EXPECT_EQ(card().getOutput(2), before);
    EXPECT_TRUE(outputOfConnector(0).isPlugged());
    EXPECT_FALSE(outputOfConnector(1).isPlugged());
    EXPECT_FALSE(outputOfConnector(2).isPlugged());
    // Connector 1 lost its display and its mode.
    EXPECT_EQ(outputOfConnector(1).getResolution(), (Resolution{0, 0}));

    fake.failures = {{"ADL2_Main_Control_Refresh", -1}};
    EXPECT_FALSE(card().update(error));
    EXPECT_EQ(error, "Error to update graphic card.");
}

TEST_F(AMDEnvironmentTest, AFailedUpdateLeavesNoOutputPointingIntoReleasedMaps)
{
    initializeOrFail();
    fake.failures = {{"ADL2_Adapter_EDIDManagement_Caps", -1}};
    juce::String error;
    EXPECT_FALSE(card().update(error));
    // The maps were released and asked for again: the mode the output had is gone.
    EXPECT_EQ(outputOfConnector(1).getResolution(), (Resolution{0, 0}));
    EXPECT_FALSE(outputOfConnector(1).setPosition(10, 10, error));
    fake.failures.clear();
    ASSERT_TRUE(card().update(error));
    EXPECT_EQ(outputOfConnector(1).getResolution(), (Resolution{1920, 1080}));
}

TEST_F(AMDEnvironmentTest, DisplaySettingsSendEveryMapThenRereadTheModes)
{
    initializeOrFail();
    juce::String error;
    ASSERT_TRUE(outputOfConnector(1).setPosition(-1920, 0, error));
    EXPECT_EQ(fake.count("ADL2_Display_DisplayMapConfig_Set"), 0u);
    ASSERT_TRUE(card().applyDisplaySettings(error)) << error;
    ASSERT_EQ(fake.mapsSet.size(), 1u);
    EXPECT_EQ(fake.mapsSet[0].displayMode.iXPos, -1920);
    EXPECT_EQ(outputOfConnector(1).getPosition(), (Position{-1920, 0}));
    EXPECT_GE(fake.count("ADL2_Display_Modes_Get"), 1u);

    fake.failures = {{"ADL2_Display_DisplayMapConfig_Set", -8}};
    EXPECT_FALSE(card().applyDisplaySettings(error));
    EXPECT_EQ(error, "Fail to edit the current displays settings.\nThe function is not supported by your driver or "
                     "your settings are wrong, please check them.");
}

TEST_F(AMDEnvironmentTest, DeinitializeGoesOnAfterAnOutputThatCannotBeReleased)
{
    fake.addAdapter("Second", 2002).connectors = {0};
    initializeOrFail();
    ASSERT_EQ(environment->getNumGraphicsCards(), 2u);
    fake.failures = {{"ADL2_Main_Control_Destroy", -1}};
    EXPECT_FALSE(environment->deinitialize());
    EXPECT_EQ(environment->getNumGraphicsCards(), 0u);
    fake.failures.clear();
    // The contexts the library refused to destroy are its own affair.
    fake.contextsDestroyed = fake.contextsCreated;
    environment.reset();
}

TEST(AMDStatus, TextsAndNamesOfTheLibrarysCodes)
{
    const struct
    {
        int code;
        const char* text;
        const char* name;
    } cases[] = {
        {0, "", "0"},
        {1, "Execution is ok, but with warning.", "ADL_OK_WARNING"},
        {2, "", "ADL_OK_MODE_CHANGE"},
        {3, "Need to restart.", "ADL_OK_RESTART"},
        {4, "Need to wait.", "ADL_ON_WAIT"},
        {-1, "Fail to call driver function. Please check your settings.", "ADL_ERR"},
        {-7, "", "ADL_ERR_INVALID_DIPLAY_IDX"},
        {-8, "The function is not supported by your driver or your settings are wrong, please check them.",
         "ADL_ERR_NOT_SUPPORTED"},
        {-12, "", "ADL_ERR_RESOURCE_CONFLICT"},
        {-15, "", "-15"},
        {-20, "", "ADL_ERR_SET_INCOMPLETE"},
        {-21, "", "ADL_ERR_NO_XDISPLAY"},
        {5, "", "5"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(adl::getStatusText(c.code), c.text) << c.code;
        EXPECT_EQ(adl::getStatusName(c.code), c.name) << c.code;
    }
}

TEST(AMDStatus, ConnectionTypesAndEmulationModesTranslate)
{
    EXPECT_EQ(toConnectionType(0), 1);
    EXPECT_EQ(toConnectionType(13), 14);
    EXPECT_EQ(toConnectionType(14), 0);
    EXPECT_EQ(toConnectionType(-1), 0);
    int libraryType = -1;
    EXPECT_TRUE(toADLConnectionType(14, libraryType));
    EXPECT_EQ(libraryType, 13);
    EXPECT_FALSE(toADLConnectionType(0, libraryType));
    EXPECT_FALSE(toADLConnectionType(15, libraryType));
    EXPECT_EQ(toADLEmulationMode(0), 0);
    EXPECT_EQ(toADLEmulationMode(2), 2);
    EXPECT_EQ(toADLEmulationMode(7), 3);
    EXPECT_EQ(toADLEmulationMode(-1), 3);
}

TEST_F(AMDEnvironmentTest, DisplayInformationDumpsTheMappedDisplays)
{
    initializeOrFail();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(environment->printDisplayInformation());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "\n\n"
                       "\tdisplayID : \n"
                       "\t\tiDisplayLogicalIndex : 5\n"
                       "\t\tiDisplayPhysicalIndex : 5\n"
                       "\t\tiDisplayLogicalAdapterIndex : 0\n"
                       "\t\tiDisplayPhysicalAdapterIndex : 0\n"
                       "\tiDisplayControllerIndex : 7 (Deprecated) \n"
                       "\tstrDisplayName : Projector\n"
                       "\tstrDisplayManufacturerName : KVL\n"
                       "\tiDisplayType : 2\n"
                       "\tiDisplayOutputType : 3\n"
                       "\tiDisplayConnector : 10\n"
                       "\tiDisplayInfoMask : 255\n"
                       "\tiDisplayInfoValue : 3\n"
                       "\n\n");

    fake.failures = {{"ADL2_Adapter_NumberOfAdapters_Get", -2}, {"ADL2_Display_DisplayInfo_Get", -21}};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(environment->printDisplayInformation());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADL_ERR_NOT_INIT\nADL_ERR_NO_XDISPLAY\n");
}

TEST(AMDStatus, TheAdapterRecordDumpsEveryField)
{
    adl::AdapterInfo adapter{};
    adapter.iSize = 1572;
    adapter.iAdapterIndex = 3;
    std::strcpy(adapter.strUDID, "PCI_VEN_1002");
    adapter.iVendorID = 1002;
    std::strcpy(adapter.strAdapterName, "AMD Radeon Pro W7600");
    std::strcpy(adapter.strDisplayName, "\\\\.\\DISPLAY1");
    adapter.iPresent = 1;
    adapter.iExist = 1;
    std::memset(adapter.strPNPString, 'P', sizeof(adapter.strPNPString));
    std::ostringstream text;
    text << adapter;
    EXPECT_EQ(text.str(), "\tiSize : 1572\n\tiAdapterIndex : 3\n\tstrUDID : PCI_VEN_1002\n\tiBusNumber : 0\n"
                          "\tiDeviceNumber : 0\n\tiFunctionNumber : 0\n\tiVendorID : 1002\n"
                          "\tstrAdapterName : AMD Radeon Pro W7600\n\tstrDisplayName : \\\\.\\DISPLAY1\n"
                          "\tiPresent : 1\n\t/!\\Only for Windows :\n\tiExist : 1\n\tstrDriverPath : \n"
                          "\tstrDriverPathExt : \n\tstrPNPString : "
                              + std::string(256, 'P') + "\n\tiOSDisplayIndex : 0\n\n\n");
}

// The holder tries this environment first when allowed to, and goes on with
// the platform's own when it fails.
TEST(AMDEnvironment, TheHolderFallsBackToThePlatformEnvironment)
{
    FakeADL fake;
    fake.present = false;
    bool platformMade = false;
    GraphicsEnvironment holder({[&fake]() -> std::unique_ptr<ConcreteGraphicsEnvironment> {
                                    return std::make_unique<AMDConcreteGraphicsEnvironment>(fake.loader());
                                },
                                [&platformMade]() -> std::unique_ptr<ConcreteGraphicsEnvironment> {
                                    platformMade = true;
                                    struct Empty : ConcreteGraphicsEnvironment
                                    {
                                        bool initialize(juce::String&) override { return true; }
                                        bool deinitialize() override { return true; }
                                        size_t getNumGraphicsCards() override { return 0; }
                                        GraphicsCard* getGraphicsCard(size_t) override { return nullptr; }
                                        bool printDisplayInformation() override { return true; }
                                    };
                                    return std::make_unique<Empty>();
                                }});
    juce::String error;
    EXPECT_TRUE(holder.initialize(error, false));
    EXPECT_TRUE(platformMade);
    EXPECT_EQ(error, "");
    EXPECT_EQ(fake.openedLibrary, "atiadlxx.dll");
    holder.deinitialize();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
