#include "ValueTestSupport.h"

#include <qix/values/AttributedString.h>
#include <qix/containers/Buffer.h>
#include <qix/values/EnumerationTypes.h>
#include <qix/values/GammaCorrection.h>
#include <qix/containers/NativeFile.h>
#include <qix/values/NetworkAddress.h>
#include <qix/runtime/StandardLibrary.h>

#include <set>
#include <string>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

namespace
{
// The classes of the Standard module in the order the module declares them.
const char* const standardClasses[] = {"State",
                                       "Accessor",
                                       "SelectionAccessor",
                                       "MemorySize",
                                       "BoundedMemorySize",
                                       "Rational",
                                       "Seed",
                                       "Color",
                                       "ColorWithAlpha",
                                       "ColorShift",
                                       "GammaCorrection",
                                       "PixelPoint",
                                       "PixelSize",
                                       "PixelRectangle",
                                       "Justification",
                                       "FrameSidesLink",
                                       "Time",
                                       "NativeFile",
                                       "NativeDirectory",
                                       "NativeDirectoryVector",
                                       "BufferComponentType",
                                       "BufferLayout",
                                       "Buffer",
                                       "ResizableBuffer",
                                       "UInt8Buffer",
                                       "Int32Buffer",
                                       "UInt32Buffer",
                                       "Float32Buffer",
                                       "Float64Buffer",
                                       "BufferWithLayout",
                                       "BufferArray",
                                       "SuccessState",
                                       "SuccessStatus",
                                       "Issue",
                                       "LeafIssue",
                                       "GroupIssue",
                                       "ActivationState",
                                       "Orientation",
                                       "SoftwareVersion",
                                       "ExecutionContext",
                                       "ToStringExecutionContext",
                                       "ToSuccessStatusExecutionContext",
                                       "Message",
                                       "MessageProcessor",
                                       "StoreMessageProcessor",
                                       "MessageSender",
                                       "DiffObjectSpaceMessage",
                                       "MirroringMessage",
                                       "ClearObjectSpaceMessage",
                                       "Transaction",
                                       "DummyTransaction",
                                       "CompositeTransaction",
                                       "MirroredTransaction",
                                       "CreateObjectMirroredTransaction",
                                       "UpdateObjectMirroredTransaction",
                                       "DestroyObjectMirroredTransaction",
                                       "History",
                                       "HostIdentifier",
                                       "NetworkAddress",
                                       "LocalIp",
                                       "LocalNetworkAddress",
                                       "Service",
                                       "Program",
                                       "DynamicVariable",
                                       "DynamicVariableVector",
                                       "NetworkMachine",
                                       "Property",
                                       "MemoryBlockDescription",
                                       "AttributedString",
                                       "Preset",
                                       "DefaultPreset",
                                       "ObjectPresets",
                                       "PresetSelector",
                                       "MirrorablePresetSelector"};

qix::Library* standardModule()
{
    return qix::TopLevelLibrary::getInstance().findLibraryByPath("Qix/Standard");
}

// The static accessors of the classes this module adds for buffers, networks and texts.
std::vector<qix::Class*> staticAccessorClasses()
{
    return {qix::NativeDirectoryVector::getStaticClass(), qix::BufferComponentType::getStaticClass(),
            qix::BufferLayout::getStaticClass(),          qix::Buffer::getStaticClass(),
            qix::ResizableBuffer::getStaticClass(),       qix::UInt8Buffer::getStaticClass(),
            qix::Int32Buffer::getStaticClass(),           qix::UInt32Buffer::getStaticClass(),
            qix::Float32Buffer::getStaticClass(),         qix::Float64Buffer::getStaticClass(),
            qix::BufferWithLayout::getStaticClass(),      qix::BufferArray::getStaticClass(),
            qix::Orientation::getStaticClass(),           qix::HostIdentifier::getStaticClass(),
            qix::NetworkAddress::getStaticClass(),        qix::LocalIp::getStaticClass(),
            qix::LocalNetworkAddress::getStaticClass(),   qix::NetworkMachine::getStaticClass(),
            qix::AttributedString::getStaticClass(),      qix::Rational::getStaticClass(),
            qix::GammaCorrection::getStaticClass()};
}

using StandardLibrary = ValueTypes;
} // namespace

TEST_F(StandardLibrary, DeclaresItsClassesInTableOrder)
{
    qix::Library* standard = standardModule();
    ASSERT_NE(standard, nullptr);
    const auto& classes = standard->getClasses();
    size_t row = 0;
    for (qix::Class* c : classes)
    {
        const juce::String name = c->getName();
        while (row < std::size(standardClasses) && name != standardClasses[row])
        {
            ADD_FAILURE() << "missing row " << standardClasses[row];
            ++row;
        }
        ASSERT_LT(row, std::size(standardClasses)) << name << " is out of order or not a Standard class";
        EXPECT_EQ(qix::findClass(name), c) << name;
        ++row;
    }
    for (; row < std::size(standardClasses); ++row)
        ADD_FAILURE() << "missing row " << standardClasses[row];
}

TEST_F(StandardLibrary, TheAggregateHoldsTheFiveCoreModulesInOrder)
{
    qix::Library* aggregate = qix::TopLevelLibrary::getInstance().findSubLibrary("Qix");
    ASSERT_NE(aggregate, nullptr);
    const char* const modules[] = {"Core", "Atomic", "Pointer", "Container", "Standard"};
    ASSERT_EQ(aggregate->getNumSubLibraries(), static_cast<int>(std::size(modules)));
    for (int i = 0; i < aggregate->getNumSubLibraries(); ++i)
        EXPECT_EQ(aggregate->getSubLibrary(i)->getName(), modules[i]);
    EXPECT_TRUE(aggregate->getClasses().empty());
    for (const char* name : {"Object", "Boolean", "ObjectOwnedPointer", "ObjectOwnedVector", "Rational"})
        EXPECT_NE(qix::findClass(name), nullptr) << name;
}

TEST(StandardLibraryLifetime, NoStandardClassResolvesAfterShutdown)
{
    qix::initializeCoreLibraries();
    for (qix::Class* c : staticAccessorClasses())
        EXPECT_NE(c, nullptr);
    qix::TopLevelLibrary::getInstance().releasePrototypes();
    qix::shutdownCoreLibraries();

    for (qix::Class* c : staticAccessorClasses())
        EXPECT_EQ(c, nullptr);
    for (const char* name : standardClasses)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    qix::ClassRegistry::deleteInstance();
}

TEST_F(StandardLibrary, AbstractRowsHaveNoInstances)
{
    for (const char* name : {"Buffer", "ResizableBuffer", "Issue", "Transaction"})
    {
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isAbstract()) << name;
        EXPECT_EQ(c->createObject(), nullptr) << name;
    }
    auto array = make<qix::BufferArray>("BufferArray");
    ASSERT_TRUE(array);
    EXPECT_TRUE(array->isEmpty());
    EXPECT_EQ(array->getElementClass(), qix::BufferWithLayout::getStaticClass());
}

TEST_F(StandardLibrary, GammaCorrectionHasItsDeclaredDefaults)
{
    auto gamma = make<qix::GammaCorrection>("GammaCorrection");
    ASSERT_TRUE(gamma);
    EXPECT_EQ(gamma->red.getValue(), 2.2);
    EXPECT_EQ(gamma->green.getValue(), 2.2);
    EXPECT_EQ(gamma->blue.getValue(), 2.2);
    EXPECT_TRUE(gamma->uniform.getValue());

    const qix::Class* c = gamma->getClass();
    const char* const names[] = {"red", "green", "blue", "uniform"};
    const char* const defaults[] = {"2.2", "2.2", "2.2", "True"};
    ASSERT_EQ(c->getNumVariables(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const qix::VariableSignature* d = c->getVariableDeclaration(i);
        EXPECT_EQ(d->name, names[i]);
        ASSERT_NE(d->attributes.get("default"), nullptr) << names[i];
        EXPECT_EQ(d->attributes.get("default")->toString(), defaults[i]) << names[i];
    }
    EXPECT_EQ(save(*gamma, qix::ExportSkipDefaults), save(qix::GammaCorrection(), qix::ExportSkipDefaults));
}

TEST_F(StandardLibrary, TemplateBasedRowsFindTheirElementClasses)
{
    auto directories = make<qix::NativeDirectoryVector>("NativeDirectoryVector");
    ASSERT_TRUE(directories);
    EXPECT_EQ(directories->getClassName(), "NativeDirectoryVector");
    EXPECT_EQ(directories->getClass()->getBaseClassIfKnown(), qix::findClass("OwnedVector(NativeDirectory)"));
    EXPECT_EQ(directories->getElementClass(), qix::NativeDirectory::getStaticClass());
    EXPECT_TRUE(load(*directories, "{=> \"/tmp\", => \"/usr\"}"));
    ASSERT_EQ(directories->size(), 2);
    EXPECT_EQ(directories->getElement(1)->getValue().getFullPathName(), "/usr");
    EXPECT_EQ(directories->getElement(1)->getClass(), qix::NativeDirectory::getStaticClass());

    const qix::Class* withLayout = qix::findClass("BufferWithLayout");
    ASSERT_NE(withLayout, nullptr);
    EXPECT_EQ(withLayout->getVariableDeclaration(0)->declaredClass, qix::findClass("SharedPointer(Buffer)"));
    EXPECT_EQ(withLayout->getVariableDeclaration(1)->declaredClass, qix::BufferLayout::getStaticClass());
    EXPECT_EQ(qix::findClass("BufferArray")->getBaseClassIfKnown(), qix::findClass("OwnedVector(BufferWithLayout)"));
}

TEST_F(StandardLibrary, OrientationElements)
{
    auto orientation = make<qix::Orientation>("Orientation");
    ASSERT_TRUE(orientation);
    EXPECT_EQ(orientation->toString(), "vertical");
    EXPECT_TRUE(load(*orientation, "\"horizontal\""));
    EXPECT_EQ(orientation->getValue(), qix::Orientation::horizontal);
}

TEST_F(StandardLibrary, NetworkMachinesListTheirVariablesWithReadOnlyStatus)
{
    const qix::Class* c = qix::findClass("NetworkMachine");
    ASSERT_NE(c, nullptr);
    const std::pair<const char*, bool> variables[] = {
        {"address", false},     {"activation", false},      {"programName", true}, {"programSoftwareVersion", true},
        {"machineLabel", true}, {"connectionStatus", true}, {"connected", true}};
    ASSERT_EQ(c->getNumVariables(), static_cast<int>(std::size(variables)));
    for (int i = 0; i < c->getNumVariables(); ++i)
    {
        EXPECT_EQ(c->getVariableDeclaration(i)->name, variables[i].first);
        EXPECT_EQ(c->getVariableDeclaration(i)->readOnly, variables[i].second) << variables[i].first;
    }

    auto machine = make<qix::NetworkMachine>("NetworkMachine");
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->activation.getValue(), qix::ActivationState::active);
    EXPECT_EQ(machine->programSoftwareVersion.toString(), "0.0.0");
    EXPECT_EQ(machine->programSoftwareVersion.revisionString.getValue(), "");
    EXPECT_EQ(machine->programName.getValue(), "");
    EXPECT_EQ(machine->address.host.getValue(), "");
    EXPECT_EQ(machine->address.port.getValue(), 1);
    EXPECT_EQ(machine->getVariableByName("connectionStatus"), &machine->connectionStatus);
}

TEST_F(StandardLibrary, NetworkAddressesAndPorts)
{
    auto address = make<qix::NetworkAddress>("NetworkAddress");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->host.getValue(), "");
    EXPECT_EQ(address->port.getValue(), 1);
    EXPECT_EQ(address->host.getClass(), qix::HostIdentifier::getStaticClass());
    EXPECT_EQ(qix::findClass("HostIdentifier")->getBaseClassIfKnown(), qix::StringObject::getStaticClass());
    for (const char* name : {"NetworkAddress", "LocalNetworkAddress"})
    {
        const qix::VariableSignature* port = qix::findClass(name)->getVariableDeclaration(1);
        EXPECT_EQ(port->attributes.getInteger("maximum", 0), 65535) << name;
    }
    EXPECT_TRUE(load(*address, "{host = \"192.0.2.7\", port = 5186}"));
    EXPECT_EQ(address->host.getValue(), "192.0.2.7");
    EXPECT_EQ(address->port.getValue(), 5186);

    auto local = make<qix::LocalNetworkAddress>("LocalNetworkAddress");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->localIp.getValue(), "");
    EXPECT_EQ(local->localPort.getValue(), 1);
    struct Case
    {
        const char* ip;
        int port;
        const char* text;
    };
    const Case cases[] = {{"0.0.0.0", 80, "Any:80"}, {"127.0.0.1", 5186, "127.0.0.1:5186"}, {"", 1, ":1"}};
    for (const auto& c : cases)
    {
        local->localIp.setValue(c.ip);
        local->localPort.setValue(c.port);
        EXPECT_EQ(local->toString(), c.text);
    }
}

TEST_F(StandardLibrary, LocalIpsOfferAnyFirstAndTheMachinesAddresses)
{
    auto ip = make<qix::LocalIp>("LocalIp");
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->getValue(), "");
    juce::StringArray choices;
    ip->getChoices(choices);
    ASSERT_FALSE(choices.isEmpty());
    EXPECT_EQ(choices[0], "0.0.0.0");
    EXPECT_TRUE(choices.contains("127.0.0.1"));
    EXPECT_EQ(ip->getChoiceLabel("0.0.0.0"), "(Any)");
    EXPECT_EQ(ip->getChoiceLabel("127.0.0.1"), "(Local Host)");
    for (const auto& choice : choices)
    {
        if (choice != "0.0.0.0" && choice != "127.0.0.1")
        {
            EXPECT_EQ(ip->getChoiceLabel(choice), "") << choice;
        }
    }
    EXPECT_EQ(ip->getChoiceLabel("192.0.2.1"), "");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
