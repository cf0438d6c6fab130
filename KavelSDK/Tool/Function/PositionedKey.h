#pragma once

#include <KavelSDK/Element/Element.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/values/Number.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace qix
{
class ScopedTransaction;
}

namespace kavel
{
// Anything that sits at a time position on a timeline: a time marker, a block
// of an element track, a keyframe. A key is not activated by the user.
class PositionedKey : public Element
{
public:
    // The length of a key without end.
    static constexpr double endless = std::numeric_limits<double>::max();

    // The variable that holds the key's position.
    virtual qix::Number* getPosition() const = 0;
    // The variable that holds its length; none for a key that is a point.
    virtual qix::Number* getLength() const = 0;
    // The variable that holds its value; none for a key without one.
    virtual qix::Number* getValue() const { return nullptr; }
    // position := position × scale + offset.
    virtual void transformPosition(double offset, double scale);
    // What orders keys at one position (a lower one first); 0 but for keyframes.
    virtual int64_t getPriority() const { return 0; }

    // The time at which the key ends: the largest double for an endless key.
    double getEnd() const;
    // The length, 0 for a key without one.
    double getLengthValue() const;
    bool isEndless() const;

    QIX_CLASS(PositionedKey, Element, .abstract = true, .attributes = {{"displayInElementTree", "False"}})
};

class PositionedKeyClass : public qix::DeclaredClass<PositionedKey>
{
public:
    void declareVariables(qix::ExecutionContext& context) override;
};

// Mixed into a collection of keys: an index of its keys in key order (by
// position, then priority, then storage order), dropped at every change of
// the collection and made again at the next look-up.
class PositionedKeyContainer
{
public:
    using IndexedKey = std::pair<uint64_t, const PositionedKey*>;

    virtual ~PositionedKeyContainer() = default;
    // The vector that holds the keys, in storage order.
    virtual const qix::ObjectOwnedVector& getKeys() const = 0;

    // Brings the index up to date with the keys.
    void ensureSorted() const;
    // Empties the index; the next look-up makes it again.
    void clearSortedIndex() const { sortedIndex.clear(); }
    // Whether a comes before b. Keys at finite positions come first, in order
    // of position; at one position, and among the keys whose position is NaN
    // or infinite (which follow every finite key), a lower priority comes
    // first, then the lower storage index.
    static bool compareKeys(const IndexedKey& a, const IndexedKey& b);
    // The storage indexes in key order, as the index holds them now.
    const std::vector<uint64_t>& getSortedIndex() const noexcept { return sortedIndex; }

private:
    mutable std::vector<uint64_t> sortedIndex;
};

// A selection of keys with the operations that edit them as a group.
class PositionedKeySelection : public qix::Selection<PositionedKey>
{
public:
    // "empty", "key", or the number of keys followed by " keys".
    juce::String toString() const override;
    PositionedKey* getFirstKey() const;
    // (smallest position, largest end); an empty selection gives (largest, lowest).
    std::pair<double, double> getTimeRange() const;
    // (smallest, largest) value over the keys with a value; (largest, lowest) without one.
    std::pair<double, double> getValueRange() const;
    bool isAnyKeyEditable() const;
    bool areAllKeysEditable() const;
    // The shift, reduced so that the keys stay within the range of the first
    // key's position.
    double clampTimeShift(double shift) const;
    void transformTimes(double offset, double scale) const;
    void shiftTimes(double shift) const;
    void transformValues(double offset, double scale) const;
    void shiftTimesAndValues(double timeShift, double valueShift) const;
    // Moves each key to its neighbour in its vector (after it when forward);
    // when one of them has none, the selection stays as it is.
    void selectAdjacentKeys(bool forward, bool notify);
    // Records every selected key in the open transaction before it is edited.
    void recordKeys(qix::ScopedTransaction& transaction) const;
    // The track a key belongs to: the element track of a block, the parameter
    // track of a keyframe; none for any other key.
    static qix::Object* getKeyOwner(const PositionedKey* key);
    // Whether every key of the track is selected (a track without keys, or a
    // parameter track whose function has no keyframes, counts as all
    // selected); false for anything that is not a track.
    bool containsAllKeysOf(const qix::Object* owner) const;
    // Adds to the target the tracks whose keys are all selected, then every
    // other selected key: whole tracks stand for their keys.
    void collectOwnersAndKeys(qix::ObjectSelection& target) const;

    QIX_CLASS(PositionedKeySelection, Selection<PositionedKey>)

private:
    std::vector<PositionedKey*> getKeysNow() const;
};

class PositionedKeySelectionClass : public qix::DeclaredClass<PositionedKeySelection>
{
};
} // namespace kavel
