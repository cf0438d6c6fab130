#include "ValueTestSupport.h"

#include <qix/values/EnumerationTypes.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

namespace
{
qix::EnumerationClass* modeClass()
{
    return dynamic_cast<qix::EnumerationClass*>(qix::findClass("ValueTestMode"));
}
} // namespace

TEST_F(ValueTypes, ElementLookups)
{
    qix::EnumerationClass* mode = modeClass();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getNumElements(), 4);
    EXPECT_EQ(mode->findElementIndex("  normal \t"), 0);
    EXPECT_EQ(mode->findElementIndex("Normal"), -1);
    EXPECT_EQ(mode->findElementIndex(""), -1);
    EXPECT_EQ(mode->findElementIndex("   "), -1);
    EXPECT_EQ(mode->findElementIndexByValue(2), 2);
    EXPECT_EQ(mode->findElementIndexByValue(9), -1);
    EXPECT_EQ(mode->getElementAttribute(1, "us-en"), "Linear Dodge (Add)");
    EXPECT_EQ(mode->getElementAttribute(0, "us-en"), "");
    EXPECT_EQ(mode->getElementFriendlyName(3), "Color of Light");
    EXPECT_EQ(mode->getElementDisplayText(1), "Linear Dodge (Add)");
    EXPECT_EQ(mode->getElementDisplayText(2), "1K Square");
    EXPECT_EQ(mode->getElementDisplayText(0), "Normal");
    EXPECT_EQ(mode->getBaseClassIfKnown(), qix::findClass("Enumeration"));
}

TEST_F(ValueTypes, PlainEnumerationElementsAreTheNumbers)
{
    auto* plain = dynamic_cast<qix::EnumerationClass*>(qix::findClass("Enumeration"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getElementName(5), "5");
    EXPECT_EQ(plain->getElementValue(5), 5);
    EXPECT_EQ(plain->getBaseClassIfKnown(), qix::findClass("Object"));
    auto value = make<qix::Enumeration>("Enumeration");
    value->setValue(12);
    EXPECT_EQ(value->toString(), "12");
    EXPECT_EQ(save(*value), "12");
}

TEST_F(ValueTypes, BitFlagTextForms)
{
    auto holder = make<Holder>("ValueHolder");
    struct Case
    {
        int64_t value;
        const char* flags;
        const char* plain;
    };
    const Case cases[] = {
        {5, "a | c", "5"}, {8, "8", "8"}, {0, "0", "0"}, {15, "a | b | c", "15"}, {2, "b", "b"},
    };
    for (const auto& c : cases)
    {
        holder->flags.setValue(c.value);
        holder->plainFlags.setValue(c.value);
        EXPECT_EQ(holder->flags.toString(), c.flags) << c.value;
        EXPECT_EQ(holder->plainFlags.toString(), c.plain) << c.value;
    }
}

TEST_F(ValueTypes, BitFlagsAreSavedAsIntegers)
{
    auto holder = make<Holder>("ValueHolder");
    holder->flags.setValue(5);
    EXPECT_EQ(save(holder->flags), "5");
    ASSERT_TRUE(load(holder->flags, "6"));
    EXPECT_EQ(holder->flags.getValue(), 6);
    // A string is one element name, not a list.
    ASSERT_TRUE(load(holder->flags, "\"c\""));
    EXPECT_EQ(holder->flags.getValue(), 4);
    ASSERT_TRUE(load(holder->flags, "\"a | c\""));
    EXPECT_EQ(holder->flags.getValue(), 0);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(ValueTypes, EnumerationsAreSavedByName)
{
    auto holder = make<Holder>("ValueHolder");
    holder->mode.setValue(2);
    EXPECT_EQ(save(holder->mode), "\"oneKSquare\"");
    holder->mode.setValue(17);
    EXPECT_EQ(holder->mode.toString(), "17");
    EXPECT_EQ(save(holder->mode), "\"17\"");

    ASSERT_TRUE(load(holder->mode, "\" linearDodge \""));
    EXPECT_EQ(holder->mode.getValue(), 1);
    ASSERT_TRUE(load(holder->mode, "3"));
    EXPECT_EQ(holder->mode.getValue(), 3);

    ASSERT_TRUE(load(holder->mode, "\"17\""));
    EXPECT_EQ(holder->mode.getValue(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Could not find enumeration element \"17\" (in ValueTestMode::load)");

    EXPECT_FALSE(load(holder->mode, "2.5"));
}

TEST_F(ValueTypes, EnumerationSettersAndAssignment)
{
    auto holder = make<Holder>("ValueHolder");
    const uint64_t mark = holder->mode.getNumChanges();
    holder->mode.setValue(1);
    EXPECT_EQ(changes(holder->mode, mark), 0);
    holder->mode.setValue(2);
    EXPECT_EQ(changes(holder->mode, mark), 1);

    auto integer = make<qix::Integer>("Integer");
    ASSERT_TRUE(holder->mode.canAssignTo(*integer));
    holder->mode.assignTo(*integer);
    EXPECT_EQ(integer->getValue(), 2);

    holder->plainFlags.setValue(0x100000003LL);
    holder->plainFlags.assignTo(*integer);
    EXPECT_EQ(integer->getValue(), 3);

    // Another enumeration class: the target does not convert and stays as it was.
    holder->flags.setValue(4);
    holder->mode.assignTo(holder->flags);
    EXPECT_EQ(holder->flags.getValue(), 4);

    auto copy = make<Holder>("ValueHolder");
    holder->mode.assignTo(copy->mode);
    EXPECT_EQ(copy->mode.getValue(), 2);
    EXPECT_TRUE(copy->mode.equals(holder->mode));
}

TEST_F(ValueTypes, GeneratedEnumerationClasses)
{
    juce::String error;
    qix::Class* generated =
        qix::ClassRegistry::getInstance().findClassWithError("Enumeration({low, \"mid\", 7})", error);
    ASSERT_NE(generated, nullptr) << error;
    auto* enumeration = dynamic_cast<qix::EnumerationClass*>(generated);
    ASSERT_NE(enumeration, nullptr);
    ASSERT_EQ(enumeration->getNumElements(), 3);
    EXPECT_EQ(enumeration->getElementName(0), "low");
    EXPECT_EQ(enumeration->getElementName(1), "\"mid\"");
    EXPECT_EQ(enumeration->getElementName(2), "7");
    EXPECT_EQ(generated->getBaseClassIfKnown(), qix::findClass("Enumeration"));

    qix::Ref<qix::Enumeration> value(dynamic_cast<qix::Enumeration*>(generated->createObject()));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_EQ(value->toString(), "low");
    value->setValue(2);
    EXPECT_EQ(value->toString(), "7");

    EXPECT_EQ(qix::ClassRegistry::getInstance().findClassWithError("Enumeration(low)", error), nullptr);
    EXPECT_TRUE(error.startsWith("Wrong type")) << error;
}

TEST_F(ValueTypes, StandardEnumerations)
{
    qix::Justification justification;
    EXPECT_EQ(justification.toString(), "centred");
    justification.setValue(qix::Justification::bottomRight);
    EXPECT_EQ(justification.toString(), "bottomRight");
    EXPECT_EQ(justification.getDisplayText(), "Bottom Right");
    qix::FrameSidesLink link(qix::FrameSidesLink::leftRightAndTopBottom);
    EXPECT_EQ(link.toString(), "leftRightAndTopBottom");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
