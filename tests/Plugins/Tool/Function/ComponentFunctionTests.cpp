#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Function/ComponentFunctions.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>

#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>

#include <graphics/Vector.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/core/View.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using toolplugintest::loadText;
using toolplugintest::makeByName;

constexpr char vector3[] = "Vector3d(Real)";
constexpr char separateOfVector[] = "SeparateFunction({input=Real,output=Vector3d(Real)})";

double numberOf(const qix::Object* object)
{
    const auto* n = qix::Object::castTo<qix::Number>(object);
    return n != nullptr ? n->getNumericValue() : std::nan("");
}

qix::Ref<qix::Object> vectorOf(double x, double y, double z)
{
    auto made = makeByName<graphics::Vector3d>(vector3);
    EXPECT_NE(made.get(), nullptr);
    if (made.get() != nullptr)
        made->setValues(x, y, z);
    return qix::Ref<qix::Object>(made.get());
}

qix::Ref<kavel::ConstantFunction> constantOf(const juce::String& output, const std::function<void(qix::Object&)>& set)
{
    auto made = makeByName<kavel::ConstantFunction>("ConstantFunction({input=Real,output=" + output + "})");
    EXPECT_NE(made.get(), nullptr) << output;
    if (made.get() != nullptr && made->getValue() != nullptr)
        set(*made->getValue());
    return made;
}

qix::Ref<kavel::ConstantFunction> constantVector(double x, double y, double z)
{
    return constantOf(vector3, [&](qix::Object& v) { dynamic_cast<graphics::Vector3d&>(v).setValues(x, y, z); });
}

qix::Ref<kavel::ConstantFunction> constantReal(double v)
{
    return constantOf("Real", [v](qix::Object& o) { qix::Object::castTo<qix::Number>(&o)->setNumericValue(v); });
}

// A keyframe function of reals with a key at each position, holding the
// position times ten.
qix::Ref<kavel::KeyframeFunction> realKeys(const std::vector<double>& positions)
{
    auto made = makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Real,output=Real})");
    EXPECT_NE(made.get(), nullptr);
    if (made.get() != nullptr)
        for (const double x : positions)
            made->addKeyframe(x, qix::Real(x * 10.0), false, true);
    return made;
}

kavel::KeyframeInterpolator* interpolatorOf(const juce::String& className)
{
    qix::Class* c = qix::findClass(className);
    return c != nullptr ? dynamic_cast<kavel::KeyframeInterpolator*>(c->createObject()) : nullptr;
}

kavel::BezierKeyframeInterpolator* bezierOf(double timeProportion, double slope)
{
    auto* made = dynamic_cast<kavel::BezierKeyframeInterpolator*>(interpolatorOf("BezierKeyframeInterpolator(Real)"));
    if (made == nullptr)
        return nullptr;
    made->timeProportion.setValue(timeProportion, false);
    qix::Object::castTo<qix::Number>(made->getSlope())->setNumericValue(slope);
    return made;
}

kavel::EaseKeyframeInterpolator* easeOf(const char* shapeClass)
{
    auto* made = dynamic_cast<kavel::EaseKeyframeInterpolator*>(interpolatorOf("EaseKeyframeInterpolator"));
    if (made != nullptr)
        made->function.set(qix::findClass(shapeClass), false);
    return made;
}

// Records the deletion of the objects it observes.
class ComponentDeletions : public qix::View
{
public:
    void watch(qix::Object& object)
    {
        object.addObserver(this);
        watched.insert(&object);
    }
    ~ComponentDeletions() override
    {
        for (qix::Object* o : watched)
            o->removeObserver(this);
    }
    void objectDeleted(qix::Object* observed) override
    {
        watched.erase(observed);
        ++deleted;
    }
    int deleted = 0;

private:
    std::set<qix::Object*> watched;
};

class ComponentCounter : public qix::View
{
public:
    explicit ComponentCounter(qix::Object& observed) : object(observed) { object.addObserver(this); }
    ~ComponentCounter() override { object.removeObserver(this); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++changes; }
    int changes = 0;

private:
    qix::Object& object;
};

class ComponentFunctions : public toolplugintest::ToolPluginTest
{
protected:
    static qix::Ref<kavel::ComponentFunction> component(const kavel::Function* over, int index)
    {
        auto made = makeByName<kavel::ComponentFunction>("ComponentFunction");
        EXPECT_NE(made.get(), nullptr);
        if (made.get() == nullptr)
            return made;
        made->function.set(const_cast<kavel::Function*>(over), false);
        made->index.setValue(index, false);
        return made;
    }

    static qix::Ref<kavel::SeparateFunction> separate(const char* className = separateOfVector)
    {
        auto made = makeByName<kavel::SeparateFunction>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        return made;
    }
};

TEST_F(ComponentFunctions, AComponentReadsOneNumberOfTheReferencedOutput)
{
    const auto vector = constantVector(1.0, 2.0, 3.0);
    const auto number = constantReal(7.0);
    struct Case
    {
        const char* what;
        const kavel::Function* over;
        int index;
        double expected;
    };
    const Case cases[] = {
        {"the second of three", vector.get(), 1, 2.0},
        {"the third of three", vector.get(), 2, 3.0},
        {"past the last: the vector's first", vector.get(), 5, 1.0},
        {"a number at 0", number.get(), 0, 7.0},
        {"a number at 1", number.get(), 1, 7.0},
        {"a number at 9", number.get(), 9, 7.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto f = component(c.over, c.index);
        double y = std::nan("");
        ASSERT_TRUE(f->computeScalar(0.5, y));
        EXPECT_DOUBLE_EQ(y, c.expected);
        // compute writes the number unclamped.
        qix::Percentage out(0.0);
        ASSERT_TRUE(f->compute(0.5, out));
        EXPECT_DOUBLE_EQ(out.getValue(), c.expected);
    }
}

TEST_F(ComponentFunctions, WithoutAFunctionEveryQuestionFailsAndTheOutputStays)
{
    const auto f = component(nullptr, 0);
    double y = 42.0;
    double a = 42.0;
    double b = 42.0;
    EXPECT_FALSE(f->computeScalar(0.0, y));
    EXPECT_FALSE(f->getInputRange(a, b));
    EXPECT_FALSE(f->getOutputRange(a, b));
    EXPECT_EQ(f->getInputEndVariable(), nullptr);
    qix::Real out(5.0);
    EXPECT_FALSE(f->compute(0.0, out));
    EXPECT_EQ(out.getValue(), 5.0);
    EXPECT_EQ(y, 42.0);
    EXPECT_EQ(a, 42.0);
    EXPECT_EQ(b, 42.0);
    EXPECT_EQ(f->getCachedOutput(), nullptr);

    // A function that reaches itself fails instead of recursing.
    f->function.set(f.get(), false);
    EXPECT_FALSE(f->computeScalar(0.0, y));
    EXPECT_FALSE(f->getInputRange(a, b));
    EXPECT_EQ(f->getInputEndVariable(), nullptr);
    const auto other = component(f.get(), 0);
    f->function.set(other.get(), false);
    EXPECT_FALSE(f->computeScalar(0.0, y));
    EXPECT_FALSE(other->computeScalar(0.0, y));
}

TEST_F(ComponentFunctions, TheRangesAreThoseOfTheReferencedFunctionAndItsKeys)
{
    auto keys = makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Real,output=Vector3d(Real)})");
    ASSERT_NE(keys.get(), nullptr);
    keys->addKeyframe(2.0, *vectorOf(1.0, 2.0, 3.0), false, true);
    keys->addKeyframe(8.0, *vectorOf(4.0, 5.0, 6.0), false, true);
    struct Case
    {
        int index;
        double low;
        double high;
    };
    for (const Case& c : {Case{2, 3.0, 6.0}, Case{0, 1.0, 4.0}, Case{1, 2.0, 5.0}})
    {
        SCOPED_TRACE(c.index);
        const auto f = component(keys.get(), c.index);
        double low = 0.0;
        double high = 0.0;
        ASSERT_TRUE(f->getOutputRange(low, high));
        EXPECT_DOUBLE_EQ(low, c.low);
        EXPECT_DOUBLE_EQ(high, c.high);
        ASSERT_TRUE(f->getInputRange(low, high));
        EXPECT_DOUBLE_EQ(low, 2.0);
        EXPECT_DOUBLE_EQ(high, 8.0);
        double y = 0.0;
        ASSERT_TRUE(f->computeScalar(5.0, y));
        EXPECT_NEAR(y, c.low + 1.5, 1e-9) << "halfway between the keys";
    }

    // Any other function, and keys without any: no output range.
    double low = 0.0;
    double high = 0.0;
    EXPECT_FALSE(component(constantVector(1.0, 2.0, 3.0).get(), 0)->getOutputRange(low, high));
    const auto empty = makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Real,output=Real})");
    EXPECT_FALSE(component(empty.get(), 0)->getOutputRange(low, high));

    // The end variable is the referenced function's.
    const auto parametric =
        makeByName<kavel::ParametricScalarFunction>("ParametricScalarFunction({input=Real,output=Real})");
    EXPECT_EQ(component(parametric.get(), 0)->getInputEndVariable(), parametric->getInputEndVariable());
    EXPECT_NE(parametric->getInputEndVariable(), nullptr);
}

TEST_F(ComponentFunctions, TheCacheIsMadeOnceAndAgainForAnotherOutputClass)
{
    const auto vector = constantVector(1.0, 2.0, 3.0);
    const auto number = constantReal(7.0);
    const auto f = component(vector.get(), 1);
    double y = 0.0;
    ASSERT_TRUE(f->computeScalar(0.0, y));
    const qix::Object* first = f->getCachedOutput();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getClass(), vector->getOutputClass());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f->computeScalar(0.0, y));
    EXPECT_EQ(f->getCachedOutput(), first) << "reused";

    f->function.set(number.get(), false);
    ASSERT_TRUE(f->computeScalar(0.0, y));
    EXPECT_DOUBLE_EQ(y, 7.0);
    ASSERT_NE(f->getCachedOutput(), nullptr);
    EXPECT_EQ(f->getCachedOutput()->getClass(), number->getOutputClass()) << "made again, of the new class";

    f->function.set(vector.get(), false);
    ASSERT_TRUE(f->computeScalar(0.0, y));
    EXPECT_DOUBLE_EQ(y, 2.0);
}

TEST_F(ComponentFunctions, TheTypedClassesMakeComponentFunctions)
{
    qix::Class* c = qix::findClass("ComponentFunction({input=Seconds,output=Real})");
    ASSERT_NE(c, nullptr);
    const qix::Ref<qix::Object> made(c->createObject());
    auto* f = dynamic_cast<kavel::ComponentFunction*>(made.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getInputClass(), qix::findClass("Seconds"));
    EXPECT_EQ(f->getOutputClass(), qix::findClass("Real"));
    EXPECT_FALSE(c->getBooleanAttribute("creatableInteractively", true));
    EXPECT_TRUE(c->inheritsFrom(qix::findClass("ComponentFunction")));
}

TEST_F(ComponentFunctions, TheSeparateClassesDeclareOneOwnedFunctionPerComponent)
{
    struct Case
    {
        const char* className;
        std::vector<const char*> names;
        const char* componentType;
    };
    const Case cases[] = {
        {"SeparateFunction({input=Real,output=Real})",
         {"<unnamed component>"},
         "OwnedPointer(Function({input = Real, output = Real}))"},
        {"SeparateFunction({input=Seconds,output=Percentage})",
         {"<unnamed component>"},
         "OwnedPointer(Function({input = Seconds, output = Percentage}))"},
        {separateOfVector, {"x", "y", "z"}, "OwnedPointer(Function({input = Real, output = Real}))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        auto* classObject = dynamic_cast<kavel::SeparateTemplateGeneratedClass*>(qix::findClass(c.className));
        ASSERT_NE(classObject, nullptr);
        EXPECT_FALSE(classObject->isAbstract());
        EXPECT_EQ(classObject->getTextAttribute("friendlyName"), "Separate");
        EXPECT_FALSE(classObject->getBooleanAttribute("creatableInteractively", true));
        EXPECT_TRUE(classObject->inheritsFrom(qix::findClass("SeparateFunction")));
        EXPECT_TRUE(classObject->inheritsFrom(qix::findClass("BufferisableFunction")));
        const int first = classObject->getBaseClass()->getNumVariables();
        ASSERT_EQ(classObject->getNumVariables() - first, static_cast<int>(c.names.size()));
        EXPECT_EQ(classObject->getNumComponentMembers(), static_cast<int>(c.names.size()));
        const auto f = separate(c.className);
        ASSERT_EQ(f->getNumComponents(), static_cast<int>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
        {
            const int at = first + static_cast<int>(i);
            const qix::VariableSignature* d = classObject->getVariableDeclaration(at);
            EXPECT_EQ(d->name, c.names[i]);
            ASSERT_NE(d->declaredClass, nullptr);
            EXPECT_EQ(d->declaredClass->getName(), c.componentType);
            EXPECT_TRUE(d->attributes.getBoolean("advanced", false));
            // The pointer the accessor answers: the instance's own, owned
            // by it, not counted, passing changes on, empty.
            qix::ObjectOwnedPointer* pointer = f->getComponentPointer(static_cast<int>(i));
            ASSERT_NE(pointer, nullptr);
            EXPECT_EQ(f->getVariable(at), pointer);
            EXPECT_EQ(pointer->getOwner(), f.get());
            EXPECT_TRUE(pointer->isNotReferenceCounted());
            EXPECT_TRUE(pointer->hasFlag(qix::Object::PropagateChildrenChanges));
            EXPECT_EQ(pointer->getClass(), d->declaredClass);
            EXPECT_EQ(pointer->get(), nullptr);
        }
        EXPECT_EQ(f->getVariable(classObject->getNumVariables()), nullptr);
        EXPECT_EQ(f->getComponentPointer(static_cast<int>(c.names.size())), nullptr);
    }
}

TEST_F(ComponentFunctions, EmptyComponentsComputeAndLeaveTheOutput)
{
    const auto f = separate();
    const auto out = vectorOf(4.0, 5.0, 6.0);
    EXPECT_TRUE(f->compute(0.5, *out));
    EXPECT_TRUE(out->equals(*vectorOf(4.0, 5.0, 6.0))) << out->toString();
    double low = 0.0;
    double high = 0.0;
    EXPECT_FALSE(f->getInputRange(low, high)) << "no component has a range";

    // Set components write theirs; the others stay.
    f->getComponentPointer(1)->set(constantReal(9.0).get(), true);
    EXPECT_TRUE(f->compute(0.5, *out));
    EXPECT_TRUE(out->equals(*vectorOf(4.0, 9.0, 6.0))) << out->toString();
    EXPECT_FALSE(out->hasFlag(qix::Object::BeingAssigned));
    // A number output takes the first component only.
    f->getComponentPointer(0)->set(constantReal(3.0).get(), true);
    qix::Real number(1.0);
    EXPECT_TRUE(f->compute(0.5, number));
    EXPECT_DOUBLE_EQ(number.getValue(), 3.0);
}

TEST_F(ComponentFunctions, TheInputRangeCoversTheComponentsRanges)
{
    const auto f = separate();
    f->getComponentPointer(0)->set(realKeys({0.0, 1.0}).get(), true);
    f->getComponentPointer(1)->set(realKeys({0.0, 2.0, 5.0}).get(), true);
    double low = -1.0;
    double high = -1.0;
    ASSERT_TRUE(f->getInputRange(low, high));
    EXPECT_DOUBLE_EQ(low, 0.0);
    EXPECT_DOUBLE_EQ(high, 5.0);
    std::set<double> inputs;
    f->collectKeyInputs(inputs);
    EXPECT_EQ(inputs, (std::set<double>{0.0, 1.0, 2.0, 5.0}));

    // The buffer the base samples covers the same range.
    f->bufferise();
    EXPECT_DOUBLE_EQ(f->bufferBegin.getValue(), 0.0);
    EXPECT_DOUBLE_EQ(f->bufferEnd.getValue(), 5.0);
    EXPECT_EQ(f->bufferComponents.getValue(), 3);
    ASSERT_EQ(f->bufferData.getNumElements(), 3u * kavel::BufferisableFunction::numRecords);
    const size_t last = 3u * (kavel::BufferisableFunction::numRecords - 1);
    EXPECT_FLOAT_EQ(f->bufferData[last], 10.0f) << "the first component held after its last key";
    EXPECT_FLOAT_EQ(f->bufferData[last + 1], 50.0f);
}

TEST_F(ComponentFunctions, ConvertingSplitsAConstantOrKeysIntoComponents)
{
    const auto f = separate();
    const auto constant = constantVector(1.0, 2.0, 3.0);
    ASSERT_TRUE(f->canConvertFrom(*constant));
    f->convertFrom(*constant);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto* c = dynamic_cast<const kavel::ConstantFunction*>(f->getComponent(i));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getClass(), qix::findClass("ConstantFunction({input=Real,output=Real})"));
        EXPECT_DOUBLE_EQ(numberOf(c->getValue()), i + 1.0);
    }
    const auto out = vectorOf(0.0, 0.0, 0.0);
    ASSERT_TRUE(f->compute(0.0, *out));
    EXPECT_TRUE(out->equals(*vectorOf(1.0, 2.0, 3.0))) << out->toString();

    auto keys = makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Real,output=Vector3d(Real)})");
    keys->addKeyframe(0.0, *vectorOf(1.0, 2.0, 3.0), false, true);
    keys->addKeyframe(4.0, *vectorOf(5.0, 6.0, 7.0), false, true);
    ASSERT_TRUE(f->canConvertFrom(*keys));
    f->convertFrom(*keys);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto* k = dynamic_cast<const kavel::KeyframeFunction*>(f->getComponent(i));
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->getOutputClass(), qix::findClass("Real"));
        ASSERT_EQ(k->getNumKeyframes(), 2u);
        EXPECT_DOUBLE_EQ(numberOf(k->getKeyframe(1)->getKeyValue()), i + 5.0);
    }
    ASSERT_TRUE(f->compute(2.0, *out));
    EXPECT_TRUE(out->equals(*vectorOf(3.0, 4.0, 5.0))) << out->toString();

    // Only keys and constants of the very same classes.
    const auto parametric = makeByName<kavel::Function>("ParametricScalarFunction({input=Real,output=Real})");
    EXPECT_FALSE(f->canConvertFrom(*parametric));
    EXPECT_FALSE(f->canConvertFrom(*constantReal(1.0)));
    EXPECT_FALSE(
        f->canConvertFrom(*makeByName<kavel::Function>("KeyframeFunction({input=Seconds,output=Vector3d(Real)})")));
    EXPECT_TRUE(separate("SeparateFunction({input=Real,output=Real})")->canConvertFrom(*constantReal(1.0)));
}

TEST_F(ComponentFunctions, ANewKeyMergesTheInterpolatorsOfTheComponentsKeys)
{
    const auto withKeyAt = [](double x, kavel::KeyframeInterpolator* in, kavel::KeyframeInterpolator* out) {
        auto keys = realKeys({0.0});
        kavel::Keyframe* key = keys->addKeyframe(x, qix::Real(1.0), false, true);
        key->linkInterpolators.setValue(false, false);
        key->inputInterpolator.set(in, false);
        key->outputInterpolator.set(out, false);
        return keys;
    };
    const auto f = separate();
    f->getComponentPointer(0)->set(withKeyAt(1.0, bezierOf(0.2, 0.5), easeOf("QuadFunctionShape")).get(), true);
    f->getComponentPointer(1)->set(withKeyAt(1.0, bezierOf(0.4, -2.0), easeOf("CubicFunctionShape")).get(), true);
    // The third component has no key at 1: it takes no part.
    f->getComponentPointer(2)->set(realKeys({0.0, 3.0}).get(), true);

    const qix::Ref<kavel::Keyframe> key(f->createKeyframe(1.0));
    ASSERT_NE(key.get(), nullptr);
    EXPECT_DOUBLE_EQ(key->getPositionValue(), 1.0);
    EXPECT_TRUE(key->getKeyValue()->equals(*vectorOf(1.0, 1.0, 10.0))) << key->getKeyValue()->toString();

    const auto* bezier = dynamic_cast<const kavel::BezierKeyframeInterpolator*>(key->inputInterpolator.get());
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->getClass(), qix::findClass("BezierKeyframeInterpolator(Vector3d(Real))"));
    EXPECT_NEAR(bezier->timeProportion.getValue(), 0.3, 1e-12);
    ASSERT_NE(bezier->getSlope(), nullptr);
    EXPECT_DOUBLE_EQ(numberOf(bezier->getSlope()->getNumericComponent(0)), 0.5);
    EXPECT_DOUBLE_EQ(numberOf(bezier->getSlope()->getNumericComponent(1)), -2.0);
    EXPECT_DOUBLE_EQ(numberOf(bezier->getSlope()->getNumericComponent(2)), 0.0);

    const auto* ease = dynamic_cast<const kavel::EaseKeyframeInterpolator*>(key->outputInterpolator.get());
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->function.get(), qix::findClass("CubicFunctionShape")) << "the last component's settings";

    // Keys that disagree, or no key at x: the base's key, with no interpolators.
    f->getComponentPointer(1)->set(
        withKeyAt(1.0, interpolatorOf("LinearKeyframeInterpolator"), easeOf("CubicFunctionShape")).get(), true);
    const qix::Ref<kavel::Keyframe> mixed(f->createKeyframe(1.0));
    ASSERT_NE(mixed.get(), nullptr);
    EXPECT_EQ(mixed->inputInterpolator.get(), nullptr);
    EXPECT_NE(dynamic_cast<const kavel::EaseKeyframeInterpolator*>(mixed->outputInterpolator.get()), nullptr);
    const qix::Ref<kavel::Keyframe> elsewhere(f->createKeyframe(2.0));
    ASSERT_NE(elsewhere.get(), nullptr);
    EXPECT_EQ(elsewhere->inputInterpolator.get(), nullptr);
    EXPECT_EQ(elsewhere->outputInterpolator.get(), nullptr);
    // All empty: still a key of the output.
    const qix::Ref<kavel::Keyframe> empty(separate()->createKeyframe(0.0));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->getKeyValue()->getClass(), qix::findClass(vector3));
}

TEST_F(ComponentFunctions, CopyingCopiesEachSetComponentIntoANewFunctionOfItsClass)
{
    const auto f = separate();
    f->getComponentPointer(0)->set(constantReal(4.0).get(), true);
    f->getComponentPointer(2)->set(realKeys({0.0, 2.0}).get(), true);
    const auto target = separate();
    const auto kept = constantReal(8.0);
    target->getComponentPointer(1)->set(kept.get(), true);
    f->copyFunction(0.0, *target);

    ASSERT_NE(target->getComponent(0), nullptr);
    EXPECT_NE(target->getComponent(0), f->getComponent(0));
    EXPECT_EQ(target->getComponent(0)->getClass(), f->getComponent(0)->getClass());
    EXPECT_TRUE(target->getComponent(0)->equals(*f->getComponent(0)));
    EXPECT_EQ(target->getComponent(1), kept.get()) << "an empty component leaves the target's";
    const auto* keys = dynamic_cast<const kavel::KeyframeFunction*>(target->getComponent(2));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->getNumKeyframes(), 2u);
    EXPECT_EQ(keys->getOwner(), target->getComponentPointer(2));
}

// The text format names members by identifiers only: the component of a
// number, declared "<unnamed component>", is stored as "unnamedComponent".
TEST_F(ComponentFunctions, TheComponentOfANumberIsStoredUnderANameTheTextCanHold)
{
    const auto f = separate("SeparateFunction({input=Seconds,output=Real})");
    const auto constant = makeByName<kavel::ConstantFunction>("ConstantFunction({input=Seconds,output=Real})");
    qix::Object::castTo<qix::Number>(constant->getValue())->setNumericValue(-1.5);
    f->getComponentPointer(0)->set(constant.get(), true);
    const juce::String text = qix::exportObjectToState(*f, 0)->toText();
    EXPECT_TRUE(text.contains("unnamedComponent = ")) << text;
    EXPECT_FALSE(text.contains("<unnamed component>")) << text;
    qix::ExecutionContext context;
    const qix::StatePtr parsed = qix::State::parse(context, text, "stored");
    ASSERT_NE(parsed, nullptr) << text;
    const auto loaded = separate("SeparateFunction({input=Seconds,output=Real})");
    ASSERT_TRUE(loaded->loadFromState(context, *parsed));
    const auto* c = dynamic_cast<const kavel::ConstantFunction*>(loaded->getComponent(0));
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(numberOf(c->getValue()), -1.5);
    EXPECT_EQ(loaded->getVariableByName("<unnamed component>"), loaded->getComponentPointer(0));
}

TEST_F(ComponentFunctions, ComponentsGoWithTheirFunctionAndTellItOfTheirChanges)
{
    ComponentDeletions deletions;
    {
        const auto f = separate();
        const auto constant = constantReal(1.0);
        deletions.watch(*constant);
        f->getComponentPointer(0)->set(constant.get(), true);
        const ComponentCounter counter(*f);
        qix::Object::castTo<qix::Number>(constant->getValue())->setNumericValue(2.0);
        EXPECT_GT(counter.changes, 0) << "a change inside a component";

        // Stored and read back: nothing lost.
        const qix::StatePtr state = qix::exportObjectToState(*f, 0);
        ASSERT_NE(state, nullptr);
        const auto loaded = separate();
        qix::ExecutionContext context;
        ASSERT_TRUE(loaded->loadFromState(context, *state));
        const auto* c = dynamic_cast<const kavel::ConstantFunction*>(loaded->getComponent(0));
        ASSERT_NE(c, nullptr);
        EXPECT_DOUBLE_EQ(numberOf(c->getValue()), 2.0);
        EXPECT_EQ(loaded->getComponent(1), nullptr);
        EXPECT_EQ(qix::exportObjectToState(*loaded, 0)->toText(), state->toText());
        EXPECT_EQ(deletions.deleted, 0);
    }
    EXPECT_EQ(deletions.deleted, 1) << "deleted with the function";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
