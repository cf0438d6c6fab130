#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Control/ControlPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Control/Dmx/DmxControlDevice.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using DmxRegistry = controltest::ControlPluginTest;

const sdktest::CatalogueRow dmxRows[] = {{"DmxControlDevice", "ControlDevice", true}};

TEST_F(DmxRegistry, DeclaresTheAbstractDeviceAndUndeclaresIt)
{
    qix::Library* library = moduleLibrary("Dmx");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Dmx");
    EXPECT_EQ(library->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*library, dmxRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    const sdktest::ClassAttributeRow attributes[] = {
        {"DmxControlDevice", "controllerIdentifier", "DmxControllerIdentifier"}};
    sdktest::expectClassAttributes(attributes);
    EXPECT_EQ(qix::findClass("DmxControlDevice")->getNumVariables(),
              qix::findClass("ControlDevice")->getNumVariables());
    EXPECT_EQ(kavel::DmxControlDevice::getStaticClass(), qix::findClass("DmxControlDevice"));

    const juce::StringArray order = sdktest::recordDeinitialisation([] { removeControl(); });
    sdktest::expectDeinitialisedInReverse(order, dmxRows);
    EXPECT_EQ(qix::findClass("DmxControlDevice"), nullptr);
    EXPECT_EQ(kavel::DmxControlDevice::getStaticClass(), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
