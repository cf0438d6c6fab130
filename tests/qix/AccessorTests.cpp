// Edits through accessors: unnamed edits form no undo step, a named edit forms
// one (from the backup's state when there is one), and a selection accessor
// edits the corresponding variable of every selected element together.

#include "EditingTestSupport.h"

#include <qix/state/Accessor.h>
#include <qix/containers/ObjectSelection.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using editing::Item;
using editing::Value;

struct ChangeCounter : qix::View
{
    int count = 0;
    void objectChanged(qix::Object*, qix::Object*) override { ++count; }
};

class AccessorFixture : public editing::EditingFixture
{
protected:
    static std::unique_ptr<Value> valueOf(int64_t v)
    {
        auto value = std::make_unique<Value>();
        value->set(v, false);
        return value;
    }

    qix::Accessor& accessor() { return service->accessor; }
};

using Accessors = AccessorFixture;

TEST_F(Accessors, NonEditableVariablesAreLeftAlone)
{
    Item* item = appendItem("A", 1);
    const int steps = numSteps();
    const size_t sent = target.batches.size();
    accessor().assign(item->fixed, *valueOf(5), "Set fixed", nullptr);
    accessor().assign(item->fixed, *valueOf(5), {}, nullptr);
    EXPECT_EQ(item->fixed.get(), 0);
    EXPECT_EQ(numSteps(), steps);
    EXPECT_EQ(target.batches.size(), sent) << "no transaction was opened";
}

TEST_F(Accessors, UnnamedAssignFormsNoUndoStep)
{
    Item* item = appendItem("A", 1);
    const int steps = numSteps();
    accessor().assign(item->value, *valueOf(4), {}, nullptr);
    EXPECT_EQ(item->value.get(), 4);
    EXPECT_EQ(numSteps(), steps);
}

TEST_F(Accessors, NamedAssignFormsOneStepWithOrWithoutBackup)
{
    Item* item = appendItem("A", 1);
    const int steps = numSteps();

    accessor().assign(item->value, *valueOf(2), "Set value", nullptr);
    EXPECT_EQ(item->value.get(), 2);
    EXPECT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Set value");

    // A drag: a backup, live unnamed edits, then the named one.
    qix::Ref<qix::Object> backup(accessor().backup(item->value));
    ASSERT_NE(backup.get(), nullptr);
    EXPECT_EQ(backup->getOwner(), nullptr);
    for (int v : {3, 4, 5})
        accessor().assign(item->value, *valueOf(v), {}, nullptr);
    accessor().assign(item->value, *valueOf(6), "Drag value", backup.get());
    EXPECT_EQ(item->value.get(), 6);
    EXPECT_EQ(numSteps(), steps + 2);

    history->undo();
    EXPECT_EQ(item->value.get(), 2) << "one step back to the backup's value";
    history->undo();
    EXPECT_EQ(item->value.get(), 1);
    history->redo();
    history->redo();
    EXPECT_EQ(item->value.get(), 6);
}

TEST_F(Accessors, NamedAssignInsideATransactionUnitStartsFromTheBackup)
{
    document->unit.a.set(1, false);
    qix::Ref<qix::Object> backup(accessor().backup(document->unit.a));
    accessor().assign(document->unit.a, *valueOf(7), {}, nullptr);
    accessor().assign(document->unit.a, *valueOf(9), "Set a", backup.get());
    EXPECT_EQ(document->unit.a.get(), 9);
    EXPECT_EQ(lastStepName(), "Set a");
    history->undo();
    EXPECT_EQ(document->unit.a.get(), 1);
}

// --- selection accessors -----------------------------------------------------------------------

class SelectionAccessors : public AccessorFixture
{
protected:
    void SetUp() override
    {
        AccessorFixture::SetUp();
        selection = qix::Ref<qix::ObjectSelection>(make<qix::ObjectSelection>("ObjectSelection"));
        selectionAccessor.selection.set(selection.get(), false);
    }

    void TearDown() override
    {
        selectionAccessor.selection.set(nullptr, false);
        selection = {};
        AccessorFixture::TearDown();
    }

    void select(const std::vector<Item*>& items)
    {
        for (auto* item : items)
            selection->add(item, false, true);
    }

    qix::Ref<qix::ObjectSelection> selection;
    qix::SelectionAccessor selectionAccessor;
};

TEST_F(SelectionAccessors, TransactionNameNamesTheSelectionFromTwoObjectsOn)
{
    struct Case
    {
        int selected;
        const char* name;
    };
    const Case cases[] = {
        {0, "Set value"}, {1, "Set value"}, {2, "Set value in A and B"}, {3, "Set value in A, B and C"}};
    std::vector<Item*> items = {appendItem("A", 1), appendItem("B", 2), appendItem("C", 3)};
    int64_t next = 10;
    for (const auto& c : cases)
    {
        selection->clear(false);
        select(std::vector<Item*>(items.begin(), items.begin() + c.selected));
        selectionAccessor.assign(items[0]->value, *valueOf(++next), "Set value", nullptr);
        EXPECT_EQ(lastStepName(), c.name) << c.selected << " selected";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(items[static_cast<size_t>(i)]->value.get() == next, i == 0 || (c.selected >= 2 && i < c.selected))
                << c.selected << " selected, item " << i;
    }
}

TEST_F(SelectionAccessors, OneUndoRestoresEveryEditedObject)
{
    std::vector<Item*> items = {appendItem("A", 1), appendItem("B", 2), appendItem("C", 3)};
    select(items);
    const int steps = numSteps();
    selectionAccessor.assign(items[1]->value, *valueOf(8), "Set value", nullptr);
    for (auto* item : items)
        EXPECT_EQ(item->value.get(), 8);
    EXPECT_EQ(numSteps(), steps + 1);
    history->undo();
    EXPECT_EQ(items[0]->value.get(), 1);
    EXPECT_EQ(items[1]->value.get(), 2);
    EXPECT_EQ(items[2]->value.get(), 3);
}

TEST_F(SelectionAccessors, BackupMakesOneStepFromEachObjectsOwnState)
{
    std::vector<Item*> items = {appendItem("A", 1), appendItem("B", 2), appendItem("C", 3)};
    select(items);
    qix::Ref<qix::Object> backup(selectionAccessor.backup(items[0]->value));
    auto* clones = dynamic_cast<qix::SelectionAccessorBackup*>(backup.get());
    ASSERT_NE(clones, nullptr);
    EXPECT_EQ(clones->getNumClones(), 3);
    EXPECT_EQ(backup->getClass(), qix::Object::getStaticClass());

    selectionAccessor.assign(items[0]->value, *valueOf(5), {}, nullptr);
    const int steps = numSteps();
    selectionAccessor.assign(items[0]->value, *valueOf(6), "Drag value", backup.get());
    EXPECT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Drag value in A, B and C");
    history->undo();
    EXPECT_EQ(items[0]->value.get(), 1);
    EXPECT_EQ(items[1]->value.get(), 2);
    EXPECT_EQ(items[2]->value.get(), 3);
}

TEST_F(SelectionAccessors, BackupReportsOnlyTheObjectsWhoseValueChanged)
{
    // Each selected object before the edit (its backup) and just before the
    // named assign of 4; only those whose value moved away from the backup
    // are reported and recorded.
    struct Case
    {
        const char* label;
        int64_t backup;
        int64_t beforeAssign;
        bool changed;
    };
    const Case cases[] = {
        {"A", 4, 4, false}, // at the value all along
        {"B", 2, 4, true},  // moved to the value by a live edit since the backup
        {"C", 3, 3, true},  // set by the assign
    };
    std::vector<Item*> items;
    for (const auto& c : cases)
        items.push_back(appendItem(c.label, c.backup));
    select(items);
    qix::Ref<qix::Object> backup(selectionAccessor.backup(items[0]->value));
    for (size_t i = 0; i < items.size(); ++i)
        if (cases[i].beforeAssign != cases[i].backup)
            accessor().assign(items[i]->value, *valueOf(cases[i].beforeAssign), {}, nullptr);

    std::vector<std::unique_ptr<ChangeCounter>> counters;
    std::vector<uint64_t> changes;
    for (auto* item : items)
    {
        counters.push_back(std::make_unique<ChangeCounter>());
        counters.back()->observe(&item->value);
        changes.push_back(item->value.getNumChanges());
    }
    const int steps = numSteps();
    selectionAccessor.assign(items[0]->value, *valueOf(4), "Set value", backup.get());
    EXPECT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Set value in A, B and C");
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i]->value.get(), 4) << cases[i].label;
        EXPECT_EQ(counters[i]->count > 0, cases[i].changed) << cases[i].label;
        EXPECT_EQ(items[i]->value.getNumChanges() > changes[i], cases[i].changed) << cases[i].label;
    }
    history->undo();
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->value.get(), cases[i].backup) << cases[i].label;
}

TEST_F(SelectionAccessors, LeavesOutElementsWhoseVariableIsNotEditable)
{
    std::vector<Item*> items = {appendItem("A", 1), appendItem("B", 2)};
    select(items);
    std::vector<qix::Object*> targets;
    EXPECT_TRUE(selectionAccessor.collectTargets(items[0]->fixed, targets));
    EXPECT_TRUE(targets.empty()) << "the read-only variable is not editable anywhere";
    targets.clear();
    EXPECT_TRUE(selectionAccessor.collectTargets(items[0]->value, targets));
    EXPECT_EQ(targets, (std::vector<qix::Object*>{&items[0]->value, &items[1]->value}));
}

TEST_F(SelectionAccessors, VariableOutsideTheSelectionIsEditedAlone)
{
    std::vector<Item*> items = {appendItem("A", 1), appendItem("B", 2)};
    select(items);
    std::vector<qix::Object*> targets;
    EXPECT_FALSE(selectionAccessor.collectTargets(document->value, targets));
    selectionAccessor.assign(document->value, *valueOf(3), "Set value", nullptr);
    EXPECT_EQ(document->value.get(), 3);
    EXPECT_EQ(lastStepName(), "Set value");
    EXPECT_EQ(items[0]->value.get(), 1);
    EXPECT_EQ(items[1]->value.get(), 2);
}

TEST_F(SelectionAccessors, UnnamedEditOfTheSelectionFormsNoStep)
{
    std::vector<Item*> items = {appendItem("A", 1), appendItem("B", 2)};
    select(items);
    selectionAccessor.space.set(space.get(), false);
    const int steps = numSteps();
    selectionAccessor.assign(items[1]->value, *valueOf(7), {}, nullptr);
    EXPECT_EQ(items[0]->value.get(), 7);
    EXPECT_EQ(items[1]->value.get(), 7);
    EXPECT_EQ(numSteps(), steps);
    selectionAccessor.space.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
