// Selections of positioned keys: their text, ranges, editability and the
// group edits in time and value.

#include "KavelSDK/SdkTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <KavelSDK/Tool/Function/PositionedKey.h>

#include <qix/state/History.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Real.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::PositionedKey;
using kavel::PositionedKeySelection;

// A key whose length and value are there when its flags say so.
class SelectionTestKey : public PositionedKey
{
public:
    qix::Seconds position;
    qix::Seconds length;
    qix::Percentage value;
    bool hasLength = false;
    bool hasValue = false;

    qix::Number* getPosition() const override { return const_cast<qix::Seconds*>(&position); }
    qix::Number* getLength() const override { return hasLength ? const_cast<qix::Seconds*>(&length) : nullptr; }
    qix::Number* getValue() const override { return hasValue ? const_cast<qix::Percentage*>(&value) : nullptr; }

    QIX_CLASS(SelectionTestKey, PositionedKey,
              .members = {{QIX_MEMBER(position)}, {QIX_MEMBER(length)}, {QIX_MEMBER(value)}})
};

// A key whose position declares no minimum.
class SelectionTestFreeKey : public SelectionTestKey
{
public:
    qix::Real at;

    qix::Number* getPosition() const override { return const_cast<qix::Real*>(&at); }

    QIX_CLASS(SelectionTestFreeKey, SelectionTestKey, .members = {{QIX_MEMBER(at)}})
};

class SelectionTestTrack : public kavel::Element
{
public:
    qix::OwnedVector<PositionedKey> keys;

    QIX_CLASS(SelectionTestTrack, Element, .members = {{QIX_MEMBER(keys)}})
};

class SelectionTestLibrary : public qix::Library
{
public:
    SelectionTestLibrary()
    {
        declare<SelectionTestKey>();
        declare<SelectionTestFreeKey>();
        declare<SelectionTestTrack>();
    }
    juce::String getName() const override { return "SelectionTest"; }
};

struct KeySpec
{
    double position;
    double length = -1; // negative: no length
    double value = -1;  // negative: no value
};

class KeySelections : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new SelectionTestLibrary(); }

    qix::Ref<SelectionTestTrack> track;
    qix::Ref<PositionedKeySelection> selection;

    void SetUp() override
    {
        SdkTest::SetUp();
        track = qix::Ref<SelectionTestTrack>(new SelectionTestTrack());
        selection = qix::Ref<PositionedKeySelection>(new PositionedKeySelection());
    }

    void TearDown() override
    {
        selection = {};
        track = {};
        SdkTest::TearDown();
    }

    // Makes the track's keys and selects them in order.
    std::vector<SelectionTestKey*> select(const std::vector<KeySpec>& specs, bool free = false)
    {
        selection->clear(false);
        track->keys.clear(true);
        std::vector<SelectionTestKey*> keys;
        std::vector<qix::Object*> selected;
        for (const KeySpec& spec : specs)
        {
            SelectionTestKey* key = free ? new SelectionTestFreeKey() : new SelectionTestKey();
            key->getPosition()->setNumericValue(spec.position);
            key->hasLength = spec.length >= 0;
            key->length.setValue(spec.length >= 0 ? spec.length : 0.0, false);
            key->hasValue = spec.value >= 0;
            key->value.setValue(spec.value >= 0 ? spec.value : 0.0, false);
            track->keys.append(key, false);
            keys.push_back(key);
            selected.push_back(key);
        }
        selection->setElements(selected, false);
        return keys;
    }

    std::vector<double> positionsOf(const std::vector<SelectionTestKey*>& keys) const
    {
        std::vector<double> positions;
        for (const SelectionTestKey* key : keys)
            positions.push_back(key->getPosition()->getNumericValue());
        return positions;
    }

    std::vector<double> selectedPositions() const
    {
        std::vector<double> positions;
        for (int i = 0; i < selection->size(); ++i)
            positions.push_back(selection->getElement(i)->getPosition()->getNumericValue());
        return positions;
    }
};

constexpr double largest = qix::Number::largest;
constexpr double lowest = qix::Number::lowest;

TEST_F(KeySelections, TheTextNamesTheCountAndTheFirstKeyLeads)
{
    EXPECT_EQ(selection->toString(), "empty");
    EXPECT_EQ(selection->getFirstKey(), nullptr);
    const auto one = select({{1.0}});
    EXPECT_EQ(selection->toString(), "key");
    EXPECT_EQ(selection->getFirstKey(), one[0]);
    const auto two = select({{2.0}, {1.0}});
    EXPECT_EQ(selection->toString(), "2 keys");
    EXPECT_EQ(selection->getFirstKey(), two[0]);
    // A key that goes leaves the selection.
    track->keys.remove(two[0], true);
    EXPECT_EQ(selection->toString(), "key");
    EXPECT_EQ(selection->getFirstKey(), two[1]);
}

TEST_F(KeySelections, TheRangesSpanThePositionsEndsAndValues)
{
    struct Case
    {
        const char* what;
        std::vector<KeySpec> keys;
        std::pair<double, double> time, value;
    };
    const Case cases[] = {
        {"no key", {}, {largest, lowest}, {largest, lowest}},
        {"points", {{3.0}, {1.0}}, {1.0, 3.0}, {largest, lowest}},
        {"a length ends the key later", {{2.0}, {3.0, 2.0}}, {2.0, 5.0}, {largest, lowest}},
        {"an endless key ends at the largest double",
         {{1.0, PositionedKey::endless}, {4.0}},
         {1.0, largest},
         {largest, lowest}},
        {"values, over the keys that have one", {{1.0, -1, 0.7}, {2.0}, {3.0, -1, 0.2}}, {1.0, 3.0}, {0.2, 0.7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        select(c.keys);
        EXPECT_EQ(selection->getTimeRange(), c.time);
        EXPECT_EQ(selection->getValueRange(), c.value);
    }
    const auto endless = select({{1.0, PositionedKey::endless}, {2.0, 1.0}, {3.0}});
    EXPECT_TRUE(endless[0]->isEndless());
    EXPECT_EQ(endless[0]->getLengthValue(), PositionedKey::endless);
    EXPECT_FALSE(endless[1]->isEndless());
    EXPECT_EQ(endless[1]->getEnd(), 3.0);
    EXPECT_FALSE(endless[2]->isEndless());
    EXPECT_EQ(endless[2]->getLengthValue(), 0.0);
    EXPECT_EQ(endless[2]->getEnd(), 3.0);
}

TEST_F(KeySelections, AnyOrAllKeysEditable)
{
    struct Case
    {
        std::vector<bool> editable;
        bool any, all;
    };
    for (const Case& c : {Case{{}, false, true}, Case{{true, true}, true, true}, Case{{true, false}, true, false},
                          Case{{false, false}, false, false}})
    {
        std::vector<KeySpec> specs(c.editable.size(), KeySpec{1.0});
        const auto keys = select(specs);
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i]->editable.setValue(c.editable[i] ? qix::ActivationState::active : qix::ActivationState::inactive);
        EXPECT_EQ(selection->isAnyKeyEditable(), c.any) << keys.size();
        EXPECT_EQ(selection->areAllKeysEditable(), c.all) << keys.size();
    }
}

// A shift that would take the keys below the first key's minimum stops there.
TEST_F(KeySelections, ATimeShiftStopsAtTheFirstKeysMinimum)
{
    struct Case
    {
        const char* what;
        bool free;
        double shift, clamped;
        std::vector<double> shifted;
    };
    const Case cases[] = {
        {"a minimum of 0", false, -5.0, -2.0, {0.0, 2.0}},
        {"no minimum", true, -5.0, -5.0, {-3.0, -1.0}},
        {"inside the range", false, -1.0, -1.0, {1.0, 3.0}},
        {"no shift", false, 0.0, 0.0, {2.0, 4.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto keys = select({{2.0}, {4.0}}, c.free);
        const double shift = selection->clampTimeShift(c.shift);
        EXPECT_EQ(shift, c.clamped);
        selection->shiftTimes(shift);
        EXPECT_EQ(positionsOf(keys), c.shifted);
    }
    select({});
    EXPECT_EQ(selection->clampTimeShift(-5.0), -5.0);
    // Unclamped, positions that would turn negative are stored as 0.
    const auto keys = select({{2.0}, {4.0}});
    selection->shiftTimes(-5.0);
    EXPECT_EQ(positionsOf(keys), (std::vector<double>{0.0, 0.0}));
}

TEST_F(KeySelections, TheGroupEditsMoveTimesAndValues)
{
    auto keys = select({{3.0, -1, 0.2}, {1.0}});
    selection->transformTimes(1.0, 2.0);
    EXPECT_EQ(positionsOf(keys), (std::vector<double>{7.0, 3.0}));

    keys = select({{1.0, -1, 0.2}, {2.0, -1, 0.7}, {3.0}});
    selection->transformValues(0.1, 2.0);
    EXPECT_DOUBLE_EQ(keys[0]->value.getValue(), 0.5);
    EXPECT_DOUBLE_EQ(keys[1]->value.getValue(), 1.0) << "constrained to the value's range";
    EXPECT_EQ(positionsOf(keys), (std::vector<double>{1.0, 2.0, 3.0}));

    selection->shiftTimesAndValues(1.0, -0.25);
    EXPECT_EQ(positionsOf(keys), (std::vector<double>{2.0, 3.0, 4.0}));
    EXPECT_DOUBLE_EQ(keys[0]->value.getValue(), 0.25);
    EXPECT_DOUBLE_EQ(keys[1]->value.getValue(), 0.75);
    EXPECT_FALSE(keys[2]->hasValue);
}

// Each key steps to its neighbour in its vector; when one has none, nothing moves.
TEST_F(KeySelections, AdjacentKeysReplaceTheSelectionOnlyWhenEveryKeyHasOne)
{
    struct Case
    {
        const char* what;
        std::vector<int> selected; // indexes into the keys at 2, 3, 1
        bool forward;
        std::vector<double> after;
    };
    const Case cases[] = {
        {"forward from the first keys", {2, 0}, true, {2.0, 3.0}},
        {"forward from the last key", {1}, true, {3.0}},
        {"forward with the last key among them", {2, 1}, true, {1.0, 3.0}},
        {"backward", {0, 1}, false, {1.0, 2.0}},
        {"backward from the first key", {2}, false, {1.0}},
        {"empty", {}, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto keys = select({{2.0}, {3.0}, {1.0}});
        std::vector<qix::Object*> chosen;
        for (int i : c.selected)
            chosen.push_back(keys[static_cast<size_t>(i)]);
        selection->setElements(chosen, false);
        selection->selectAdjacentKeys(c.forward, true);
        EXPECT_EQ(selectedPositions(), c.after);
    }
    // A key outside any vector has no neighbour.
    qix::Ref<SelectionTestKey> loose(new SelectionTestKey());
    selection->setElements({loose.get()}, false);
    selection->selectAdjacentKeys(true, false);
    EXPECT_EQ(selection->getElement(0), loose.get());
}

// Recorded in the open transaction, the edits of all the keys form one undo step.
TEST_F(KeySelections, RecordedKeysMakeTheirEditsOneUndoStep)
{
    startServices();
    historytest::HistorySpace space("keys");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* holder = new SelectionTestTrack();
    space.setRootObject(holder, true);
    qix::Ref<qix::History> history(static_cast<qix::History*>(qix::findClass("History")->createObject()));
    history->attach(&space, nullptr, nullptr);
    history->clear("Open");
    space.history = history.get();
    space.enableTransactions(&sink);

    std::vector<qix::Object*> selected;
    for (double at : {1.0, 2.0, 3.0})
    {
        auto* key = new SelectionTestKey();
        key->position.setValue(at, false);
        holder->keys.append(key, true);
        selected.push_back(key);
    }
    selection->setElements(selected, false);
    const int steps = history->getNumTransactions();
    {
        qix::ScopedTransaction transaction("Move keys", holder);
        selection->recordKeys(transaction);
        selection->shiftTimes(0.5);
    }
    EXPECT_EQ(history->getNumTransactions(), steps + 1);
    EXPECT_TRUE(history->canUndo());
    EXPECT_EQ(selectedPositions(), (std::vector<double>{1.5, 2.5, 3.5}));

    selection->setElements({}, false);
    space.history = nullptr;
    history = {};
    program->rendering()->removeObjectSpace(&space);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
