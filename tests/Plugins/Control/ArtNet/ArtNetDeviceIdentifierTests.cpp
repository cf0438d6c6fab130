#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Control/ControlPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Control/ArtNet/ArtNetDeviceIdentifier.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::ArtNetDeviceIdentifier;
using ArtNetRegistry = controltest::ControlPluginTest;
using ArtNetIdentifier = controltest::ControlPluginTest;

const sdktest::CatalogueRow artNetRows[] = {{"ArtNetDeviceIdentifier", "DeviceIdentifier"}};

TEST_F(ArtNetRegistry, DeclaresTheIdentifierWithItsMembersAndUndeclaresIt)
{
    qix::Library* library = moduleLibrary("ArtNet");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "ArtNet");
    EXPECT_EQ(library->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*library, artNetRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    const sdktest::MemberRow members[] = {
        {"receive", "Boolean"}, {"localInput", "LocalNetworkAddress"}, {"reuseLocalPort", "Boolean"},
        {"send", "Boolean"},    {"remoteOutput", "NetworkAddress"},    {"broadcast", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("ArtNetDeviceIdentifier"), members,
                              qix::findClass("DeviceIdentifier")->getNumVariables());

    const qix::Ref<ArtNetDeviceIdentifier> made = make<ArtNetDeviceIdentifier>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getFactoryName(), "");
    EXPECT_TRUE(made->receive.getValue());
    EXPECT_FALSE(made->reuseLocalPort.getValue());
    EXPECT_TRUE(made->send.getValue());
    EXPECT_TRUE(made->broadcast.getValue());

    const juce::StringArray order = sdktest::recordDeinitialisation([] { removeControl(); });
    sdktest::expectDeinitialisedInReverse(order, artNetRows);
    EXPECT_EQ(qix::findClass("ArtNetDeviceIdentifier"), nullptr);
}

TEST_F(ArtNetIdentifier, TextShowsTheSidesThatAreOn)
{
    struct Case
    {
        const char* what;
        bool receive;
        bool send;
        const char* remoteHost;
        bool broadcast;
        const char* text;
    };
    const Case cases[] = {
        {"both ways", true, true, "10.0.0.2", false, "127.0.0.1:6454<->10.0.0.2:6455"},
        {"both ways to every host", true, true, "255.255.255.255", true, "127.0.0.1:6454<->*:6455"},
        {"every host, broadcast off", true, true, "255.255.255.255", false, "127.0.0.1:6454<->*:6455"},
        {"receive only", true, false, "10.0.0.2", true, "127.0.0.1:6454"},
        {"send only", false, true, "10.0.0.2", true, "10.0.0.2:6455"},
        {"send only to every host", false, true, "255.255.255.255", false, "*:6455"},
        {"neither", false, false, "10.0.0.2", true, "No sender/receiver"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<ArtNetDeviceIdentifier> id = make<ArtNetDeviceIdentifier>();
        ASSERT_TRUE(id);
        id->localInput.localIp.setValue("127.0.0.1");
        id->localInput.localPort.setValue(6454);
        id->remoteOutput.host.setValue(c.remoteHost);
        id->remoteOutput.port.setValue(6455);
        id->receive.setValue(c.receive);
        id->send.setValue(c.send);
        id->broadcast.setValue(c.broadcast);
        EXPECT_EQ(id->toString(), c.text);

        EXPECT_EQ(id->localInput.isEditable(), c.receive);
        EXPECT_EQ(id->reuseLocalPort.isEditable(), c.receive);
        EXPECT_EQ(id->remoteOutput.isEditable(), c.send);
        EXPECT_EQ(id->broadcast.isEditable(), c.send);
        EXPECT_TRUE(id->receive.isEditable());
        EXPECT_TRUE(id->send.isEditable());
    }

    const qix::Ref<ArtNetDeviceIdentifier> any = make<ArtNetDeviceIdentifier>();
    any->localInput.localIp.setValue("0.0.0.0");
    any->localInput.localPort.setValue(6454);
    any->send.setValue(false);
    EXPECT_EQ(any->toString(), "Any:6454");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
