#include "TypeTestSupport.h"

#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/NumberAccess.h>
#include <KavelSDK/Type/Size2d.h>
#include <KavelSDK/Type/Size3d.h>

#include <graphics/Vector.h>

#include <qix/values/Real.h>

#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::Interval;
using kavel::Size2d;
using kavel::Size3d;
using typetest::TypeTest;

namespace
{
double valueOf(const qix::Object* o)
{
    return kavel::getNumber(o);
}
} // namespace

TEST_F(TypeTest, GeneratedClassesTakeTheirNumberClassAndDefaults)
{
    struct Case
    {
        const char* expression;
        const char* base;
        const char* members;
        const char* defaults;
    };
    const Case cases[] = {
        {"Interval(Meters)", "Interval", "center size begin end", "0.5 1 0 1"},
        {"Size3d(PositiveReal)", "Size3d", "x y z linked", "1 1 1 0"},
        {"Size2d(Meters)", "Size2d", "width height linked", "0 0 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        qix::Class* generated = qix::findClass(c.expression);
        ASSERT_NE(generated, nullptr);
        ASSERT_NE(generated->getBaseClass(), nullptr);
        EXPECT_EQ(generated->getBaseClass()->getName(), c.base);
        EXPECT_FALSE(generated->isAbstract());
        qix::Class* real = generated->getClassAttribute("real");
        ASSERT_NE(real, nullptr);
        const juce::String numberClass = juce::String(c.expression)
                                             .fromFirstOccurrenceOf("(", false, false)
                                             .upToFirstOccurrenceOf(")", false, false);
        EXPECT_EQ(real->getName(), numberClass);

        qix::Ref<qix::Object> instance(generated->createObject());
        ASSERT_NE(instance.get(), nullptr);
        juce::StringArray names, values;
        for (int i = 0; i < generated->getNumVariables(); ++i)
        {
            names.add(generated->getVariableDeclaration(i)->name);
            qix::Object* v = instance->getVariable(i);
            ASSERT_NE(v, nullptr);
            if (auto* flag = dynamic_cast<qix::Boolean*>(v))
                values.add(flag->getValue() ? "1" : "0");
            else
            {
                values.add(qix::formatStreamNumber(valueOf(v)));
                EXPECT_EQ(v->getClass(), real) << "members of the parameter class";
                EXPECT_EQ(v->getOwner(), instance.get());
            }
        }
        EXPECT_EQ(names.joinIntoString(" "), c.members);
        EXPECT_EQ(values.joinIntoString(" "), c.defaults);
    }
    for (const char* abstract : {"Size2d", "Size3d", "Interval"})
    {
        qix::Class* plain = qix::findClass(abstract);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->isAbstract());
        EXPECT_EQ(plain->createObject(), nullptr) << abstract;
    }
}

TEST_F(TypeTest, GeneratedMemberLiteralsNameTheirPlaceWhenTheyFail)
{
    juce::StringArray reports;
    qix::ExecutionContext context;
    context.addView(new typetest::Messages(reports));
    EXPECT_EQ(kavel::parseGeneratedMemberLiteral(context, "{unclosed", "center", "default"), nullptr);
    EXPECT_TRUE(reports.joinIntoString("\n").contains("Declaration of ::center::default"))
        << reports.joinIntoString("\n");
}

TEST_F(TypeTest, LinkedSize2dKeepsItsRatio)
{
    Size2d size(qix::findClass("Meters"), 4.0, 2.0);
    ASSERT_EQ(size.getClass(), qix::findClass("Size2d(Meters)"));
    EXPECT_EQ(size.getRatio(), 2.0);
    size.linked.setValue(true);
    kavel::setNumber(size.getWidth(), 8.0, true);
    EXPECT_EQ(size.getHeightValue(), 4.0);
    kavel::setNumber(size.getHeight(), 1.0, true);
    EXPECT_EQ(size.getWidthValue(), 2.0);
    EXPECT_EQ(size.getRatio(), 2.0);

    size.setSize(3.0, 3.0, true);
    EXPECT_EQ(size.getWidthValue(), 3.0) << "setSize writes both sides even when linked";
    EXPECT_EQ(size.getHeightValue(), 3.0);
    EXPECT_EQ(size.getRatio(), 1.0);

    size.grow(1.0);
    EXPECT_EQ(size.getWidthValue(), 4.0);
    EXPECT_EQ(size.getHeightValue(), 4.0);

    size.reset();
    EXPECT_FALSE(size.linked.getValue());
    EXPECT_EQ(size.getWidthValue(), 1.0);
}

TEST_F(TypeTest, UnlinkedSize2dFollowsItsSides)
{
    Size2d size(qix::findClass("Meters"), 4.0, 2.0);
    kavel::setNumber(size.getWidth(), 6.0, true);
    EXPECT_EQ(size.getHeightValue(), 2.0);
    EXPECT_EQ(size.getRatio(), 3.0);
    size.setSize(10.0, 0.0, true);
    EXPECT_EQ(size.getRatio(), 3.0) << "a zero side keeps the ratio";
}

// A side that is not a number, or is infinite, leaves the ratio (the
// proportions) as it was: once the side is a number again, a linked size
// rescales its other sides to numbers too, instead of carrying the NaN over
// for good.
TEST_F(TypeTest, ANonFiniteSideDoesNotSpreadThroughALinkedSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double width, height; // the unlinked size's sides first
    };
    const Case cases[] = {
        {"width NaN", nan, 2.0},
        {"height NaN", 4.0, nan},
        {"width infinite", infinity, 2.0},
        {"height infinite", 4.0, infinity},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Size2d size(qix::findClass("Meters"), 4.0, 2.0);
        kavel::setNumber(size.getWidth(), c.width, true);
        kavel::setNumber(size.getHeight(), c.height, true);
        EXPECT_EQ(size.getRatio(), 2.0);
        size.linked.setValue(true);
        kavel::setNumber(size.getWidth(), 6.0, true);
        kavel::setNumber(size.getHeight(), 3.0, true);
        EXPECT_EQ(size.getWidthValue(), 6.0);
        EXPECT_EQ(size.getHeightValue(), 3.0);

        const Size2d made(qix::findClass("Meters"), c.width, c.height);
        EXPECT_TRUE(std::isfinite(made.getRatio())) << made.getRatio();
    }

    for (const double bad : {nan, infinity})
    {
        SCOPED_TRACE(bad);
        auto size = make<Size3d>("Size3d(Real)");
        ASSERT_NE(size.get(), nullptr);
        size->setSize(1.0, 2.0, 4.0);
        size->linked.setValue(false);
        kavel::setNumber(size->getX(), bad, true);
        size->linked.setValue(true);
        kavel::setNumber(size->getX(), 2.0, true);
        EXPECT_EQ(size->getValues(), glm::dvec3(2.0, 2.0, 4.0));
        kavel::setNumber(size->getY(), 4.0, true);
        EXPECT_EQ(size->getValues(), glm::dvec3(4.0, 4.0, 8.0));
    }
}

TEST_F(TypeTest, Size2dStatesConvertAndCopy)
{
    auto size = make<Size2d>("Size2d(Meters)");
    ASSERT_NE(size.get(), nullptr);
    ASSERT_TRUE(load(*size, "{x=3.0, y=1.5, uniform=True}"));
    EXPECT_EQ(size->getWidthValue(), 3.0);
    EXPECT_EQ(size->getHeightValue(), 1.5);
    EXPECT_EQ(size->getRatio(), 2.0);
    EXPECT_TRUE(size->linked.getValue());

    const juce::String saved = save(*size);
    EXPECT_TRUE(saved.contains("ratio")) << saved;
    auto copy = make<Size2d>("Size2d(Meters)");
    ASSERT_TRUE(load(*copy, "{width=0.0, height=0.0, ratio=5.0}"));
    EXPECT_EQ(copy->getRatio(), 5.0) << "a stored ratio stays while a side is zero";
    ASSERT_TRUE(load(*copy, saved));
    EXPECT_EQ(copy->getRatio(), 2.0);
    EXPECT_TRUE(copy->linked.getValue());

    Size2d target;
    size->copyTo(target);
    EXPECT_EQ(target.getClass(), size->getClass());
    EXPECT_EQ(target.getWidthValue(), 3.0);
    EXPECT_EQ(target.getRatio(), 2.0);
    EXPECT_TRUE(target.linked.getValue());

    graphics::Vector2d vector(7.0, 3.5);
    ASSERT_TRUE(size->canConvertFrom(vector));
    size->convertFrom(vector);
    EXPECT_EQ(size->getWidthValue(), 7.0);
    EXPECT_EQ(size->getHeightValue(), 3.5);
    graphics::Vector2d out;
    ASSERT_TRUE(size->canAssignTo(out));
    size->assignTo(out);
    EXPECT_EQ(out.getVector(), glm::vec2(7.0f, 3.5f));
    EXPECT_EQ(size->getNumericComponent(0), size->getWidth());
    EXPECT_EQ(size->getNumericComponent(5), size->getHeight());
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(TypeTest, LinkedSize3dScalesByItsProportions)
{
    auto size = make<Size3d>("Size3d(Real)");
    ASSERT_NE(size.get(), nullptr);
    size->linked.setValue(true);
    kavel::setNumber(size->getX(), 2.0, true);
    EXPECT_EQ(size->getValues(), glm::dvec3(2.0, 1.0, 1.0)) << "proportions 0, 0, 0: the change only stores them";
    EXPECT_EQ(size->getProportions(), glm::vec3(2.0f, 1.0f, 1.0f));

    size->setSize(1.0, 2.0, 4.0);
    kavel::setNumber(size->getX(), 2.0, true);
    EXPECT_EQ(size->getValues(), glm::dvec3(2.0, 4.0, 8.0));
    kavel::setNumber(size->getZ(), 4.0, true);
    EXPECT_EQ(size->getValues(), glm::dvec3(1.0, 2.0, 4.0)) << "scaled by the proportions stored last";

    size->linked.setValue(false);
    kavel::setNumber(size->getY(), 10.0, true);
    EXPECT_EQ(size->getValues(), glm::dvec3(1.0, 10.0, 4.0));
    EXPECT_EQ(size->getProportions(), glm::vec3(1.0f, 10.0f, 4.0f));

    size->reset();
    EXPECT_EQ(size->getValues(), glm::dvec3(1.0, 1.0, 1.0));
}

TEST_F(TypeTest, Size3dConvertsFromVectorsAndLoadsOlderNames)
{
    auto size = make<Size3d>("Size3d(Real)");
    ASSERT_NE(size.get(), nullptr);
    const graphics::Vector3d vector(nullptr, 1.0, 2.0, 3.0);
    ASSERT_TRUE(size->canConvertFrom(vector));
    size->convertFrom(vector);
    EXPECT_EQ(size->getValues(), glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_TRUE(size->linked.getValue());

    graphics::Vector3d out(nullptr, 0.0, 0.0, 0.0);
    ASSERT_TRUE(size->canAssignTo(out));
    size->assignTo(out);
    EXPECT_EQ(out.getVector(), glm::vec3(1.0f, 2.0f, 3.0f));

    ASSERT_TRUE(load(*size, "{width=2.0, height=3.0, length=5.0, uniform=False}"));
    EXPECT_EQ(size->getValues(), glm::dvec3(2.0, 3.0, 5.0));
    EXPECT_FALSE(size->linked.getValue());
    EXPECT_EQ(size->getProportions(), glm::vec3(2.0f, 3.0f, 5.0f));
    EXPECT_EQ(size->getNumericComponent(2), size->getZ());
    EXPECT_EQ(size->getNumericComponent(7), size->getX());

    auto copy = make<Size3d>("Size3d(Real)");
    size->linked.setValue(true);
    size->assignTo(*copy);
    EXPECT_EQ(copy->getValues(), glm::dvec3(2.0, 3.0, 5.0));
    EXPECT_TRUE(copy->linked.getValue());
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(TypeTest, IntervalsStayWithinTheirCenterBounds)
{
    struct Case
    {
        const char* change; // which member is set
        double value;
        double center, size, begin, end;
    };
    // From center 0.5 and size 0.4, on values limited to 0..1.
    const Case cases[] = {
        {"center", 0.9, 0.8, 0.4, 0.6, 1.0}, {"center", 0.1, 0.2, 0.4, 0.0, 0.4}, {"size", 1.2, 0.5, 1.0, 0.0, 1.0},
        {"size", 0.2, 0.5, 0.2, 0.4, 0.6},   {"begin", 0.1, 0.4, 0.6, 0.1, 0.7},  {"end", 0.9, 0.6, 0.6, 0.3, 0.9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.change) + " " + juce::String(c.value));
        auto interval = make<Interval>("Interval(Percentage)");
        ASSERT_NE(interval.get(), nullptr);
        kavel::setNumber(interval->getSize(), 0.4, true);
        ASSERT_DOUBLE_EQ(interval->getBeginValue(), 0.3);
        kavel::setNumber(interval->getVariableByName(c.change), c.value, true);
        EXPECT_NEAR(interval->getCenterValue(), c.center, 1e-12);
        EXPECT_NEAR(interval->getSizeValue(), c.size, 1e-12);
        EXPECT_NEAR(interval->getBeginValue(), c.begin, 1e-12);
        EXPECT_NEAR(interval->getEndValue(), c.end, 1e-12);
    }
}

TEST_F(TypeTest, IntervalsKeepBeginBeforeEnd)
{
    auto interval = make<Interval>("Interval(Real)");
    ASSERT_NE(interval.get(), nullptr);
    interval->setBounds(0.2, 0.6);
    EXPECT_DOUBLE_EQ(interval->getCenterValue(), 0.4);
    kavel::setNumber(interval->getBegin(), 0.8, true);
    EXPECT_DOUBLE_EQ(interval->getBeginValue(), 0.6);
    EXPECT_DOUBLE_EQ(interval->getSizeValue(), 0.0);
    EXPECT_DOUBLE_EQ(interval->getCenterValue(), 0.6);
    kavel::setNumber(interval->getEnd(), -1.0, true);
    EXPECT_DOUBLE_EQ(interval->getEndValue(), 0.6);

    // Without declared bounds the center goes anywhere.
    kavel::setNumber(interval->getCenter(), 50.0, true);
    kavel::setNumber(interval->getSize(), 300.0, true);
    EXPECT_DOUBLE_EQ(interval->getBeginValue(), -100.0);
    EXPECT_DOUBLE_EQ(interval->getEndValue(), 200.0);

    interval->reset();
    EXPECT_DOUBLE_EQ(interval->getEndValue(), 1.0);
    EXPECT_DOUBLE_EQ(interval->getCenterValue(), 0.5);
}

TEST_F(TypeTest, IntervalsLoadOlderNamesAndConvertWithVectors)
{
    auto interval = make<Interval>("Interval(Real)");
    ASSERT_NE(interval.get(), nullptr);
    ASSERT_TRUE(load(*interval, "{x=2.0, y=6.0, uniform=True}"));
    EXPECT_DOUBLE_EQ(interval->getBeginValue(), 2.0);
    EXPECT_DOUBLE_EQ(interval->getEndValue(), 6.0);
    EXPECT_DOUBLE_EQ(interval->getCenterValue(), 4.0);
    EXPECT_DOUBLE_EQ(interval->getSizeValue(), 4.0);

    graphics::Vector2d out;
    ASSERT_TRUE(interval->canAssignTo(out));
    interval->assignTo(out);
    EXPECT_EQ(out.getVector(), glm::vec2(2.0f, 6.0f));
    const graphics::Vector2d in(-1.0, 1.0);
    ASSERT_TRUE(interval->canConvertFrom(in));
    interval->convertFrom(in);
    EXPECT_DOUBLE_EQ(interval->getCenterValue(), 0.0);
    EXPECT_DOUBLE_EQ(interval->getSizeValue(), 2.0);

    const Interval made(qix::findClass("Angle"), 1.0, 2.0, 0.0, 2.0);
    EXPECT_EQ(made.getClass(), qix::findClass("Interval(Angle)"));
    EXPECT_DOUBLE_EQ(made.getBeginValue(), 0.0);
    EXPECT_DOUBLE_EQ(made.getEndValue(), 2.0);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
