#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Control/PJLink/PJLinkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::PJLink;
using pjlinktest::Script;
using PJLinkRegistry = pjlinktest::PJLinkPluginTest;
using PJLinkExchange = pjlinktest::PJLinkPluginTest;

constexpr int64_t success = qix::SuccessState::success;
constexpr int64_t error = qix::SuccessState::error;

const sdktest::CatalogueRow pjlinkRows[] = {{"PJLink", "ControlTool"}};

TEST_F(PJLinkRegistry, DeclaresTheToolWithItsMembersAndDescription)
{
    qix::Library* library = moduleLibrary("PJLink");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "PJLink");
    EXPECT_EQ(library->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*library, pjlinkRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    qix::Class* c = qix::findClass("PJLink");
    EXPECT_EQ(c->getDescription("us-en"), "Control PJLink.");
    EXPECT_EQ(c->getDescription("fr-fr"), "");
    const sdktest::MemberRow members[] = {
        {"target", "String"},   {"port", "PositiveInteger"}, {"timeOutMs", "PositiveInteger"},
        {"shutter", "Boolean"}, {"on", "Trigger"},           {"off", "Trigger"}};
    sdktest::expectMemberRows(c, members, qix::findClass("Tool")->getNumVariables());

    const qix::Ref<PJLink> tool = make<PJLink>();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->target.getValue(), "");
    EXPECT_EQ(tool->port.getValue(), 4352u);
    EXPECT_EQ(tool->timeOutMs.getValue(), 2000u);
    EXPECT_FALSE(tool->shutter.getValue());
    EXPECT_TRUE(tool->isTransactionUnit());
    EXPECT_FALSE(tool->isExchanging());
    qix::SuccessStatus status;
    EXPECT_TRUE(tool->checkValidity(status));
    EXPECT_EQ(status.getState(), success);
    EXPECT_EQ(status.message.getValue(), "");

    const juce::StringArray order = sdktest::recordDeinitialisation([] { removeControl(); });
    sdktest::expectDeinitialisedInReverse(order, pjlinkRows);
    EXPECT_EQ(qix::findClass("PJLink"), nullptr);
}

TEST_F(PJLinkExchange, EachScriptEndsWithItsOutcome)
{
    const std::string longLine(135, 'x');
    struct Case
    {
        const char* what;
        Script script;
        int64_t state;
        std::string message;
        std::string command; // what the projector receives on each connection
    };
    const Case cases[] = {
        {"accepted", {{"PJLINK 0\r"}, "%1AVMT=OK\r"}, success, "%1AVMT=OK", "%1AVMT 30\r"},
        {"authentication on",
         {{"PJLINK 1 498e4a67\r"}, "%1AVMT=OK\r"},
         error,
         "PJLink unexpected prompt, check authentication mode: PJLINK 1 498e4a67",
         ""},
        {"a control byte in the greeting",
         {{std::string("PJLINK\x01 0\r")}, "%1AVMT=OK\r"},
         error,
         "PJLink unexpected prompt, check authentication mode: PJLINK\\x01 0",
         ""},
        {"a refusal",
         {{"PJLINK 0\r"}, "%1AVMT=ERR3\r"},
         error,
         "PJLink unhexpected response: %1AVMT=ERR3",
         "%1AVMT 30\r"},
        {"a greeting in three pieces", {{"PJL", "INK ", "0\r"}, "%1AVMT=OK\r"}, success, "%1AVMT=OK", "%1AVMT 30\r"},
        {"135 characters and CR",
         {{longLine + "\r"}, "%1AVMT=OK\r"},
         error,
         "PJLink unexpected prompt, check authentication mode: " + longLine,
         ""},
        {"136 bytes without CR", {{longLine + "y"}, ""}, error, "PJLink nonBlockingReadString error", ""},
        {"a close before CR", {{"PJLINK 0"}, "", true}, error, "PJLink nonBlockingReadString error", ""},
        {"a silent projector", {{}, ""}, error, "PJLink nonBlockingReadString error", ""},
        {"no answer", {{"PJLINK 0\r"}, ""}, error, "PJLink nonBlockingReadString error", "%1AVMT 30\r"},
        {"an answer cut before CR",
         {{"PJLINK 0\r"}, "%1AVMT=OK"},
         error,
         "PJLink nonBlockingReadString error",
         "%1AVMT 30\r"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        projector.clear();
        projector.setScript(c.script);
        const qix::Ref<PJLink> tool = makeTool(projector.port);
        ASSERT_TRUE(tool);
        ASSERT_TRUE(tool->activate());
        // One exchange at once and one for the wake-up before the start.
        ASSERT_TRUE(exchangesReach(*tool, 2));
        tool->deactivate(true, true);
        EXPECT_FALSE(tool->isExchanging());
        EXPECT_EQ(tool->getExchangeCount(), 2);
        EXPECT_EQ(projector.received(), std::vector<std::string>(2, c.command));

        qix::SuccessStatus status;
        EXPECT_EQ(tool->checkValidity(status), c.state == success);
        EXPECT_EQ(status.getState(), c.state);
        EXPECT_EQ(status.message.getValue(), juce::String(c.message));
    }
}

TEST_F(PJLinkExchange, AClosedPortFailsToConnect)
{
    const int port = pjlinktest::closedTcpPort();
    const qix::Ref<PJLink> tool = makeTool(port);
    ASSERT_TRUE(tool->activate());
    ASSERT_TRUE(exchangesReach(*tool, 2));
    tool->deactivate(true, true);
    qix::SuccessStatus status;
    EXPECT_FALSE(tool->checkValidity(status));
    EXPECT_EQ(status.getState(), error);
    EXPECT_EQ(status.message.getValue(), "PJLink connect(127.0.0.1, " + juce::String(port) + ", 200) error");
}

TEST_F(PJLinkExchange, ANewToolConnectsNowhere)
{
    projector.setScript({{"PJLINK 0\r"}, "%1AVMT=OK\r"});
    const qix::Ref<PJLink> tool = make<PJLink>();
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->activate());
    ASSERT_TRUE(exchangesReach(*tool, 2));
    tool->deactivate(true, true);
    qix::SuccessStatus status;
    EXPECT_FALSE(tool->checkValidity(status));
    EXPECT_EQ(status.message.getValue(), "PJLink connect(, 4352, 2000) error");
    EXPECT_EQ(projector.connectionCount(), 0);
}

TEST_F(PJLinkExchange, TriggersSetTheShutterAndSendAgain)
{
    projector.setScript({{"PJLINK 0\r"}, "%1AVMT=OK\r"});
    const qix::Ref<PJLink> tool = makeTool(projector.port);
    ASSERT_TRUE(tool->activate());
    ASSERT_TRUE(exchangesReach(*tool, 2));

    tool->on.trigger();
    EXPECT_TRUE(tool->shutter.getValue());
    ASSERT_TRUE(exchangesReach(*tool, 3));
    tool->on.trigger();
    ASSERT_TRUE(exchangesReach(*tool, 4));
    tool->off.trigger();
    EXPECT_FALSE(tool->shutter.getValue());
    ASSERT_TRUE(exchangesReach(*tool, 5));
    tool->deactivate(true, true);
    const std::vector<std::string> sent = {"%1AVMT 30\r", "%1AVMT 30\r", "%1AVMT 31\r", "%1AVMT 31\r", "%1AVMT 30\r"};
    EXPECT_EQ(projector.received(), sent);
    EXPECT_EQ(tool->getExchangeCount(), 5);
}

TEST_F(PJLinkExchange, ASuccessAfterAFailurePassesTheCheckAgain)
{
    projector.setScript({{"PJLINK 0\r"}, "%1AVMT=ERR2\r"});
    const qix::Ref<PJLink> tool = makeTool(projector.port);
    ASSERT_TRUE(tool->activate());
    ASSERT_TRUE(exchangesReach(*tool, 2));
    qix::SuccessStatus status;
    EXPECT_FALSE(tool->checkValidity(status));
    EXPECT_EQ(status.message.getValue(), "PJLink unhexpected response: %1AVMT=ERR2");

    projector.setScript({{"PJLINK 0\r"}, "%1AVMT=OK\r"});
    tool->shutter.setValue(true);
    ASSERT_TRUE(exchangesReach(*tool, 3));
    EXPECT_TRUE(tool->checkValidity(status));
    EXPECT_EQ(status.getState(), success);
    EXPECT_EQ(status.message.getValue(), "%1AVMT=OK");
    tool->deactivate(true, true);
    EXPECT_EQ(projector.received().back(), "%1AVMT 31\r");
}

TEST_F(PJLinkExchange, ChangesWhileInactiveServeTheNextActivation)
{
    projector.setScript({{"PJLINK 0\r"}, "%1AVMT=OK\r"});
    const qix::Ref<PJLink> tool = makeTool(pjlinktest::closedTcpPort());
    ASSERT_TRUE(tool->activate());
    ASSERT_TRUE(exchangesReach(*tool, 2));
    tool->deactivate(true, true);
    EXPECT_EQ(projector.connectionCount(), 0);

    tool->port.setValue(static_cast<uint64_t>(projector.port));
    tool->on.trigger();
    EXPECT_EQ(tool->getExchangeCount(), 2) << "nothing runs while inactive";
    ASSERT_TRUE(tool->activate());
    ASSERT_TRUE(exchangesReach(*tool, 4));
    tool->deactivate(true, true);
    EXPECT_EQ(projector.received(), std::vector<std::string>(2, "%1AVMT 31\r"));
    qix::SuccessStatus status;
    EXPECT_TRUE(tool->checkValidity(status));
}

TEST_F(PJLinkExchange, DeactivatingDuringAnExchangeEndsTheThread)
{
    // Silent, with waits far longer than the test.
    projector.setScript({{}, ""});
    const qix::Ref<PJLink> tool = makeTool(projector.port);
    tool->timeOutMs.setValue(60000);
    ASSERT_TRUE(tool->activate());
    ASSERT_TRUE(servicetest::eventually([&] { return projector.connectionCount() >= 1; }));
    tool->deactivate(true, true);
    EXPECT_FALSE(tool->isExchanging());
    EXPECT_EQ(tool->getExchangeCount(), 0) << "a cut exchange leaves no outcome";
    qix::SuccessStatus status;
    EXPECT_TRUE(tool->checkValidity(status));
}

TEST_F(PJLinkExchange, SettingsChangeWhileExchangesRun)
{
    projector.setScript({{"PJLINK 0\r"}, "%1AVMT=OK\r"});
    const qix::Ref<PJLink> tool = makeTool(projector.port);
    const int closedPort = pjlinktest::closedTcpPort();
    ASSERT_TRUE(tool->activate());
    for (int i = 0; i < 40; ++i)
    {
        tool->shutter.setValue(i % 2 == 0);
        tool->timeOutMs.setValue(static_cast<uint64_t>(200 + i));
        tool->port.setValue(static_cast<uint64_t>(i % 3 == 0 ? closedPort : projector.port));
        tool->target.setValue(i % 4 == 0 ? "" : "127.0.0.1");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        qix::SuccessStatus status;
        tool->checkValidity(status);
    }
    tool->shutter.setValue(true);
    tool->target.setValue("127.0.0.1");
    tool->port.setValue(static_cast<uint64_t>(projector.port));
    tool->deactivate(true, true);
    EXPECT_FALSE(tool->isExchanging());
    // The last settings are those of the next activation.
    const int before = tool->getExchangeCount();
    projector.clear();
    ASSERT_TRUE(tool->activate());
    ASSERT_TRUE(exchangesReach(*tool, before + 2));
    tool->deactivate(true, true);
    EXPECT_EQ(projector.received(), std::vector<std::string>(2, "%1AVMT 31\r"));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
