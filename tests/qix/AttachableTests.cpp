// Attachables: bound to one target, told of its changes once they observe it,
// re-evaluating its editability when something it depends on changes, naming
// the edits of the target, and accepting targets by their class rules.

#include "EditingTestSupport.h"

#include <qix/state/Accessor.h>
#include <qix/runtime/Attachable.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using editing::Item;
using editing::Value;

// A widget-like object bound to a target: records what it is told.
class Widget : public qix::Object, public qix::Attachable
{
public:
    juce::StringArray calls;
    void targetChanged() override { calls.add("changed"); }
    void editabilityChanged(bool editable) override { calls.add(editable ? "editable" : "not editable"); }

    QIX_CLASS(Widget, Object, .attributes = {{"target", "EditingItem"}})
};

// Its value may be edited only while the settings' value is 0.
class Gate : public qix::Object
{
public:
    Item settings;
    Value value;

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override
    {
        if (variable != &value)
            return qix::Object::declareVariableDependencies(variable, declarator);
        declarator.declare(const_cast<Item*>(&settings));
        return settings.value.get() == 0 && declareDependencies(declarator);
    }

    QIX_CLASS(Gate, Object, .members = {{QIX_MEMBER(settings)}, {QIX_MEMBER(value)}})
};

// Holds an accessor of its own and points at a target.
class Panel : public qix::Object
{
public:
    qix::Accessor accessor;
    qix::WeakPointer<Item> target;
    Value inner;

    QIX_CLASS(Panel, Object, .members = {{QIX_MEMBER(accessor)}, {QIX_MEMBER(target)}, {QIX_MEMBER(inner)}})
};

// Attachables that accept targets by one class rule each.
struct Rule
{
    const char* name;
    const char* attribute;
    const char* literal;
};
constexpr Rule rules[] = {{"AnyTarget", nullptr, nullptr},
                          {"ItemTarget", "target", "EditingItem"},
                          {"NoAncestorAccepted", "requiresAncestorOfClass", "{}"},
                          {"InsideADocument", "requiresAncestorOfClass", "{EditingUnit, EditingDocument}"},
                          {"NeedsAUnit", "requiresVariableOfClass", "EditingUnit"},
                          {"NeedsVariables", "requiresVariables", "True"},
                          {"NeedsAValue", "mustBeConvertibleTo", "EditingValue"}};

qix::AttributeDeclarations ruleAttributes(const Rule& rule)
{
    if (rule.attribute == nullptr)
        return {};
    return {{rule.attribute, rule.literal}};
}

template <int N>
class RuleWidget : public qix::Object
{
    QIX_CLASS(RuleWidget, Object, .name = rules[N].name, .attributes = ruleAttributes(rules[N]))
};

class AttachablesLibrary : public qix::Library
{
public:
    AttachablesLibrary()
    {
        declare<Widget>();
        declare<Gate>();
        declare<Panel>();
        declare<RuleWidget<0>>();
        declare<RuleWidget<1>>();
        declare<RuleWidget<2>>();
        declare<RuleWidget<3>>();
        declare<RuleWidget<4>>();
        declare<RuleWidget<5>>();
        declare<RuleWidget<6>>();
    }
    juce::String getName() const override { return "Attachables"; }

private:
};

class Attachables : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override { return new AttachablesLibrary(); }

    void SetUp() override
    {
        EditingFixture::SetUp();
        widget = qix::Ref<Widget>(make<Widget>("Widget"));
    }

    void TearDown() override
    {
        widget = {};
        EditingFixture::TearDown();
    }

    qix::Attachable& attachable() { return *widget; }

    qix::Ref<Widget> widget;
};

TEST_F(Attachables, SettingTheSameTargetChangesNothing)
{
    Item* item = appendItem("A", 1);
    attachable().setTarget(item, true);
    const uint64_t changes = attachable().target.getNumChanges();
    attachable().setTarget(item, true);
    EXPECT_EQ(attachable().target.getNumChanges(), changes);
    EXPECT_TRUE(attachable().isAttached());
}

TEST_F(Attachables, ObservesOnlyOnceBroughtInLine)
{
    Item* item = appendItem("A", 1);
    attachable().setTarget(item, false);
    EXPECT_EQ(attachable().getObservedTarget(), nullptr);
    item->value.set(2);
    EXPECT_TRUE(widget->calls.isEmpty()) << "not observed yet";

    attachable().updateObservedTarget();
    EXPECT_EQ(attachable().getObservedTarget(), item);
    item->value.set(3);
    EXPECT_EQ(widget->calls, juce::StringArray("changed"));

    document->value.set(4);
    EXPECT_EQ(widget->calls.size(), 1) << "other objects are not its business";
}

TEST_F(Attachables, DetachingLeavesNothingObserved)
{
    attachable().detach(true);
    EXPECT_FALSE(attachable().isAttached());

    Item* item = appendItem("A", 1);
    attachable().setTarget(item, true);
    attachable().detach(true);
    EXPECT_EQ(attachable().getTarget(), nullptr);
    EXPECT_EQ(attachable().getObservedTarget(), nullptr);
    EXPECT_EQ(attachable().getNumObserved(), 0);
    item->value.set(5);
    EXPECT_TRUE(widget->calls.isEmpty());
}

TEST_F(Attachables, WithoutTargetNothingIsEditableOrRefreshed)
{
    EXPECT_EQ(attachable().getTargetLabel(true), "<detached>");
    EXPECT_FALSE(attachable().isTargetEditable());
    attachable().refresh();
    EXPECT_TRUE(widget->calls.isEmpty());
    EXPECT_EQ(attachable().getTargetClass(), qix::findClass("EditingItem")) << "the class attribute \"target\"";
}

TEST_F(Attachables, RefreshTellsTheTargetAndItsEditability)
{
    Item* item = appendItem("A", 1);
    attachable().setTarget(&item->fixed, false);
    attachable().refresh();
    EXPECT_EQ(widget->calls, juce::StringArray({"changed", "not editable"}));
    EXPECT_EQ(attachable().getTargetClass(), qix::findClass("EditingValue"));
}

TEST_F(Attachables, LabelsAndTransactionNames)
{
    Item* item = appendItem("A", 1);
    auto* child = make<Item>("EditingItem");
    child->name.setValue("Child", false);
    document->child.set(child, true);

    struct Case
    {
        qix::Object* target;
        bool withOwner;
        const char* label;
    };
    const Case cases[] = {
        {child, true, "Document Child"},                                    // the owned pointer is skipped
        {child, false, "Child"},         {item, true, "Document A"},        // and so is the vector
        {&item->value, true, "A Value"}, {document, true, "data Document"}, // the root hangs from its space
    };
    for (const auto& c : cases)
    {
        attachable().setTarget(c.target, false);
        EXPECT_EQ(attachable().getTargetLabel(c.withOwner), c.label);
    }

    attachable().setTarget(&item->value, false);
    EXPECT_EQ(attachable().getChangeTransactionName(), "Change A Value");
    EXPECT_EQ(attachable().getSetTransactionName("5"), "Set A Value to 5");
    EXPECT_EQ(attachable().getSetTransactionName(item->value), "Set A Value to 1");
}

TEST_F(Attachables, EditabilityIsReevaluatedWhenADependencyItselfChanges)
{
    qix::Ref<Gate> gate(make<Gate>("Gate"));
    attachable().setTarget(&gate->value, true);
    EXPECT_TRUE(attachable().isTargetEditable());

    gate->settings.value.set(1);
    EXPECT_TRUE(widget->calls.isEmpty()) << "a change inside the dependency does not count";
    gate->settings.changed();
    EXPECT_EQ(widget->calls, juce::StringArray("not editable"));
    EXPECT_FALSE(attachable().isTargetEditable());

    gate->settings.value.set(0, false);
    gate->settings.changed();
    EXPECT_EQ(widget->calls[1], "editable");

    // Detached, without bringing the observation in line: still re-evaluated, now false.
    attachable().detach(false);
    gate->settings.changed();
    EXPECT_EQ(widget->calls[2], "not editable");
}

TEST_F(Attachables, TheTargetTellsItsAttachablesWhetherItIsEditable)
{
    Item* item = appendItem("A", 1);
    attachable().setTarget(&item->value, true);
    item->value.updateAttachedEditability();
    EXPECT_EQ(widget->calls, juce::StringArray("editable"));
}

TEST_F(Attachables, AccessorsAreFoundAboveTheObjectElseOnTheService)
{
    qix::Ref<Panel> panel(make<Panel>("Panel"));
    EXPECT_EQ(qix::findAccessor(&panel->inner), &panel->accessor);
    EXPECT_EQ(qix::findAccessor(widget.get()), &service->accessor);
    EXPECT_EQ(attachable().getAccessor(), &service->accessor);

    const qix::ThreadId thread = service->getServiceThreadId();
    service->setThreadId(qix::invalidThreadId);
    EXPECT_EQ(qix::findAccessor(document), nullptr) << "no service runs on this thread";
    service->setThreadId(thread);

    Item* item = appendItem("A", 1);
    panel->target.set(item, false);
    EXPECT_EQ(qix::findTarget(&panel->inner), item);
    EXPECT_EQ(qix::findTarget(document), nullptr);
}

TEST_F(Attachables, ClassesAcceptTargetsByTheirRules)
{
    Item* item = appendItem("A", 1);
    struct Case
    {
        const char* className;
        qix::Object* object;
        bool accepted;
    };
    const Case cases[] = {
        {"AnyTarget", document, true},
        {"AnyTarget", &item->value, true},
        {"ItemTarget", item, true},
        {"ItemTarget", document, false},
        {"NoAncestorAccepted", item, false},
        {"InsideADocument", item, true},
        {"InsideADocument", &document->unit.a, true},
        {"InsideADocument", document, false},
        {"NeedsAUnit", document, true},
        {"NeedsAUnit", item, false},
        {"NeedsVariables", item, true},
        {"NeedsVariables", &item->value, false},
        {"NeedsAValue", &item->value, true},
        {"NeedsAValue", item, false},
    };
    for (const auto& c : cases)
    {
        const qix::Class* rules = qix::findClass(c.className);
        ASSERT_NE(rules, nullptr) << c.className;
        EXPECT_EQ(rules->acceptsTarget(c.object), c.accepted) << c.className << " with " << c.object->getClassName();
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
