#include "PointerTestSupport.h"

#include <qix/values/Color.h>
#include <qix/values/GammaCorrection.h>
#include <qix/containers/MemoryBlockDescription.h>
#include <qix/core/StateObject.h>
#include <qix/values/Time.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <ctime>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
using TimeAndColor = PointerFixture;

// Pins the local time zone for one test: Central European time without
// daylight saving, one hour ahead of UTC.
class FixedTimeZone
{
public:
    FixedTimeZone()
    {
        if (const char* old = std::getenv("TZ"))
            previous = old;
        setenv("TZ", "CET-1", 1);
        tzset();
    }
    ~FixedTimeZone()
    {
        if (previous.empty())
            unsetenv("TZ");
        else
            setenv("TZ", previous.c_str(), 1);
        tzset();
    }

private:
    std::string previous;
};

int64_t utcMilliseconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t)) * 1000;
}
} // namespace

TEST_F(TimeAndColor, TimeTextsAreLocal)
{
    const FixedTimeZone zone;
    qix::Time unset;
    EXPECT_EQ(unset.toString(), "N/A");
    EXPECT_EQ(unset.toFileNameText(), "_");
    const qix::Time t(utcMilliseconds(2024, 3, 5, 6, 8, 9) + 250);
    EXPECT_EQ(t.toString(), "2024/03/05 07:08:09");
    EXPECT_EQ(t.toFileNameText(), "2024-3-5_7-8");
    const qix::Time early(utcMilliseconds(1969, 12, 31, 22, 59, 59) + 500);
    EXPECT_EQ(early.toString(), "1969/12/31 23:59:59") << "before 1970 the second rounds down";
}

TEST_F(TimeAndColor, TimeSavesMillisecondsAndRefusesOtherKinds)
{
    qix::Time t(1234567);
    const auto state = stateOf(t);
    EXPECT_EQ(state->getKind(), qix::State::Kind::Integer);
    EXPECT_EQ(state->getInteger(), 1234567);
    qix::Time loaded;
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded.loadFromState(context, *state));
    EXPECT_TRUE(loaded.equals(t));
    EXPECT_FALSE(loaded.loadFromState(context, qix::State(2.5)));
    EXPECT_EQ(loaded.getValue(), 1234567);
}

TEST_F(TimeAndColor, ColorsPrintTwoHexDigitsPerChannel)
{
    struct Case
    {
        double r, g, b;
        const char* text;
    };
    const Case cases[] = {
        {1, 0.5, 0, "ff8000"}, {1.2, -0.1, 0.5, "ff0080"}, {0, 0, 0, "000000"}, {0.999, 0.0039, 0.0040, "ff0001"}};
    for (const auto& c : cases)
        EXPECT_EQ(qix::Color(c.r, c.g, c.b).toString(), c.text) << c.r << " " << c.g << " " << c.b;

    qix::Color color;
    color.setRGB(1.2, -0.1, 0.5);
    EXPECT_EQ(color.red.getValue(), 1.0);
    EXPECT_EQ(color.green.getValue(), 0.0);
    EXPECT_EQ(color.blue.getValue(), 0.5);
    EXPECT_FALSE(color.isZero());
    EXPECT_TRUE(qix::Color().isZero());
    EXPECT_EQ(qix::ColorWithAlpha().toString(), "00000000") << "transparent black";
    EXPECT_EQ(qix::ColorWithAlpha(1, 0.5, 0, 1).toString(), "ff8000ff");
    EXPECT_EQ(color.getNumNumericComponents(), 3);
    EXPECT_EQ(qix::ColorWithAlpha().getNumNumericComponents(), 4);
    EXPECT_EQ(qix::Color(juce::Colours::white).toString(), "ffffff");

    const auto presets = qix::findClass("ColorWithAlpha")->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->getNumVariables(), 6);
    EXPECT_EQ(presets->findVariable("gray")->toString(), "{red = 0.5, green = 0.5, blue = 0.5, alpha = 1}");
    EXPECT_EQ(qix::findClass("Color")->getAttribute("presets")->findVariable("blue")->toString(),
              "{red = 0, green = 0, blue = 1}");
    EXPECT_EQ(qix::findClass("ColorWithAlpha")->getFriendlyName(), "RGBA Color");
}

TEST_F(TimeAndColor, AssigningBetweenColorsAddsOrDropsAlpha)
{
    const qix::Color opaque(0.25, 0.5, 0.75);
    qix::ColorWithAlpha withAlpha;
    ASSERT_TRUE(opaque.canAssignTo(withAlpha));
    opaque.assignTo(withAlpha);
    EXPECT_EQ(withAlpha.toString(), "4080c0ff");

    qix::ColorWithAlpha translucent(1, 1, 1, 0.5);
    qix::Color plain;
    ASSERT_TRUE(translucent.canAssignTo(plain));
    translucent.assignTo(plain);
    EXPECT_EQ(plain.toString(), "ffffff");
    EXPECT_EQ(translucent.toFrameworkColour().getAlpha(), 128);
}

TEST_F(TimeAndColor, UniformGammaKeepsChannelsEqual)
{
    auto gamma = make<qix::GammaCorrection>("GammaCorrection");
    ASSERT_TRUE(gamma);
    EXPECT_EQ(gamma->red.getValue(), 2.2);
    EXPECT_EQ(gamma->blue.getValue(), 2.2);
    EXPECT_TRUE(gamma->uniform.getValue());

    gamma->red.setValue(1.8, true);
    EXPECT_EQ(gamma->green.getValue(), 1.8);
    EXPECT_EQ(gamma->blue.getValue(), 1.8);

    gamma->uniform.setValue(false, true);
    gamma->red.setValue(1.0, true);
    gamma->green.setValue(2.0, true);
    gamma->blue.setValue(3.0, true);
    EXPECT_EQ(gamma->red.getValue(), 1.0) << "independent while not uniform";
    gamma->uniform.setValue(true, true);
    EXPECT_EQ(gamma->red.getValue(), 2.0);
    EXPECT_EQ(gamma->green.getValue(), 2.0);
    EXPECT_EQ(gamma->blue.getValue(), 2.0);

    // A load assigns channel by channel without coupling them.
    qix::GammaCorrection source;
    source.uniform.setValue(false, true);
    source.red.setValue(1.1, true);
    source.green.setValue(1.2, true);
    source.blue.setValue(1.3, true);
    source.uniform.setValue(true, false);
    qix::ExecutionContext context;
    ASSERT_TRUE(gamma->loadFromState(context, *stateOf(source)));
    EXPECT_EQ(gamma->red.getValue(), 1.1);
    EXPECT_EQ(gamma->green.getValue(), 1.2);
    EXPECT_EQ(gamma->blue.getValue(), 1.3);
}

TEST_F(TimeAndColor, MemoryStatisticsTrees)
{
    auto root = make<qix::MemoryBlockDescription>("MemoryBlockDescription");
    ASSERT_TRUE(root);
    root->identifier.setValue("GPU Memory", false);
    root->sizeInBytes.setValue(20, false);
    auto* child = new qix::MemoryBlockDescription("Textures", 100);
    child->enableReferenceCounting();
    child->addProperty("format", "RGBA8");
    root->addChild(child);
    EXPECT_EQ(root->sizeInBytes.getValue(), 120u);
    root->updateSize();
    EXPECT_EQ(root->sizeInBytes.getValue(), 100u);

    qix::MemoryBlockDescription* windows = root->getOrCreateChild("Window Frame Buffer");
    EXPECT_EQ(root->getOrCreateChild("Window Frame Buffer"), windows);
    EXPECT_EQ(root->subBlocks.size(), 2);
    EXPECT_EQ(windows->subBlocks.getClassName(), "OwnedVector(MemoryBlockDescription)");
    windows->updateSize();
    EXPECT_EQ(windows->sizeInBytes.getValue(), 0u);

    // Published in one assignment.
    auto published = make<qix::MemoryBlockDescription>("MemoryBlockDescription");
    root->copyTo(*published);
    EXPECT_TRUE(stateOf(*published)->equals(*stateOf(*root)));
    ASSERT_EQ(published->subBlocks.size(), 2);
    EXPECT_EQ(published->subBlocks[0]->properties[0]->value.getValue(), "RGBA8");

    struct Deletions : qix::View
    {
        int count = 0;
        void objectDeleted(qix::Object*) override { ++count; }
    } deletions;
    deletions.observe(child);
    root->clear();
    EXPECT_EQ(deletions.count, 1);
    EXPECT_EQ(root->subBlocks.size(), 0);
    EXPECT_EQ(root->properties.size(), 0);
    EXPECT_EQ(root->sizeInBytes.getValue(), 0u);
}

TEST_F(TimeAndColor, StateObjectsThroughPointersHoldTheInnermostState)
{
    ASSERT_EQ(qix::findClass("State"), qix::StateObject::getStaticClass());
    qix::StatePtr inner = new qix::State(int64_t{5});
    qix::StatePtr wrapped = new qix::State();
    wrapped->setOwnedPointer(inner);

    qix::ObjectOwnedPointer pointer;
    auto* held = new qix::StateObject(wrapped);
    held->enableReferenceCounting();
    pointer.set(held, false);
    const auto state = stateOf(pointer);

    qix::ObjectOwnedPointer loaded;
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded.loadFromState(context, *state));
    auto* result = dynamic_cast<qix::StateObject*>(loaded.get());
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->getState(), nullptr);
    EXPECT_EQ(result->getState()->getKind(), qix::State::Kind::Integer);
    EXPECT_EQ(result->getState()->getInteger(), 5);

    qix::StateObject empty;
    qix::StateObject reloaded(inner);
    ASSERT_TRUE(reloaded.loadFromState(context, *stateOf(empty)));
    EXPECT_EQ(reloaded.getState(), nullptr) << "an empty State object saves as void and loads back empty";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
