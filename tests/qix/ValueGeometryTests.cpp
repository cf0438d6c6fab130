#include "ValueTestSupport.h"

#include <qix/values/PixelGeometry.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

TEST_F(ValueTypes, RationalsReduceWhenSet)
{
    struct Case
    {
        int p, q;
        const char* text;
    };
    for (const auto& c : {Case{6, 4, "3/2"}, Case{0, 7, "0/1"}, Case{5, 0, "0/1"}, Case{25, 1, "25/1"}})
    {
        auto rational = make<qix::Rational>("Rational");
        rational->setValue(c.p, c.q);
        EXPECT_EQ(rational->toString(), c.text) << c.p << "/" << c.q;
    }
    EXPECT_EQ(qix::greatestCommonDivisor(12, 18), 6u);
    EXPECT_EQ(qix::greatestCommonDivisor(0, 9), 9u);
    EXPECT_EQ(qix::greatestCommonDivisor(7, 7), 7u);
    qix::Rational rational(2, 4);
    rational.reduce(true);
    EXPECT_EQ(rational.toString(), "1/2");
}

TEST_F(ValueTypes, RationalsLoadFromReals)
{
    struct Case
    {
        const char* state;
        const char* text;
    };
    const Case cases[] = {
        {"25.0", "25/1"},   {"29.97", "5000/167"}, {"0.5", "1/2"},        {"0.0", "0/1"},
        {"30000.5", "0/1"}, {"2.5", "5/2"},        {"0.333", "333/1000"}, {"{p=2, q=4}", "2/4"},
    };
    for (const auto& c : cases)
    {
        auto rational = make<qix::Rational>("Rational");
        ASSERT_TRUE(load(*rational, c.state)) << c.state;
        EXPECT_EQ(rational->toString(), c.text) << c.state;
    }
    auto half = make<qix::Rational>("Rational");
    auto other = make<qix::Rational>("Rational");
    half->setValue(1, 2);
    ASSERT_TRUE(load(*other, "{p=2, q=4}"));
    EXPECT_FALSE(other->equals(*half));
    EXPECT_EQ(save(*half), "{p = 1, q = 2}");
}

TEST_F(ValueTypes, RationalFromUnusualReals)
{
    for (double x : {-2.5, 1e300, std::nan(""), 5e9})
    {
        qix::Rational rational;
        rational.setFromReal(x);
        EXPECT_NE(rational.q.getValue(), 0) << x;
    }
}

TEST_F(ValueTypes, RationalPartsNotifyTheRational)
{
    auto rational = make<qix::Rational>("Rational");
    rational->setValue(3, 2);
    EXPECT_EQ(rational->getNumChanges(), 2u);
    rational->setValue(6, 4);
    EXPECT_EQ(rational->getNumChanges(), 2u);
}

TEST_F(ValueTypes, PixelGeometryTexts)
{
    EXPECT_EQ(make<qix::PixelRectangle>("PixelRectangle")->toString(), "0 0 0 0");
    EXPECT_EQ(qix::PixelRectangle(1, -2, 30, 40).toString(), "1 -2 30 40");
    EXPECT_EQ(qix::PixelSize(1920, 1080).toString(), "1920x1080");
    EXPECT_EQ(qix::PixelPoint(-5, 7).toString(), "-5 7");
}

TEST_F(ValueTypes, PixelGeometryState)
{
    auto size = make<qix::PixelSize>("PixelSize");
    ASSERT_TRUE(load(*size, "{size = {width=640, height=480}}"));
    EXPECT_EQ(size->toString(), "640x480");
    ASSERT_TRUE(load(*size, "{width=1280, height=720}"));
    EXPECT_EQ(size->toString(), "1280x720");

    auto rectangle = make<qix::PixelRectangle>("PixelRectangle");
    ASSERT_TRUE(load(*rectangle, "{position = {x = -3, y = 4}, size = {width = 10, height = 20}}"));
    EXPECT_EQ(rectangle->toString(), "-3 4 10 20");
    EXPECT_EQ(save(*rectangle), "{position = {x = -3, y = 4}, size = {width = 10, height = 20}}");
    EXPECT_EQ(rectangle->getNumNumericComponents(), 0);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
