#include "TypeTestSupport.h"

#include <KavelSDK/Type/ObjectAndSpeed.h>

#include <graphics/Vector.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using typetest::TypeTest;

TEST_F(TypeTest, ValuesWithSpeedExtrapolate)
{
    kavel::RealAndSpeed moving;
    static_cast<qix::Real*>(moving.getValue())->setValue(2.0, true);
    static_cast<qix::Real*>(moving.getSpeed())->setValue(3.0, true);
    qix::Real target;
    moving.extrapolate(0.5, target);
    EXPECT_DOUBLE_EQ(target.getValue(), 3.5);

    kavel::RealAndSpeed other;
    static_cast<qix::Real*>(other.getSpeed())->setValue(-1.0, true);
    moving.extrapolate(0.5, other);
    EXPECT_DOUBLE_EQ(static_cast<qix::Real*>(other.getValue())->getValue(), 3.5);
    EXPECT_DOUBLE_EQ(static_cast<qix::Real*>(other.getSpeed())->getValue(), -1.0);

    kavel::Position3dAndSpeed position;
    static_cast<kavel::Position3d*>(position.getValue())->setValues(1, 2, 3);
    static_cast<kavel::Position3d*>(position.getSpeed())->setValues(10, 10, 10);
    graphics::Vector2d flat(0.0, 0.0);
    position.extrapolate(0.1, flat);
    EXPECT_EQ(flat.getVector(), glm::vec2(2, 3)) << "only the components the target has";
}

TEST_F(TypeTest, ValuesWithSpeedWriteTheirText)
{
    kavel::AngleAndSpeed turning;
    static_cast<qix::Angle*>(turning.getSpeed())->setValue(-0.5, true);
    const juce::String text = turning.toString();
    const juce::String speedText = turning.getSpeed()->toString();
    EXPECT_EQ(text, turning.getValue()->toString() + " degrees -" + speedText + " degrees/s");

    kavel::MetersAndSpeed walking;
    static_cast<qix::Meters*>(walking.getSpeed())->setValue(1.5, true);
    EXPECT_EQ(walking.toString(), walking.getValue()->toString() + " m +" + walking.getSpeed()->toString() + " m/s");

    kavel::RealAndSpeed plain;
    EXPECT_EQ(plain.toString(), "value: " + plain.getValue()->toString() + " - speed: " + plain.getSpeed()->toString());
}

TEST_F(TypeTest, ValuesWithSpeedStandForTheirValues)
{
    kavel::RealAndSpeed moving;
    static_cast<qix::Real*>(moving.getSpeed())->setValue(4.0, true);
    const qix::Real seven(7.0);
    ASSERT_TRUE(moving.canConvertFrom(seven));
    moving.convertFrom(seven);
    EXPECT_DOUBLE_EQ(static_cast<qix::Real*>(moving.getValue())->getValue(), 7.0);
    EXPECT_DOUBLE_EQ(static_cast<qix::Real*>(moving.getSpeed())->getValue(), 4.0);

    qix::Real out;
    ASSERT_TRUE(moving.canAssignTo(out));
    moving.assignTo(out);
    EXPECT_DOUBLE_EQ(out.getValue(), 7.0);

    kavel::RealAndSpeed copy;
    moving.assignTo(copy);
    EXPECT_TRUE(copy.equals(moving));
    EXPECT_DOUBLE_EQ(static_cast<qix::Real*>(copy.getSpeed())->getValue(), 4.0);

    kavel::ObjectAndSpeed empty;
    EXPECT_FALSE(empty.equals(kavel::ObjectAndSpeed())) << "unequal without value and speed";
    EXPECT_TRUE(empty.equals(empty));
    moving.assignTo(empty);
    ASSERT_NE(empty.getValue(), nullptr) << "an empty target receives clones";
    EXPECT_TRUE(empty.equals(moving));
    EXPECT_NE(empty.getValue(), moving.getValue());
}

TEST_F(TypeTest, GeneratedValuesWithSpeedFillTheirHolders)
{
    const qix::Ref<kavel::ObjectAndSpeed> meters = make<kavel::ObjectAndSpeed>("ObjectAndSpeed(Meters)");
    ASSERT_NE(meters.get(), nullptr);
    ASSERT_NE(meters->getValue(), nullptr);
    ASSERT_NE(meters->getSpeed(), nullptr);
    EXPECT_EQ(meters->getValue()->getClass()->getName(), "Meters");
    EXPECT_EQ(meters->getSpeed()->getClass()->getName(), "Meters");
    EXPECT_EQ(meters->getValueClass()->getName(), "Meters");
    EXPECT_EQ(meters->getVariable(0), meters->getValue());
    EXPECT_EQ(meters->getVariable(1), meters->getSpeed());
    EXPECT_TRUE(kavel::isObjectAndSpeed(meters.get()));

    ASSERT_TRUE(load(*meters, "{value=2.5, speed=-1}")) << errors.joinIntoString("\n");
    EXPECT_DOUBLE_EQ(static_cast<qix::Meters*>(meters->getValue())->getValue(), 2.5);
    static_cast<qix::Meters*>(meters->getSpeed())->setValue(3.0, true);
    meters->reset();
    EXPECT_DOUBLE_EQ(static_cast<qix::Meters*>(meters->getValue())->getValue(), 0.0);
    EXPECT_DOUBLE_EQ(static_cast<qix::Meters*>(meters->getSpeed())->getValue(), 0.0);

    kavel::Rotation3dAndSpeed rotation;
    EXPECT_EQ(rotation.getValue()->getClass()->getName(), "EulerAngles");
    EXPECT_EQ(rotation.getClass()->getBaseClass()->getName(), "ObjectAndSpeed(EulerAngles)");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
