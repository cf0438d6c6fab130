#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Network/KavelNetwork.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/values/Real.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::KavelNetwork;
using kavel::KavelNetworkMachine;

class NetworkDescription : public sdktest::SdkTest
{
protected:
    template <class T>
    static qix::Ref<T> make(const char* className)
    {
        return qix::Ref<T>(dynamic_cast<T*>(qix::findClass(className)->createObject()));
    }

    // A machine at host:port with the activation and one real-valued variable.
    static KavelNetworkMachine* machine(const char* host, int port, int activation, const char* variable, double value)
    {
        auto* m = dynamic_cast<KavelNetworkMachine*>(qix::findClass("KavelNetworkMachine")->createObject());
        m->address.host.setValue(host);
        m->address.port.setValue(port);
        m->activation.setValue(activation);
        auto* v = dynamic_cast<qix::DynamicVariable*>(qix::findClass("DynamicVariable(Real)")->createObject());
        v->friendlyName.setValue(variable);
        dynamic_cast<qix::Real*>(v->getValue())->setValue(value);
        m->variables.append(v, true);
        return m;
    }
};

TEST_F(NetworkDescription, TheRegistryDeclaresTheMachineThenTheNetwork)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Network");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Network");
    const std::pair<const char*, const char*> rows[] = {{"KavelNetworkMachine", "NetworkMachine"},
                                                        {"KavelNetwork", "Object"}};
    ASSERT_EQ(library->getClasses().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        qix::Class* c = qix::findClass(rows[i].first);
        ASSERT_NE(c, nullptr) << rows[i].first;
        EXPECT_EQ(library->getClasses()[i], c);
        EXPECT_EQ(c->getBaseClassIfKnown()->getName(), rows[i].second);
        EXPECT_FALSE(c->isAbstract());
    }

    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    for (const auto& row : rows)
        EXPECT_EQ(qix::findClass(row.first), nullptr) << row.first;
    EXPECT_EQ(KavelNetwork::getStaticClass(), nullptr);
    EXPECT_EQ(KavelNetworkMachine::getStaticClass(), nullptr);
}

TEST_F(NetworkDescription, AMachineHasTheMembersOfANetworkMachineThenItsVariables)
{
    const std::pair<const char*, bool> members[] = {
        {"address", false},     {"activation", false},      {"programName", true}, {"programSoftwareVersion", true},
        {"machineLabel", true}, {"connectionStatus", true}, {"connected", true},   {"variables", false}};
    const qix::Class* c = qix::findClass("KavelNetworkMachine");
    ASSERT_EQ(c->getNumVariables(), static_cast<int>(std::size(members)));
    for (int i = 0; i < c->getNumVariables(); ++i)
    {
        EXPECT_EQ(c->getVariableDeclaration(i)->name, members[i].first);
        EXPECT_EQ(c->getVariableDeclaration(i)->readOnly, members[i].second) << members[i].first;
    }
    const qix::Class* network = qix::findClass("KavelNetwork");
    ASSERT_EQ(network->getNumVariables(), 2);
    EXPECT_EQ(network->getVariableDeclaration(0)->name, "renderingStations");
    EXPECT_EQ(network->getVariableDeclaration(1)->name, "clients");
    EXPECT_EQ(network->getVariableDeclaration(0)->declaredClass->getName(), "OwnedVector(KavelNetworkMachine)");
}

TEST_F(NetworkDescription, ANewMachineIsActiveOnPortOneAndNotConnected)
{
    auto m = make<KavelNetworkMachine>("KavelNetworkMachine");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->activation.getValue(), qix::ActivationState::active);
    EXPECT_EQ(m->address.port.getValue(), 1);
    EXPECT_EQ(m->address.host.getValue(), "");
    EXPECT_FALSE(m->connected.getValue());
    EXPECT_EQ(m->variables.size(), 0);
    EXPECT_EQ(m->programSoftwareVersion.toString(), "0.0.0");

    auto network = make<KavelNetwork>("KavelNetwork");
    ASSERT_TRUE(network);
    EXPECT_EQ(network->renderingStations.size(), 0);
    EXPECT_EQ(network->clients.size(), 0);
}

TEST_F(NetworkDescription, ThePortIsDeclaredWithTheMaximum65535)
{
    const qix::Class* address = qix::findClass("KavelNetworkMachine")->getVariableDeclaration(0)->declaredClass;
    ASSERT_NE(address, nullptr);
    const qix::VariableSignature* port = address->findVariableDeclaration("port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->attributes.getInteger("maximum", 0), 65535);
}

TEST_F(NetworkDescription, TwoStationsAndAClientSaveAndLoadBackInOrder)
{
    auto network = make<KavelNetwork>("KavelNetwork");
    network->renderingStations.append(machine("10.0.0.2", 5186, qix::ActivationState::active, "gain", 0.5), true);
    network->renderingStations.append(machine("10.0.0.3", 7000, qix::ActivationState::inactive, "delay", 2.0), true);
    network->clients.append(machine("192.0.2.7", 65535, qix::ActivationState::activationRequested, "mix", 0.25), true);

    const juce::File file = home.directory.getChildFile("network.state");
    qix::ExecutionContext context;
    ASSERT_TRUE(network->saveToFile(context, file));

    auto loaded = make<KavelNetwork>("KavelNetwork");
    ASSERT_TRUE(loaded->loadFromFile(context, file));
    ASSERT_EQ(loaded->renderingStations.size(), 2);
    ASSERT_EQ(loaded->clients.size(), 1);

    struct Expected
    {
        KavelNetworkMachine* machine;
        const char* host;
        int port;
        int activation;
        const char* variable;
        double value;
    };
    const Expected expected[] = {
        {loaded->renderingStations[0], "10.0.0.2", 5186, qix::ActivationState::active, "gain", 0.5},
        {loaded->renderingStations[1], "10.0.0.3", 7000, qix::ActivationState::inactive, "delay", 2.0},
        {loaded->clients[0], "192.0.2.7", 65535, qix::ActivationState::activationRequested, "mix", 0.25}};
    for (const auto& e : expected)
    {
        EXPECT_EQ(e.machine->getClass(), KavelNetworkMachine::getStaticClass());
        EXPECT_EQ(e.machine->address.host.getValue(), e.host);
        EXPECT_EQ(e.machine->address.port.getValue(), e.port);
        EXPECT_EQ(e.machine->activation.getValue(), e.activation) << e.host;
        ASSERT_EQ(e.machine->variables.size(), 1) << e.host;
        qix::DynamicVariable* variable = e.machine->variables[0];
        EXPECT_EQ(variable->getFriendlyName(), e.variable);
        auto* value = dynamic_cast<qix::Real*>(variable->getValue());
        ASSERT_NE(value, nullptr) << e.host;
        EXPECT_EQ(value->getValue(), e.value);
    }
    EXPECT_EQ(qix::exportObjectToState(*loaded, 0)->toText(), qix::exportObjectToState(*network, 0)->toText());
}

// The address's text form belongs to the object library's network address,
// which does not give one yet.
TEST_F(NetworkDescription, AnAddressReadsAsHostColonPort)
{
    auto m = make<KavelNetworkMachine>("KavelNetworkMachine");
    m->address.host.setValue("10.0.0.2");
    m->address.port.setValue(7000);
    EXPECT_EQ(m->address.toString(), "10.0.0.2:7000");
    m->address.host.setValue("");
    EXPECT_EQ(m->address.toString(), ":7000");
}
} // namespace

TEST_F(NetworkDescription, EveryClassMatchesItsDeclaration)
{
    const qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Network");
    ASSERT_NE(library, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
