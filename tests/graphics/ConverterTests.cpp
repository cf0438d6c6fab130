#include "GraphicsTestSupport.h"

#include <graphics/Vector.h>
#include <graphics/VectorConverters.h>

#include <qix/values/Color.h>
#include <qix/values/GammaCorrection.h>
#include <qix/containers/ObjectConverter.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Real.h>

#include <cmath>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;

namespace
{
using Converters = GraphicsTest;

std::vector<double> componentsOf(const qix::Object& vector)
{
    std::vector<double> values;
    if (const auto* v2 = dynamic_cast<const graphics::Vector2d*>(&vector))
        values = {v2->x.getValue(), v2->y.getValue()};
    else if (const auto* i2 = dynamic_cast<const graphics::IVector2d*>(&vector))
        values = {static_cast<double>(i2->x.getValue()), static_cast<double>(i2->y.getValue())};
    else if (const auto* v3 = dynamic_cast<const graphics::Vector3d*>(&vector))
        values = {v3->getValue(0), v3->getValue(1), v3->getValue(2)};
    return values;
}
} // namespace

// Each value is found a converter by its class and the target's, and the
// target receives the components with a change notification.
TEST_F(Converters, ObjectLibraryValuesBecomeGraphicsVectors)
{
    const struct
    {
        const char* sourceClass;
        const char* stateText;
        const char* targetClass;
        const char* converterClass;
        std::vector<double> expected;
    } cases[] = {
        {"Angle", "\"90 deg\"", "Vector2d", "AngleToVector2d", {std::cos(M_PI / 2), 1.0}},
        {"Angle", "\"180 deg\"", "Vector2d", "AngleToVector2d", {-1.0, std::sin(M_PI)}},
        {"Angle", "0", "Vector2d", "AngleToVector2d", {1.0, 0.0}},
        {"Color", "{red=1, green=0.5, blue=0}", "Vector3d", "ColorToVector3d", {1.0, 0.5, 0.0}},
        {"GammaCorrection", "{}", "Vector3d", "GammaCorrectionToVector3d", {2.2, 2.2, 2.2}},
        {"GammaCorrection",
         "{red=1, green=2, blue=3, uniform=False}",
         "Vector3d",
         "GammaCorrectionToVector3d",
         {1.0, 2.0, 3.0}},
        {"PixelSize", "{width=1920, height=1080}", "IVector2d", "PixelSizeToIVector2d", {1920.0, 1080.0}},
        {"PixelSize", "{width=1, height=0}", "IVector2d", "PixelSizeToIVector2d", {1.0, 0.0}},
    };
    auto& converters = qix::ObjectConverters::getInstance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.sourceClass) + " " + c.stateText);
        const qix::Ref<qix::Object> source = make<qix::Object>(c.sourceClass);
        const qix::Ref<qix::Object> target = make<qix::Object>(c.targetClass);
        ASSERT_NE(source.get(), nullptr);
        ASSERT_NE(target.get(), nullptr);
        ASSERT_TRUE(load(*source, c.stateText)) << errors.joinIntoString("\n");

        qix::ObjectConverter* converter = converters.findConverter(*source, target->getClass());
        ASSERT_NE(converter, nullptr);
        EXPECT_EQ(converter->getClass(), qix::findClass(c.converterClass));
        EXPECT_EQ(converter->getTargetClass(), qix::findClass(c.targetClass));
        EXPECT_FALSE(converter->isSecret());
        EXPECT_TRUE(converter->canConvert(*source));
        EXPECT_TRUE(source->canAssignTo(*target));

        const uint64_t mark = target->getNumChanges();
        qix::ExecutionContext context;
        ASSERT_TRUE(converter->convert(context, *source, *target));
        EXPECT_GT(changes(*target, mark), 0) << "the target tells of its new value";
        EXPECT_EQ(componentsOf(*target), c.expected);
    }
}

TEST_F(Converters, TheConvertersAreDeclaredOverTheTypedTemplate)
{
    const struct
    {
        const char* name;
        const char* base;
    } cases[] = {
        {"PixelSizeToIVector2d", "Converter({source=PixelSize,target=IVector2d})"},
        {"AngleToVector2d", "Converter({source=Angle,target=Vector2d})"},
        {"ColorToVector3d", "Converter({source=Color,target=Vector3d})"},
        {"GammaCorrectionToVector3d", "Converter({source=GammaCorrection,target=Vector3d})"},
    };
    for (const auto& c : cases)
    {
        qix::Class* converterClass = qix::findClass(c.name);
        ASSERT_NE(converterClass, nullptr) << c.name;
        EXPECT_FALSE(converterClass->isAbstract()) << c.name;
        EXPECT_EQ(converterClass->getNumVariables(), 0) << c.name;
        EXPECT_EQ(converterClass->getBaseClass(), qix::findClass(c.base)) << c.name;
        EXPECT_NE(qix::ObjectConverters::getInstance().findConverterOfClass(converterClass), nullptr) << c.name;
    }
}

// A converter is chosen by the source's class: a colour is not an angle,
// and a source of the right class does not reach a target of another.
TEST_F(Converters, OnlyTheirOwnSourceAndTargetMatch)
{
    auto& converters = qix::ObjectConverters::getInstance();
    const qix::Ref<qix::Object> angle = make<qix::Object>("Angle");
    const qix::Ref<qix::Object> color = make<qix::Object>("Color");
    EXPECT_EQ(converters.findConverter(*angle, qix::findClass("Vector3d")), nullptr);
    EXPECT_EQ(converters.findConverter(*angle, qix::findClass("IVector2d")), nullptr);
    EXPECT_EQ(converters.findConverter(*color, qix::findClass("Vector2d")), nullptr);

    qix::ObjectConverter* angleConverter = converters.findConverterOfClass(qix::findClass("AngleToVector2d"));
    ASSERT_NE(angleConverter, nullptr);
    const qix::Ref<qix::Object> vector = make<qix::Object>("Vector2d");
    qix::ExecutionContext context;
    EXPECT_FALSE(angleConverter->canConvert(*color));
    EXPECT_FALSE(angleConverter->convert(context, *color, *vector));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
