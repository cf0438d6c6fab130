#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Control/Keyboard/KeyboardTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Device/DeviceIdentifier.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using KeyboardRegistry = keyboardtest::KeyboardPluginTest;

const sdktest::CatalogueRow keyboardRows[] = {{"KeyboardControllerIdentifier", "ControllerIdentifier"},
                                              {"KeyboardControlDevice", "ControlDevice", true},
                                              {"JuceKeyboardControlDevice", "KeyboardControlDevice"},
                                              {"JuceKeyboardControlDeviceFactory", "SingleDeviceFactory"}};

TEST_F(KeyboardRegistry, DeclaresItsClassesInOrderAndUndeclaresThemInReverse)
{
    qix::Library* library = moduleLibrary("Keyboard");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Keyboard");
    EXPECT_EQ(library->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*library, keyboardRows);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    const juce::StringArray order = sdktest::recordDeinitialisation([] { removeControl(); });
    sdktest::expectDeinitialisedInReverse(order, keyboardRows);
    for (const sdktest::CatalogueRow& row : keyboardRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(KeyboardRegistry, TheFactoryListsOneKeyboardWhoseControllersAreKeys)
{
    kavel::DeviceFactory* factory = keyboardFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getName(), "Juce Keyboard Control");
    EXPECT_TRUE(factory->hasDeviceList());
    EXPECT_EQ(factory->getNumDevices(), 1);
    EXPECT_EQ(factory->getDeviceBaseClass(), qix::findClass("KeyboardControlDevice"));
    const qix::Ref<kavel::DeviceIdentifier> id = factory->getDeviceIdentifier(0);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->toString(), "Keyboard");
    EXPECT_EQ(id->getFactoryName(), "Juce Keyboard Control");

    makeDevice();
    EXPECT_EQ(device->getIdentifier()->toString(), "Keyboard");
    EXPECT_EQ(device->getControllerIdentifierClass(), kavel::KeyboardControllerIdentifier::getStaticClass());
    EXPECT_FALSE(device->sendValue(kavel::KeyboardControllerIdentifier(0), qix::Boolean(true)));
    EXPECT_FALSE(device->isPolling());
    EXPECT_EQ(kavel::KeyboardControllerIdentifier(0).getValueClass(), qix::Boolean::getStaticClass());

    EXPECT_EQ(qix::Ref<qix::Object>(qix::findClass("KeyboardControlDevice")->createObject()).get(), nullptr);
    const qix::Ref<qix::Object> fresh(qix::findClass("KeyboardControllerIdentifier")->createObject());
    const auto* freshKey = dynamic_cast<const kavel::KeyboardControllerIdentifier*>(fresh.get());
    ASSERT_NE(freshKey, nullptr);
    EXPECT_EQ(freshKey->keyCode.getValue(), 0);
}

TEST_F(KeyboardRegistry, KeyCodesReadAsTheFrameworksKeyDescriptions)
{
    struct Case
    {
        int keyCode;
        int juceKeyCode;
    };
    const Case cases[] = {{0, 'A'},
                          {25, 'Z'},
                          {26, '0'},
                          {35, '9'},
                          {36, juce::KeyPress::spaceKey},
                          {37, juce::KeyPress::escapeKey},
                          {40, juce::KeyPress::deleteKey},
                          {43, juce::KeyPress::upKey},
                          {50, juce::KeyPress::endKey},
                          {51, juce::KeyPress::F1Key},
                          {62, juce::KeyPress::F12Key},
                          {63, juce::KeyPress::numberPad0},
                          {68, juce::KeyPress::numberPad5},
                          {77, juce::KeyPress::numberPadSeparator},
                          {78, juce::KeyPress::numberPadDecimalPoint}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(kavel::getKeyboardKeys()[static_cast<size_t>(c.keyCode)].juceKeyCode, c.juceKeyCode);
        EXPECT_EQ(keyText(c.keyCode), "key " + juce::KeyPress(c.juceKeyCode).getTextDescription());
    }
    EXPECT_EQ(keyText(0), "key A");
    EXPECT_EQ(keyText(51), "key F1");

    // Every key has a text of its own and a key of the keyboard of its own.
    juce::StringArray texts;
    std::vector<int> heldKeys;
    for (int code = 0; code < kavel::keyboardKeyCount; ++code)
    {
        EXPECT_TRUE(texts.addIfNotAlreadyThere(keyText(code))) << code << " " << keyText(code);
        const int held = static_cast<int>(kavel::getKeyboardKeys()[static_cast<size_t>(code)].heldKey);
        EXPECT_EQ(std::count(heldKeys.begin(), heldKeys.end(), held), 0) << code;
        heldKeys.push_back(held);
    }
}

// Without a display the device still starts: it reads every key as up and
// so never reports one.
TEST_F(KeyboardRegistry, WithoutADisplayTheDeviceStartsAndDeliversNothing)
{
    const char* display = std::getenv("DISPLAY");
    const juce::String kept = display != nullptr ? juce::String(display) : juce::String();
    unsetenv("DISPLAY");
    makeDevice();
    device->callInitialize();
    if (kept.isNotEmpty())
        setenv("DISPLAY", kept.toRawUTF8(), 1);
    EXPECT_TRUE(device->isInitialized());
    EXPECT_EQ(device->status.message.getValue(), "Initialized");
    EXPECT_TRUE(device->isPolling());
    nextFrame();
    EXPECT_TRUE(received().empty());
    EXPECT_TRUE(device->describePendingMessages().empty());
    device->callDeinitialize();
    EXPECT_FALSE(device->isPolling());
    EXPECT_EQ(device->status.message.getValue(), "Deinitialized");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
