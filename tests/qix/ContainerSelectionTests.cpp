#include "PointerTestSupport.h"

#include <qix/containers/ObjectOption.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/state/ObjectSpace.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
// A node with a selection of nodes, in the space "data".
class Selections : public PointerFixture
{
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        for (auto& n : nodes)
        {
            n = make();
            attach(n.get());
        }
    }
    void TearDown() override
    {
        for (auto& n : nodes)
            if (n)
                n->detach();
        for (auto& n : nodes)
            n = {};
        PointerFixture::TearDown();
    }

    // Nodes numbered from 0, attached, each selected in order.
    void selectNumbered(std::vector<qix::Ref<PtNode>>& many, qix::ObjectSelection& selection)
    {
        for (size_t i = 0; i < many.size(); ++i)
        {
            many[i] = make();
            many[i]->value.setValue(static_cast<int>(i), false);
            attach(many[i].get());
            selection.add(many[i].get(), false, false);
        }
    }

    qix::Ref<PtNode> nodes[3];
};

// Brought up to date, the selection's contiguous list of held targets names
// what each entry holds, and nothing past the end: a pass that reads its
// targets from it never meets an object that went.
void expectHeldTargetsInStep(const qix::ObjectSelection& selection, const juce::String& when)
{
    selection.update();
    const int count = selection.getHeldCount();
    ASSERT_EQ(count, selection.size()) << when;
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(selection.getHeldTarget(i), selection.getElement(i)) << when << ", entry " << i;
    EXPECT_EQ(selection.getHeldTarget(count), nullptr) << when;
    EXPECT_EQ(selection.getHeldTarget(-1), nullptr) << when;
}

struct Labelled : qix::ObjectSelection
{
    juce::String getElementLabel(qix::Object* object) const override
    {
        return juce::String::charToString(
            static_cast<juce::juce_wchar>('A' + static_cast<PtNode*>(object)->value.get()));
    }
};
} // namespace

TEST_F(Selections, OnlyLiveTargetsCountAndThePurgeNotifiesOnce)
{
    qix::ObjectSelection selection;
    for (auto& n : nodes)
        selection.add(n.get(), false, false);
    ChangeCounter counter;
    counter.directOnly = true;
    counter.observe(&selection);

    nodes[0] = {};
    nodes[2] = {};
    EXPECT_TRUE(selection.getPurgeTrigger().isPending()) << "the purge waits for the next read or the service";
    const int before = counter.count;
    EXPECT_EQ(selection.getNumElements(), 1u);
    EXPECT_EQ(counter.count, before + 1) << "one notification for the whole purge";
    EXPECT_EQ(selection.getElement(0), nodes[1].get());
    EXPECT_EQ(selection.getNumElements(), 1u);
    EXPECT_EQ(counter.count, before + 1);
}

// Many targets going at once, every other one: the survivors keep their
// order, the purge tells once, and a target gone after the purge was asked
// for is dropped by the same purge.
TEST_F(Selections, TargetsGoneTogetherArePurgedInOnePassKeepingTheOrder)
{
    std::vector<qix::Ref<PtNode>> many(40);
    qix::ObjectSelection selection;
    selectNumbered(many, selection);
    ChangeCounter counter;
    counter.directOnly = true;
    counter.observe(&selection);
    for (size_t i = 0; i < many.size(); i += 2)
    {
        many[i]->detach();
        many[i] = {};
    }
    const int before = counter.count;
    ASSERT_EQ(selection.getNumElements(), many.size() / 2);
    EXPECT_EQ(counter.count, before + 1);
    for (int i = 0; i < selection.size(); ++i)
        EXPECT_EQ(static_cast<PtNode*>(selection.getElement(i))->value.get(), 2 * i + 1) << i;
    for (auto& n : many)
        if (n)
            n->detach();
}

// An entry whose target goes is known as the selection's own by its owner,
// not looked for in the list: targets going one at a time, each after a
// read, are each dropped by a purge of their own, in order; the target of an
// entry removed before it went asks for no purge.
TEST_F(Selections, EachTargetGoingAloneIsDroppedAndARemovedEntryAsksForNoPurge)
{
    std::vector<qix::Ref<PtNode>> many(6);
    qix::ObjectSelection selection;
    selectNumbered(many, selection);
    selection.remove(many[5].get(), false);
    many[5]->detach();
    many[5] = {};
    EXPECT_FALSE(selection.getPurgeTrigger().isPending()) << "the entry went with its removal";
    ASSERT_EQ(selection.getNumElements(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        many[i]->detach();
        many[i] = {};
        EXPECT_TRUE(selection.getPurgeTrigger().isPending()) << i;
        ASSERT_EQ(selection.getNumElements(), 4 - i) << i;
        for (int k = 0; k < selection.size(); ++k)
            EXPECT_EQ(static_cast<PtNode*>(selection.getElement(k))->value.get(), static_cast<int>(i) + 1 + k) << i;
    }
}

TEST_F(Selections, TargetThatReturnsBeforeThePurgeKeepsItsPlace)
{
    qix::ObjectSelection selection;
    selection.attach(space.get(), nullptr, nullptr);
    for (auto& n : nodes)
        selection.add(n.get(), false, false);
    const uint64_t uid = nodes[1]->getUid();
    nodes[1]->detach();
    nodes[1]->setUid(uid);
    attach(nodes[1].get());
    EXPECT_EQ(selection.getNumElements(), 3u);
    EXPECT_EQ(selection.getElement(1), nodes[1].get());
    expectHeldTargetsInStep(selection, "the target back");
    selection.detach();
}

// Every way the list changes, one after another on one long list (long
// enough for removals to leave holes), each followed by a check that the
// held targets agree with the entries: appended, inserted, removed from the
// middle or by index, targets going alone or while a purge is pending, a
// target coming back under its uid as another object, lists set, loaded,
// copied and cleared.
TEST_F(Selections, HeldTargetsFollowEveryChangeOfTheList)
{
    std::vector<qix::Ref<PtNode>> many(48);
    qix::ObjectSelection selection;
    selection.attach(space.get(), nullptr, nullptr);
    selectNumbered(many, selection);
    const auto gone = [&](size_t i) {
        many[i]->detach();
        many[i] = {};
    };
    const struct
    {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"appended", [&] { selection.add(nodes[0].get(), false, false); }},
        {"inserted", [&] { selection.add(nodes[1].get(), false, false, 3); }},
        {"removed from the long list", [&] { selection.remove(many[10].get(), true); }},
        {"appended after a hole", [&] { selection.add(nodes[2].get(), false, false); }},
        {"removed by index", [&] { selection.removeAt(0, true); }},
        {"a target gone", [&] { gone(20); }},
        {"two targets gone before one read",
         [&] {
             gone(21);
             gone(30);
         }},
        {"a target back as another object under its uid",
         [&] {
             const uint64_t uid = many[40]->getUid();
             many[40]->detach();
             many[40] = make();
             many[40]->setUid(uid);
             attach(many[40].get());
         }},
        {"removed, then its neighbour gone",
         [&] {
             selection.remove(many[41].get(), true);
             gone(42);
         }},
        {"loaded",
         [&] {
             qix::ObjectSelection other;
             other.attach(space.get(), nullptr, nullptr);
             for (size_t i = 0; i < many.size(); i += 3)
                 if (many[i])
                     other.add(many[i].get(), false, false);
             const auto state = stateOf(other);
             other.detach();
             qix::ExecutionContext context;
             ASSERT_TRUE(selection.loadFromState(context, *state));
         }},
        {"set",
         [&] {
             selection.setElements({nodes[2].get(), nodes[0].get()}, true);
         }},
        {"copied",
         [&] {
             qix::ObjectSelection other;
             for (auto& n : many)
                 if (n)
                     other.add(n.get(), false, false);
             other.copyTo(selection);
         }},
        {"removed inside", [&] { selection.removeInside(many[1].get(), false, true); }},
        {"single", [&] { selection.setSingle(nodes[1].get(), true); }},
        {"cleared", [&] { selection.clear(true); }},
    };
    for (const auto& step : steps)
    {
        step.change();
        expectHeldTargetsInStep(selection, step.name);
    }
    selection.detach();
    for (auto& n : many)
        if (n)
            n->detach();
}

// Removals from a long list, checked against a plain list after every step:
// each removal takes the first entry of its target and notifies once, a
// removal of an unlisted object changes nothing, and what the list reads
// keeps its order whatever the order of removal, the reads between the
// removals, the entries added meanwhile and the targets going on their own.
TEST_F(Selections, RemovalsFromALongListInAnyOrderKeepTheRestInOrder)
{
    constexpr int count = 100;
    enum class Step
    {
        remove,
        add,
        read,
        go
    };
    struct Op
    {
        Step step;
        int value;
    };
    const auto removals = [](std::vector<int> values) {
        std::vector<Op> ops;
        for (int v : values)
            ops.push_back({Step::remove, v});
        return ops;
    };
    const auto withReads = [](const std::vector<Op>& ops) {
        std::vector<Op> read;
        for (const Op& op : ops)
        {
            read.push_back(op);
            read.push_back({Step::read, 0});
        }
        return read;
    };
    std::vector<int> forward(count), backward(count), oddThenEven;
    for (int i = 0; i < count; ++i)
    {
        forward[static_cast<size_t>(i)] = i;
        backward[static_cast<size_t>(i)] = count - 1 - i;
    }
    for (int i = 1; i < count; i += 2)
        oddThenEven.push_back(i);
    for (int i = 0; i < count; i += 2)
        oddThenEven.push_back(i);
    std::vector<Op> readdedAndGone = removals({3, 4, 5, 60, 61});
    readdedAndGone.push_back({Step::add, 4});
    readdedAndGone.push_back({Step::remove, 70});
    readdedAndGone.push_back({Step::go, 80});
    readdedAndGone.push_back({Step::remove, 81});
    readdedAndGone.push_back({Step::remove, 4});
    readdedAndGone.push_back({Step::remove, 90});
    readdedAndGone.push_back({Step::add, 90});
    readdedAndGone.push_back({Step::read, 0});
    readdedAndGone.push_back({Step::remove, 91});
    readdedAndGone.push_back({Step::remove, 90});
    readdedAndGone.push_back({Step::add, 3});

    const struct
    {
        const char* name;
        std::vector<Op> ops;
    } cases[] = {
        {"front to back", removals(forward)},
        {"back to front", removals(backward)},
        {"odd then even", removals(oddThenEven)},
        {"back to front, read after each", withReads(removals(backward))},
        {"odd then even, read after each", withReads(removals(oddThenEven))},
        {"the duplicate's two entries, first one first", removals({7, 7, 7, 8})},
        {"one never listed", removals({5, 5, 6})},
        {"added, gone and removed in turn", readdedAndGone},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<qix::Ref<PtNode>> many(count);
        qix::ObjectSelection selection;
        selectNumbered(many, selection);
        // Node 7 is listed twice: its second entry is the last one.
        selection.add(many[7].get(), false, false);
        std::vector<int> expected(forward);
        expected.push_back(7);
        ChangeCounter counter;
        counter.directOnly = true;
        counter.observe(&selection);
        int removalsDone = 0;
        // A target gone is dropped, with a change of its own, at the next read.
        bool purgeOwed = false;
        int changesBeforeRead = 0;
        const auto check = [&](size_t at) {
            changesBeforeRead = counter.count;
            std::vector<int> listed;
            for (qix::Object* t : selection.getTargets())
                listed.push_back(t != nullptr ? static_cast<int>(static_cast<PtNode*>(t)->value.get()) : -1);
            EXPECT_EQ(listed, expected) << "after step " << at;
            expectHeldTargetsInStep(selection, "after step " + juce::String(static_cast<int>(at)));
            EXPECT_EQ(counter.count, changesBeforeRead + (purgeOwed ? 1 : 0)) << "read after step " << at;
            purgeOwed = false;
            for (size_t k = 0; k < expected.size(); ++k)
                EXPECT_EQ(selection.indexOf(many[static_cast<size_t>(expected[k])].get()),
                          static_cast<int>(std::find(expected.begin(), expected.end(), expected[k]) - expected.begin()))
                    << "after step " << at;
        };
        for (size_t at = 0; at < c.ops.size(); ++at)
        {
            const Op& op = c.ops[at];
            qix::Ref<PtNode>& node = many[static_cast<size_t>(op.value)];
            switch (op.step)
            {
                case Step::remove: {
                    // Its own change alone: the drop of a target gone waits
                    // for the next read.
                    const int before = counter.count;
                    const auto first = std::find(expected.begin(), expected.end(), op.value);
                    selection.remove(node.get(), true);
                    if (first != expected.end())
                    {
                        expected.erase(first);
                        ++removalsDone;
                        EXPECT_EQ(counter.count, before + 1) << "removal at step " << at;
                    }
                    else
                        EXPECT_EQ(counter.count, before) << "removal at step " << at;
                    break;
                }
                case Step::add: {
                    // An addition brings the list up to date first.
                    const int before = counter.count;
                    selection.add(node.get(), false, false);
                    expected.push_back(op.value);
                    EXPECT_EQ(counter.count, before + (purgeOwed ? 1 : 0)) << "addition at step " << at;
                    purgeOwed = false;
                    break;
                }
                case Step::read: check(at); break;
                case Step::go:
                    node->detach();
                    node = {};
                    std::erase(expected, op.value);
                    purgeOwed = true;
                    break;
            }
        }
        check(c.ops.size());
        EXPECT_GT(removalsDone, 0);
        counter.unobserve(&selection);
        for (auto& n : many)
            if (n)
                n->detach();
    }
}

// Records the entries of a selection the space tells of (once each), and the
// objects that leave the space.
class SelectionEntryLedger : public qix::ObjectSpaceView
{
public:
    explicit SelectionEntryLedger(const qix::Object* s) : selection(s) {}
    ~SelectionEntryLedger() override
    {
        if (getSpace() != nullptr)
            getSpace()->removeView(this);
    }
    void objectCreated(qix::Object* object) override { note(object); }
    void objectChanged(qix::Object* object) override { note(object); }
    void objectDetached(qix::Object* object) override { detached.push_back(object); }

    void note(qix::Object* object)
    {
        if (object->getOwner() == selection && std::find(entries.begin(), entries.end(), object) == entries.end())
            entries.push_back(object);
    }

    const qix::Object* selection;
    std::vector<qix::Object*> entries;
    std::vector<qix::Object*> detached;
};

// Entries live in the selection's space: removed or purged, they leave it
// before they go, so that no view of the space keeps a deleted entry (a
// mirror of the space that had seen an entry change read it after it was gone).
TEST_F(Selections, EntriesLeaveTheSpaceBeforeTheyGo)
{
    auto selection = std::make_unique<qix::ObjectSelection>();
    selection->attach(space.get(), nullptr, nullptr);
    SelectionEntryLedger ledger(selection.get());
    space->addView(&ledger);
    for (auto& n : nodes)
        selection->add(n.get(), true, false);
    // An entry whose target goes changes: the space's views see it then.
    nodes[0] = {};
    nodes[1] = {};
    ASSERT_EQ(ledger.entries.size(), 2u);
    const auto gone = [&](size_t i) {
        return std::find(ledger.detached.begin(), ledger.detached.end(), ledger.entries[i]) != ledger.detached.end();
    };
    EXPECT_EQ(selection->getNumElements(), 1u);
    EXPECT_TRUE(gone(0) && gone(1)) << "purged";
    nodes[2] = {};
    ASSERT_EQ(ledger.entries.size(), 3u);
    EXPECT_FALSE(gone(2));
    selection->clear(true);
    EXPECT_TRUE(gone(2)) << "cleared";
    space->removeView(&ledger);
    selection->detach();
}

TEST_F(Selections, AddUniqueAndPositions)
{
    qix::ObjectSelection selection;
    selection.add(nodes[0].get(), false, true);
    selection.add(nodes[0].get(), false, true);
    EXPECT_EQ(selection.size(), 1);
    selection.add(nodes[0].get(), false, false);
    EXPECT_EQ(selection.size(), 2) << "without unique the same object may be selected twice";
    selection.add(nodes[1].get(), false, false, 99);
    EXPECT_EQ(selection.getElement(1), nodes[1].get()) << "an explicit position never appends";
    selection.add(nodes[2].get(), false, false, -5);
    EXPECT_EQ(selection.getElement(0), nodes[2].get());
}

TEST_F(Selections, LabelsAndText)
{
    Labelled selection;
    EXPECT_EQ(selection.getLabel(), "<Empty selection>");
    EXPECT_EQ(selection.toString(), "{}");
    for (int i = 0; i < 3; ++i)
    {
        nodes[i]->value.set(i);
        selection.add(nodes[i].get(), false, false);
    }
    EXPECT_EQ(selection.getLabel(), "A, B and C");
    selection.setSingle(nodes[1].get(), false);
    EXPECT_EQ(selection.getLabel(), "B");
}

TEST_F(Selections, SetElementsRebuildsOnlyWhenTheListDiffers)
{
    qix::ObjectSelection selection;
    ChangeCounter counter;
    counter.observe(&selection);
    const std::vector<qix::Object*> list{nodes[0].get(), nodes[1].get()};
    selection.setElements(list, true);
    EXPECT_EQ(counter.count, 1);
    selection.setElements(list, true);
    EXPECT_EQ(counter.count, 1);
    selection.setElementsReversed(list, true);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(selection.getTargets(), (std::vector<qix::Object*>{nodes[1].get(), nodes[0].get()}));
}

TEST_F(Selections, InsideAndContainingTests)
{
    nodes[0]->child.set(fresh(), true);
    PtNode* inner = nodes[0]->child.get();
    qix::ObjectSelection selection;
    selection.add(nodes[0].get(), false, false);
    selection.add(inner, false, false);
    selection.add(nodes[1].get(), false, false);
    EXPECT_EQ(selection.findContaining(&inner->value, false), nodes[0].get());
    EXPECT_TRUE(selection.containsInside(nodes[0].get(), true));
    EXPECT_FALSE(selection.containsInside(nodes[2].get(), false));
    EXPECT_FALSE(selection.haveCommonOwner());
    EXPECT_EQ(selection.getCommonClass(), qix::findClass("PtNode"));
    EXPECT_TRUE(selection.doAllInheritFrom(qix::findClass("PtNode")));

    selection.removeInside(nodes[0].get(), true, true);
    EXPECT_EQ(selection.getTargets(), (std::vector<qix::Object*>{nodes[0].get(), nodes[1].get()}));
    selection.removeInside(nodes[0].get(), false, true);
    EXPECT_EQ(selection.getTargets(), (std::vector<qix::Object*>{nodes[1].get()}));
    EXPECT_TRUE(selection.isSingleOfClass(qix::findClass("PtNode")));
}

TEST_F(Selections, SaveLoadAndCopy)
{
    qix::ObjectSelection selection;
    selection.attach(space.get(), nullptr, nullptr);
    selection.add(nodes[0].get(), false, false);
    selection.add(nodes[1].get(), false, false);
    auto loose = make();
    selection.add(loose.get(), false, false);
    const auto state = stateOf(selection);
    ASSERT_EQ(state->getNumVariables(), 2) << "a target without uid is not written";

    qix::ObjectSelection loaded;
    loaded.attach(space.get(), nullptr, nullptr);
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded.loadFromState(context, *state));
    EXPECT_EQ(loaded.getTargets(), (std::vector<qix::Object*>{nodes[0].get(), nodes[1].get()}));

    ChangeCounter counter;
    counter.observe(&loaded);
    ASSERT_TRUE(loaded.loadFromState(context, *state));
    EXPECT_EQ(counter.count, 0) << "the same targets in the same order";

    qix::ObjectSelection copy;
    selection.copyTo(copy);
    EXPECT_TRUE(copy.equals(selection));
    EXPECT_FALSE(copy.equals(loaded));
    loose = {};
    EXPECT_TRUE(copy.equals(loaded)) << "brought up to date first";
    selection.detach();
    loaded.detach();
}

TEST_F(Selections, EditabilityOfAnyAndOfAllTargets)
{
    // The targets are values of options: a disabled option's value cannot be edited.
    struct Case
    {
        std::vector<bool> editable;
        bool any;
        bool all;
    };
    const Case cases[] = {
        {{}, false, true},
        {{true}, true, true},
        {{false}, false, false},
        {{true, false}, true, false},
        {{false, false}, false, false},
        {{true, true, true}, true, true},
    };
    for (const auto& c : cases)
    {
        std::vector<std::unique_ptr<qix::Option<PtValue>>> options;
        qix::ObjectSelection selection;
        for (const bool editable : c.editable)
        {
            options.push_back(std::make_unique<qix::Option<PtValue>>());
            options.back()->setEnabled(editable);
            selection.add(options.back()->getValue(), false, false);
        }
        EXPECT_EQ(selection.isAnyEditable(), c.any) << c.editable.size() << " targets";
        EXPECT_EQ(selection.areAllEditable(), c.all) << c.editable.size() << " targets";
        selection.clear(false);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
