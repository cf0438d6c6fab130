#include "ValueTestSupport.h"

#include <qix/values/AttributedString.h>

#include <juce_graphics/juce_graphics.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

namespace
{
using AttributedStrings = ValueTypes;

bool isWhiteAndCentred(const juce::AttributedString& value)
{
    for (int i = 0; i < value.getNumAttributes(); ++i)
        if (value.getAttribute(i).colour != juce::Colour(0xffffffff))
            return false;
    return value.getJustification().getFlags() == 36;
}

juce::AttributedString redLeftText(const juce::String& text)
{
    juce::AttributedString value;
    value.append(text, juce::Colours::red);
    value.setJustification(juce::Justification::left);
    return value;
}
} // namespace

TEST_F(AttributedStrings, ConstructorsMakeTheTextWhiteAndCentred)
{
    auto fresh = make<qix::AttributedString>("AttributedString");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->getText(), "");
    EXPECT_EQ(fresh->toString(), "");
    EXPECT_EQ(save(*fresh), "\"\"");
    EXPECT_TRUE(isWhiteAndCentred(fresh->getValue()));
    EXPECT_EQ(fresh->getClass()->getNumVariables(), 0);

    const qix::AttributedString fromText("hello");
    EXPECT_EQ(fromText.getText(), "hello");
    EXPECT_TRUE(isWhiteAndCentred(fromText.getValue()));

    const qix::AttributedString fromValue(redLeftText("rich"));
    EXPECT_EQ(fromValue.getText(), "rich");
    EXPECT_TRUE(isWhiteAndCentred(fromValue.getValue()));
}

TEST_F(AttributedStrings, OnlyTheTextIsStored)
{
    qix::AttributedString text(redLeftText("say \"hi\""));
    EXPECT_EQ(save(text), R"("say \"hi\"")");

    auto loaded = make<qix::AttributedString>("AttributedString");
    const uint64_t mark = loaded->getNumChanges();
    EXPECT_TRUE(load(*loaded, "\"abc\""));
    EXPECT_EQ(loaded->getText(), "abc");
    EXPECT_EQ(changes(*loaded, mark), 1);
    EXPECT_TRUE(load(*loaded, "\"abc\""));
    EXPECT_EQ(changes(*loaded, mark), 1) << "the same text again changes nothing";

    EXPECT_FALSE(load(*loaded, "12"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(loaded->getText(), "abc");
    EXPECT_EQ(changes(*loaded, mark), 1);
}

TEST_F(AttributedStrings, SettingTextKeepsTheAttributesInStep)
{
    qix::AttributedString text("abc");
    uint64_t mark = text.getNumChanges();
    text.setText("abcdef", true);
    EXPECT_EQ(changes(text, mark), 1);
    int covered = 0;
    for (int i = 0; i < text.getValue().getNumAttributes(); ++i)
        covered += text.getValue().getAttribute(i).range.getLength();
    EXPECT_EQ(covered, 6);

    text.setText("ab", false);
    EXPECT_EQ(changes(text, mark), 1);
    covered = 0;
    for (int i = 0; i < text.getValue().getNumAttributes(); ++i)
        covered += text.getValue().getAttribute(i).range.getLength();
    EXPECT_EQ(covered, 2);

    text.setText("ab", true);
    EXPECT_EQ(changes(text, mark), 1);
}

TEST_F(AttributedStrings, ValuesWithTheSameTextAreNotTaken)
{
    qix::AttributedString target("same");
    const uint64_t mark = target.getNumChanges();
    target.setValue(redLeftText("same"), true);
    EXPECT_EQ(changes(target, mark), 0);
    EXPECT_TRUE(isWhiteAndCentred(target.getValue()));

    target.setValue(redLeftText("other"), true);
    EXPECT_EQ(changes(target, mark), 1);
    EXPECT_EQ(target.getText(), "other");
    EXPECT_FALSE(isWhiteAndCentred(target.getValue())) << "a new text brings its attributes";
}

TEST_F(AttributedStrings, CopyingTakesTheWholeValueOnlyForANewText)
{
    auto source = make<qix::AttributedString>("AttributedString");
    source->setValue(redLeftText("copied"), false);

    qix::AttributedString sameText("copied");
    source->copyTo(sameText);
    EXPECT_TRUE(isWhiteAndCentred(sameText.getValue())) << "equal texts keep the target's colours";

    qix::AttributedString otherText("before");
    const uint64_t mark = otherText.getNumChanges();
    source->copyTo(otherText);
    EXPECT_EQ(otherText.getText(), "copied");
    EXPECT_EQ(otherText.getValue().getAttribute(0).colour, juce::Colours::red);
    EXPECT_EQ(changes(otherText, mark), 1);
    EXPECT_EQ(otherText.getClass(), qix::AttributedString::getStaticClass());

    auto clone = qix::Ref<qix::Object>(source->clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->toString(), "copied");
    EXPECT_TRUE(clone->equals(*source));
    EXPECT_FALSE(clone->equals(qix::AttributedString("else")));
}

TEST_F(AttributedStrings, AnEmbeddedTextSurvivesASaveThatSkipsDefaults)
{
    qix::AttributedString text("kept");
    EXPECT_EQ(save(text, qix::ExportSkipDefaults), "\"kept\"");
    EXPECT_FALSE(text.equals(qix::AttributedString()));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
