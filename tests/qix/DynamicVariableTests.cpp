// Dynamic variables: declared at run time through a declarator, kept across
// re-declarations, saved with their values, linked to targets without copy
// loops, and old-style documents loaded as the generated classes.

#include "EditingTestSupport.h"

#include <qix/state/DynamicVariable.h>
#include <qix/core/ObjectExporter.h>
#include <qix/values/Real.h>
#include <qix/core/StateObject.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using editing::Value;

// A vector whose variables are whatever the test declares.
class TestVariables : public qix::DynamicVariableVector
{
public:
    std::function<void(qix::DynamicVariableDeclarator&)> declarations;

    void declareVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        if (declarations)
            declarations(declarator);
    }

    QIX_CLASS(TestVariables, DynamicVariableVector)
};

class VariablesHolder : public qix::Object
{
public:
    TestVariables variables;

    QIX_CLASS(VariablesHolder, Object, .members = {{QIX_MEMBER(variables)}})
};

class DynamicVariablesLibrary : public qix::Library
{
public:
    DynamicVariablesLibrary()
    {
        declare<TestVariables>();
        declare<VariablesHolder>();
    }
    juce::String getName() const override { return "DynamicVariables"; }
};

class DynamicVariables : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override { return new DynamicVariablesLibrary(); }

    void SetUp() override
    {
        EditingFixture::SetUp();
        holder = make<VariablesHolder>("VariablesHolder");
        holderPointer = qix::Ref<qix::ObjectOwnedPointer>(make<qix::ObjectOwnedPointer>("ObjectOwnedPointer"));
        holderPointer->set(holder, false);
    }

    void TearDown() override
    {
        holderPointer = {};
        EditingFixture::TearDown();
    }

    TestVariables& variables() { return holder->variables; }

    static std::unique_ptr<Value> value(int64_t v)
    {
        auto result = std::make_unique<Value>();
        result->set(v, false);
        return result;
    }

    static std::unique_ptr<qix::Percentage> percentage(double v)
    {
        auto result = std::make_unique<qix::Percentage>();
        result->setValue(v, false);
        return result;
    }

    // Declares (name, value, default) triples with the generic class.
    void declare(std::vector<std::tuple<juce::String, qix::Object*, qix::Object*>> list)
    {
        variables().declarations = [list](qix::DynamicVariableDeclarator& declarator) {
            for (const auto& [name, v, d] : list)
                declarator.declare(name, v, d, {}, qix::DynamicVariable::getStaticClass());
        };
        variables().updateVariables();
    }

    static int64_t integerOf(const qix::DynamicVariable* variable)
    {
        const auto* v = variable != nullptr ? dynamic_cast<const Value*>(variable->getValue()) : nullptr;
        return v != nullptr ? v->get() : -1;
    }

    VariablesHolder* holder = nullptr;
    qix::Ref<qix::ObjectOwnedPointer> holderPointer;
};

TEST_F(DynamicVariables, DeclaringWithTheGenericClassGeneratesTheClassOfTheValue)
{
    auto p = percentage(0.25);
    declare({{"mix", p.get(), nullptr}});
    ASSERT_EQ(variables().size(), 1);
    qix::DynamicVariable* variable = variables().getElement(0);
    ASSERT_NE(variable->getClass(), nullptr);
    EXPECT_EQ(variable->getClass()->getName(), "DynamicVariable(Percentage)");
    EXPECT_EQ(variable->getValueClass(), qix::Percentage::getStaticClass());
    EXPECT_EQ(variable->getFriendlyName(), "mix");
    auto* held = dynamic_cast<qix::Percentage*>(variable->getValue());
    ASSERT_NE(held, nullptr);
    EXPECT_DOUBLE_EQ(held->getValue(), 0.25);
    EXPECT_EQ(variable->getVariableByName("value"), held);
    EXPECT_EQ(held->getOwner(), variable);
    EXPECT_EQ(variables().findVariableIndex("mix"), 0);
    EXPECT_EQ(variables().findVariableIndex("absent"), -1);
}

TEST_F(DynamicVariables, ReDeclarationKeepsVariablesOfTheSameClassAndName)
{
    auto one = value(1);
    auto two = value(2);
    auto defaultOne = value(10);
    declare({{"a", one.get(), defaultOne.get()}, {"b", two.get(), nullptr}});
    qix::DynamicVariable* a = variables().getElement(0);
    qix::DynamicVariable* b = variables().getElement(1);
    dynamic_cast<Value*>(a->getValue())->set(5);

    // Same name and class: the same object with its current value, a new default.
    // Another class for "b": a new variable. "c" joins; order follows the declaration.
    auto newDefault = value(20);
    auto p = percentage(0.5);
    auto three = value(3);
    declare({{"c", three.get(), nullptr}, {"a", one.get(), newDefault.get()}, {"b", p.get(), nullptr}});
    ASSERT_EQ(variables().size(), 3);
    EXPECT_EQ(variables().getElement(0)->getFriendlyName(), "c");
    EXPECT_EQ(variables().getElement(1), a);
    EXPECT_EQ(integerOf(a), 5);
    ASSERT_NE(a->defaultValue.get(), nullptr);
    EXPECT_EQ(dynamic_cast<Value*>(a->defaultValue.get())->get(), 20);
    EXPECT_NE(variables().getElement(2), b);
    EXPECT_EQ(variables().getElement(2)->getValueClass(), qix::Percentage::getStaticClass());

    // Not declared again: gone.
    declare({{"c", three.get(), nullptr}});
    EXPECT_EQ(variables().size(), 1);
    EXPECT_EQ(variables().findVariableIndex("a"), -1);
}

TEST_F(DynamicVariables, UndeclarableVariablesAreReportedAndLeftOut)
{
    auto v = value(1);
    variables().declarations = [&](qix::DynamicVariableDeclarator& declarator) {
        declarator.declare("wrong", v.get(), nullptr, {}, qix::findClass("EditingValue"));
        declarator.declare("empty", nullptr, nullptr, {}, qix::DynamicVariable::getStaticClass());
        declarator.declare("ok", v.get(), nullptr, {}, qix::DynamicVariable::getStaticClass());
    };
    variables().updateVariables();
    ASSERT_EQ(variables().size(), 1);
    EXPECT_EQ(variables().getElement(0)->getFriendlyName(), "ok");
    EXPECT_EQ(errors->errors, juce::StringArray({"Could not declare the dynamic variable \"wrong\"",
                                                 "Could not declare the dynamic variable \"empty\""}));
    errors->errors.clear();
}

TEST_F(DynamicVariables, ParametersAndDefaultDescribeTheDeclaration)
{
    auto v = value(1);
    auto d = value(7);
    variables().declarations = [&](qix::DynamicVariableDeclarator& declarator) {
        declarator.declare("gain", v.get(), d.get(), {{"maximum", new qix::State(int64_t{9})}},
                           qix::DynamicVariable::getStaticClass());
    };
    variables().updateVariables();
    qix::DynamicVariable* variable = variables().getElement(0);
    EXPECT_EQ(variable->parameters.getNumElements(), 1u);
    EXPECT_EQ(variable->parameters.getClass(), qix::findClass("Map({key=String,value=State})"));
    const qix::VariableSignature& declaration = variable->getDeclaration();
    EXPECT_EQ(declaration.name, "gain");
    EXPECT_EQ(declaration.declaredClass, qix::findClass("EditingValue"));
    EXPECT_FALSE(declaration.readOnly);
    EXPECT_EQ(declaration.attributes.getInteger("maximum", 0), 9);
    ASSERT_NE(declaration.attributes.get("default"), nullptr);
    EXPECT_EQ(declaration.attributes.get("default")->getInteger(), 7);

    variable->setDefaultValue(nullptr);
    EXPECT_EQ(variable->getDeclaration().attributes.get("default"), nullptr);
}

TEST_F(DynamicVariables, SkippingDefaultsStillWritesEveryValue)
{
    auto v = value(4);
    declare({{"a", v.get(), v.get()}});
    const qix::StatePtr state = qix::exportObjectToState(variables(), qix::ExportSkipDefaults);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->getNumVariables(), 1);
    const qix::StatePtr pointee = state->getVariable(0)->getPointedState();
    ASSERT_NE(pointee, nullptr);
    const qix::StatePtr written = pointee->findVariable("value");
    ASSERT_NE(written, nullptr) << state->toString();
    EXPECT_EQ(written->getInteger(), 4);
    EXPECT_NE(pointee->findVariable("friendlyName"), nullptr);

    // And it loads back into a fresh vector.
    qix::Ref<VariablesHolder> copy(make<VariablesHolder>("VariablesHolder"));
    qix::ExecutionContext silent;
    ASSERT_TRUE(copy->variables.loadFromState(silent, *state));
    ASSERT_EQ(copy->variables.size(), 1);
    EXPECT_EQ(integerOf(copy->variables.getElement(0)), 4);
    EXPECT_EQ(copy->variables.getElement(0)->getFriendlyName(), "a");
}

TEST_F(DynamicVariables, OldStyleEntriesLoadAsTheGeneratedClass)
{
    qix::ExecutionContext silent;
    const qix::StatePtr state =
        qix::State::parse(silent, "{=> {friendlyName = \"mix\", value = => 'Percentage @5 0.75}}", "old document");
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(variables().loadFromState(silent, *state));
    ASSERT_EQ(variables().size(), 1);
    qix::DynamicVariable* variable = variables().getElement(0);
    EXPECT_EQ(variable->getClass()->getName(), "DynamicVariable(Percentage)");
    EXPECT_EQ(variable->getFriendlyName(), "mix");
    auto* held = dynamic_cast<qix::Percentage*>(variable->getValue());
    ASSERT_NE(held, nullptr);
    EXPECT_DOUBLE_EQ(held->getValue(), 0.75);
    EXPECT_EQ(state->getVariable(0)->getPointedState()->getClassExpression(), nullptr)
        << "the parsed State itself is left as it was";
}

// --- links to targets ---------------------------------------------------------------------------------

struct ChangeCounter : qix::View
{
    int count = 0;
    void objectChanged(qix::Object*, qix::Object*) override { ++count; }
};

TEST_F(DynamicVariables, LinkedVariableAndTargetFollowEachOtherOnce)
{
    auto v = value(1);
    declare({{"a", v.get(), nullptr}});
    qix::DynamicVariable* variable = variables().getElement(0);
    editing::Item* item = appendItem("Target", 0);

    variable->setTarget(&item->value, true);
    EXPECT_EQ(item->value.get(), 1) << "pushed at once";
    EXPECT_EQ(variable->getObservedTarget(), &item->value);

    ChangeCounter onValue, onTarget;
    onValue.observe(variable->getValue());
    onTarget.observe(&item->value);
    dynamic_cast<Value*>(variable->getValue())->set(2);
    EXPECT_EQ(item->value.get(), 2);
    EXPECT_EQ(onValue.count, 1);
    EXPECT_EQ(onTarget.count, 1);

    item->value.set(3);
    EXPECT_EQ(integerOf(variable), 3) << "the target's change comes back";
    EXPECT_EQ(onValue.count, 2);
    EXPECT_EQ(onTarget.count, 2) << "and is not sent to the target again";
    EXPECT_FALSE(variable->isCopying());
}

TEST_F(DynamicVariables, TargetOfAnotherClassIsLeftUntouched)
{
    auto v = value(5);
    declare({{"a", v.get(), nullptr}});
    qix::DynamicVariable* variable = variables().getElement(0);
    auto other = percentage(0.5);
    variable->setTarget(other.get(), true);
    dynamic_cast<Value*>(variable->getValue())->set(6);
    EXPECT_DOUBLE_EQ(other->getValue(), 0.5);
    variable->setTarget(nullptr, false);
    EXPECT_EQ(variable->getObservedTarget(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
