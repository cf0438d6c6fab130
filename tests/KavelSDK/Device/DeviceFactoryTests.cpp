#include "KavelSDK/Device/DeviceTestSupport.h"

#include <KavelSDK/Device/AudioDeviceInformation.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using DeviceFactories = devicetest::DeviceTest;

int countFactoriesOfClass(const char* className)
{
    const kavel::DeviceFactories& factories = kavel::DeviceFactories::getInstance();
    int count = 0;
    for (int i = 0; i < factories.getSize(); ++i)
        if (factories.get(i)->getClassName() == className)
            ++count;
    return count;
}

TEST_F(DeviceFactories, EveryConcreteFactoryClassGetsExactlyOneInstance)
{
    const struct
    {
        const char* className;
        int instances;
    } cases[] = {
        {"DescribedTestDeviceFactory", 1}, {"KeyboardTestDeviceFactory", 1},   {"AbstractClassDeviceFactory", 1},
        {"UnknownClassDeviceFactory", 1},  {"ConfiguredTestDeviceFactory", 1}, {"TestDevicesMaker", 1},
        {"AbstractTestDeviceFactory", 0},  {"SingleDeviceFactory", 0},         {"DeviceFactory", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(countFactoriesOfClass(c.className), c.instances) << c.className;
    EXPECT_EQ(kavel::DeviceFactories::getInstance().getSize(), 6) << "the SDK itself declares no concrete factory yet";
    EXPECT_EQ(kavel::DeviceFactories::getInstance().get(6), nullptr);
}

TEST_F(DeviceFactories, NamesAreTheClassNameCutAtTheFirstDeviceFactory)
{
    const struct
    {
        const char* className;
        const char* name;
    } cases[] = {{"DescribedTestDeviceFactory", "Described Test"},
                 {"NullVideoOutputDeviceFactory", "Null Video Output"},
                 {"NullControlDeviceFactory", "Null Control"},
                 {"MidiDeviceFactoryDeviceFactory", "Midi"},
                 {"DeviceFactory", ""},
                 {"TestDevicesMaker", ""},
                 {"AudioFactory", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(kavel::DeviceFactory::makeFactoryName(c.className), c.name) << c.className;

    const kavel::DeviceFactories& factories = kavel::DeviceFactories::getInstance();
    ASSERT_NE(factories.findByName("Described Test"), nullptr);
    EXPECT_EQ(factories.findByName("Described Test")->getClassName(), "DescribedTestDeviceFactory");
    EXPECT_EQ(factories.findByName("Keyboard Test")->getClassName(), "KeyboardTestDeviceFactory");
    EXPECT_EQ(factories.findByName("described test"), nullptr) << "names compare with their letter case";
    EXPECT_EQ(factories.findByName("Described"), nullptr) << "and whole";
    EXPECT_EQ(factories.findByName("Described Test "), nullptr);
    EXPECT_EQ(factories.findByName("Null Audio"), nullptr);
}

TEST_F(DeviceFactories, ASingleDeviceFactoryMakesItsDeviceInItsSpaceFromATextIdentifierOnly)
{
    kavel::DeviceFactory* factory = kavel::DeviceFactories::getInstance().findByName("Described Test");
    ASSERT_NE(factory, nullptr);
    devicetest::CountingDeviceSpace space;
    factory->setObjectSpace(&space);

    const kavel::StringDeviceIdentifier id("Described Test", "Any value at all");
    const qix::Ref<kavel::Device> device = factory->createDevice(id);
    ASSERT_TRUE(device);
    EXPECT_EQ(space.instancesMade, 1);
    EXPECT_EQ(device->getClassName(), "TestDevice");
    ASSERT_NE(device->getIdentifier(), nullptr);
    EXPECT_NE(device->getIdentifier(), &id);
    EXPECT_TRUE(device->getIdentifier()->equals(id)) << "the value is not compared with the factory's own";
    EXPECT_FALSE(device->isInitialized());

    EXPECT_FALSE(factory->createDevice(kavel::PositiveIntegerDeviceIdentifier("Described Test", 0)));
    EXPECT_FALSE(factory->createDevice(kavel::BoardAndChannelDeviceIdentifier()));
    EXPECT_EQ(space.instancesMade, 1);
    factory->setObjectSpace(nullptr);

    // Without a space the device is made all the same.
    EXPECT_TRUE(factory->createDevice(id));
}

TEST_F(DeviceFactories, ASingleDeviceFactoryWhoseClassCannotBeMadeMakesNone)
{
    for (const char* name : {"Abstract Class", "Unknown Class"})
    {
        kavel::DeviceFactory* factory = kavel::DeviceFactories::getInstance().findByName(name);
        ASSERT_NE(factory, nullptr) << name;
        EXPECT_FALSE(factory->createDevice(kavel::StringDeviceIdentifier(name, name))) << name;
    }
}

TEST_F(DeviceFactories, ASingleDeviceFactoryListsOneIdentifier)
{
    const struct
    {
        const char* factoryName;
        const char* value;
    } cases[] = {{"Described Test", "Described Test"}, {"Keyboard Test", "Keyboard"}};
    for (const auto& c : cases)
    {
        kavel::DeviceFactory* factory = kavel::DeviceFactories::getInstance().findByName(c.factoryName);
        ASSERT_NE(factory, nullptr) << c.factoryName;
        EXPECT_TRUE(factory->hasDeviceList());
        EXPECT_EQ(factory->getNumDevices(), 1);
        for (int index : {0, 5})
        {
            const qix::Ref<kavel::DeviceIdentifier> listed = factory->getDeviceIdentifier(index);
            ASSERT_TRUE(listed) << c.factoryName;
            EXPECT_TRUE(listed->equals(kavel::StringDeviceIdentifier(c.factoryName, c.value))) << c.factoryName;
            EXPECT_EQ(listed->getOwner(), nullptr);
        }
        EXPECT_FALSE(factory->createDefaultDeviceIdentifier()) << "no identifier class";
    }
}

TEST_F(DeviceFactories, TheDeviceInformationIsBuiltOnceFromItsLiteral)
{
    kavel::DeviceFactory* factory = kavel::DeviceFactories::getInstance().findByName("Described Test");
    ASSERT_NE(factory, nullptr);
    qix::Object* first = factory->getDeviceInformation(0);
    auto* information = dynamic_cast<kavel::AudioDeviceInformation*>(first);
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->inputChannels.getStringArray(), juce::StringArray("Null Input"));
    EXPECT_EQ(information->outputChannels.getStringArray(), juce::StringArray("Null Output"));
    EXPECT_EQ(factory->getDeviceInformation(0), first);
    EXPECT_EQ(factory->getDeviceInformation(3), first) << "the index is not read";

    EXPECT_EQ(kavel::DeviceFactories::getInstance().findByName("Keyboard Test")->getDeviceInformation(0), nullptr);
}

TEST_F(DeviceFactories, TheDeviceInformationIsBuiltOnceWhenTwoThreadsAskAtOnce)
{
    kavel::DeviceFactory* factory = kavel::DeviceFactories::getInstance().findByName("Described Test");
    ASSERT_NE(factory, nullptr);
    qix::Object* seen[2] = {nullptr, nullptr};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([factory, &seen, t] { seen[t] = factory->getDeviceInformation(0); });
    for (auto& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(DeviceFactories, FindingADeviceComparesWithTheListedIdentifiers)
{
    const kavel::DeviceFactories& factories = kavel::DeviceFactories::getInstance();
    const struct
    {
        const char* what;
        qix::Ref<kavel::DeviceIdentifier> id;
        bool found;
        const char* factory;
    } cases[] = {
        {"the listed device",
         qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier("Described Test", "Described Test")), true,
         "Described Test"},
        {"a listed device of its own value",
         qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier("Keyboard Test", "Keyboard")), true,
         "Keyboard Test"},
        {"another value",
         qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier("Described Test", "Speakers")), false,
         "Described Test"},
        {"another kind",
         qix::Ref<kavel::DeviceIdentifier>(new kavel::PositiveIntegerDeviceIdentifier("Described Test", 0)), false,
         "Described Test"},
        {"a factory listing nothing",
         qix::Ref<kavel::DeviceIdentifier>(new kavel::PositiveIntegerDeviceIdentifier("Configured Test", 0)), false,
         "Configured Test"},
        {"an unknown factory",
         qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier("Null Audio", "Null Audio")), false,
         nullptr},
    };
    for (const auto& c : cases)
    {
        kavel::DeviceFactory* factory = nullptr;
        int index = -7;
        EXPECT_EQ(factories.findDevice(*c.id, factory, index), c.found) << c.what;
        if (c.factory == nullptr)
        {
            EXPECT_EQ(factory, nullptr) << c.what;
        }
        else
        {
            EXPECT_EQ(factory, factories.findByName(c.factory)) << c.what;
        }
        EXPECT_EQ(index, c.found ? 0 : -1) << c.what;
        if (!c.found)
        {
            EXPECT_EQ(factories.getDeviceInformation(*c.id), nullptr) << c.what;
        }
    }
    EXPECT_NE(factories.getDeviceInformation(kavel::StringDeviceIdentifier("Described Test", "Described Test")),
              nullptr);
}

TEST_F(DeviceFactories, DefaultIdentifiersAreInstancesOfTheIdentifierClass)
{
    const kavel::DeviceFactories& factories = kavel::DeviceFactories::getInstance();
    kavel::DeviceFactory* configured = factories.findByName("Configured Test");
    ASSERT_NE(configured, nullptr);
    const qix::Ref<kavel::DeviceIdentifier> made = configured->createDefaultDeviceIdentifier();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getClassName(), "PositiveIntegerDeviceIdentifier");
    EXPECT_EQ(made->getOwner(), nullptr);
    EXPECT_EQ(made->toString(), "id 0");
    EXPECT_FALSE(configured->hasDeviceList());
    EXPECT_EQ(configured->getNumDevices(), 0);
    EXPECT_FALSE(configured->getDeviceIdentifier(0));
    EXPECT_EQ(configured->getDeviceInformation(0), nullptr);
    EXPECT_EQ(configured->getDeviceIdentifierClass(), kavel::PositiveIntegerDeviceIdentifier::getStaticClass());

    // An identifier class that names no identifier gives none.
    kavel::DeviceFactory* unnamed = factories.findByName("");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->getClassName(), "TestDevicesMaker");
    EXPECT_FALSE(unnamed->createDefaultDeviceIdentifier());

    kavel::DeviceFactory* described = factories.findByName("Described Test");
    EXPECT_EQ(described->getDeviceBaseClass(), kavel::Device::getStaticClass());
    EXPECT_EQ(described->getDeviceIdentifierClass(), nullptr);
    EXPECT_EQ(factories.findByName("Keyboard Test")->getDeviceBaseClass(), nullptr);
    juce::String message;
    EXPECT_TRUE(described->initialize(nullptr, message));
    EXPECT_EQ(message, "");
}

TEST_F(DeviceFactories, ConcurrentFirstRequestsMakeOneRegistry)
{
    // The registry of the loaded modules is taken back first, as when the
    // device module goes; then two threads ask for a new one at once.
    kavel::DeviceFactories* before = kavel::DeviceFactories::getInstanceIfExists();
    ASSERT_NE(before, nullptr);
    qix::ClassRegistry::getInstance().removeAutoDeclaredSingletons(before);
    EXPECT_EQ(kavel::DeviceFactories::getInstanceIfExists(), nullptr);

    std::atomic<bool> go{false};
    kavel::DeviceFactories* seen[2] = {nullptr, nullptr};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&seen, &go, t] {
            while (!go.load())
                std::this_thread::yield();
            seen[t] = &kavel::DeviceFactories::getInstance();
        });
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(kavel::DeviceFactories::getInstanceIfExists(), seen[0]);
    EXPECT_EQ(seen[0]->getSize(), 0) << "not attached to the class registry";
    delete seen[0];
    EXPECT_EQ(kavel::DeviceFactories::getInstanceIfExists(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
