#include <KavelSDK/Tool/Function/PositionedKey.h>

#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <qix/state/TransactionBuilder.h>
#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
// --- PositionedKey -------------------------------------------------------------------------------

void PositionedKeyClass::declareVariables(qix::ExecutionContext& context)
{
    DeclaredClass::declareVariables(context);
    setVariableAttribute("activation", "visible", parseDeclarationLiteral(context, "False", "visible", "activation"));
}

void PositionedKey::transformPosition(double offset, double scale)
{
    if (qix::Number* position = getPosition())
        position->setNumericValue(position->getNumericValue() * scale + offset);
}

double PositionedKey::getEnd() const
{
    const qix::Number* position = getPosition();
    const double p = position != nullptr ? position->getNumericValue() : 0.0;
    const qix::Number* length = getLength();
    if (length == nullptr)
        return p;
    const double l = length->getNumericValue();
    return l == endless ? endless : p + l;
}

double PositionedKey::getLengthValue() const
{
    const qix::Number* length = getLength();
    return length != nullptr ? length->getNumericValue() : 0.0;
}

bool PositionedKey::isEndless() const
{
    const qix::Number* length = getLength();
    return length != nullptr && length->getNumericValue() == endless;
}

// --- PositionedKeyContainer ----------------------------------------------------------------------

bool PositionedKeyContainer::compareKeys(const IndexedKey& a, const IndexedKey& b)
{
    const qix::Number* positionA = a.second->getPosition();
    const qix::Number* positionB = b.second->getPosition();
    const double pa = positionA != nullptr ? positionA->getNumericValue() : 0.0;
    const double pb = positionB != nullptr ? positionB->getNumericValue() : 0.0;
    const bool finiteA = std::isfinite(pa);
    const bool finiteB = std::isfinite(pb);
    // A key without a finite position goes after every key with one, so that
    // the order stays a strict weak order.
    if (finiteA != finiteB)
        return finiteA;
    if (finiteA && pa != pb)
        return pa < pb;
    const int64_t priorityA = a.second->getPriority();
    const int64_t priorityB = b.second->getPriority();
    if (priorityA != priorityB)
        return priorityA < priorityB;
    return a.first < b.first;
}

void PositionedKeyContainer::ensureSorted() const
{
    const qix::ObjectOwnedVector& keys = getKeys();
    const size_t n = keys.getNumElements();
    if (sortedIndex.size() == n)
        return;
    sortedIndex.clear();
    if (n == 0)
        return;
    std::vector<IndexedKey> pairs;
    pairs.reserve(n);
    for (size_t i = 0; i < n; ++i)
        pairs.emplace_back(i, static_cast<const PositionedKey*>(keys.getElement(static_cast<int>(i))));
    // Ties end on the storage index: no two pairs compare equal.
    std::sort(pairs.begin(), pairs.end(), &PositionedKeyContainer::compareKeys);
    sortedIndex.resize(n);
    for (size_t i = 0; i < n; ++i)
        sortedIndex[i] = pairs[i].first;
}

// --- PositionedKeySelection ----------------------------------------------------------------------

std::vector<PositionedKey*> PositionedKeySelection::getKeysNow() const
{
    update();
    std::vector<PositionedKey*> keys;
    const int count = size();
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (auto* key = qix::Object::castTo<PositionedKey>(ObjectSelection::getElement(i)))
            keys.push_back(key);
    return keys;
}

juce::String PositionedKeySelection::toString() const
{
    update();
    const int count = size();
    if (count == 0)
        return "empty";
    if (count == 1)
        return "key";
    return juce::String(count) + " keys";
}

PositionedKey* PositionedKeySelection::getFirstKey() const
{
    const std::vector<PositionedKey*> keys = getKeysNow();
    return keys.empty() ? nullptr : keys.front();
}

std::pair<double, double> PositionedKeySelection::getTimeRange() const
{
    std::pair<double, double> range{qix::Number::largest, qix::Number::lowest};
    for (const PositionedKey* key : getKeysNow())
    {
        if (const qix::Number* position = key->getPosition())
            range.first = std::min(range.first, position->getNumericValue());
        range.second = std::max(range.second, key->getEnd());
    }
    return range;
}

std::pair<double, double> PositionedKeySelection::getValueRange() const
{
    std::pair<double, double> range{qix::Number::largest, qix::Number::lowest};
    for (const PositionedKey* key : getKeysNow())
        if (const qix::Number* value = key->getValue())
        {
            range.first = std::min(range.first, value->getNumericValue());
            range.second = std::max(range.second, value->getNumericValue());
        }
    return range;
}

bool PositionedKeySelection::isAnyKeyEditable() const
{
    const std::vector<PositionedKey*> keys = getKeysNow();
    return std::any_of(keys.begin(), keys.end(), [](const PositionedKey* key) {
        return key->editable.getValue() == qix::ActivationState::active;
    });
}

bool PositionedKeySelection::areAllKeysEditable() const
{
    const std::vector<PositionedKey*> keys = getKeysNow();
    return std::all_of(keys.begin(), keys.end(), [](const PositionedKey* key) {
        return key->editable.getValue() == qix::ActivationState::active;
    });
}

double PositionedKeySelection::clampTimeShift(double shift) const
{
    const PositionedKey* first = getFirstKey();
    if (shift == 0.0 || first == nullptr || first->getPosition() == nullptr)
        return shift;
    const auto [t0, t1] = getTimeRange();
    const double lo = first->getPosition()->getMinimum();
    const double hi = first->getPosition()->getMaximum();
    if (lo > t0 + shift)
        return lo - t0;
    if (hi < t1 + shift)
        return hi - t1;
    return shift;
}

void PositionedKeySelection::transformTimes(double offset, double scale) const
{
    for (PositionedKey* key : getKeysNow())
        key->transformPosition(offset, scale);
}

void PositionedKeySelection::shiftTimes(double shift) const
{
    transformTimes(shift, 1.0);
}

void PositionedKeySelection::transformValues(double offset, double scale) const
{
    for (PositionedKey* key : getKeysNow())
        if (qix::Number* value = key->getValue())
            value->setNumericValue(value->constrain(value->getNumericValue() * scale + offset));
}

void PositionedKeySelection::shiftTimesAndValues(double timeShift, double valueShift) const
{
    for (PositionedKey* key : getKeysNow())
    {
        key->transformPosition(timeShift, 1.0);
        if (qix::Number* value = key->getValue())
            value->setNumericValue(value->constrain(value->getNumericValue() + valueShift));
    }
}

void PositionedKeySelection::selectAdjacentKeys(bool forward, bool notify)
{
    std::vector<qix::Object*> neighbours;
    for (const PositionedKey* key : getKeysNow())
    {
        const auto* vector = dynamic_cast<const qix::ObjectOwnedVector*>(key->getOwner());
        const qix::Number* position = key->getPosition();
        if (vector == nullptr || position == nullptr)
            return;
        const double p = position->getNumericValue();
        PositionedKey* nearest = nullptr;
        double nearestPosition = 0.0;
        for (qix::Object* element : vector->getElements())
        {
            auto* other = qix::Object::castTo<PositionedKey>(element);
            const qix::Number* otherPosition = other != nullptr ? other->getPosition() : nullptr;
            if (otherPosition == nullptr)
                continue;
            const double q = otherPosition->getNumericValue();
            const bool beyond = forward ? q > p : q < p;
            if (beyond && (nearest == nullptr || (forward ? q < nearestPosition : q > nearestPosition)))
            {
                nearest = other;
                nearestPosition = q;
            }
        }
        if (nearest == nullptr)
            return;
        neighbours.push_back(nearest);
    }
    setElements(neighbours, notify);
}

void PositionedKeySelection::recordKeys(qix::ScopedTransaction& transaction) const
{
    for (PositionedKey* key : getKeysNow())
        transaction.recordObject(key, false);
}

// The tracks are the animation module's, found by their class names: this
// module lies below it.
qix::Object* PositionedKeySelection::getKeyOwner(const PositionedKey* key)
{
    if (key == nullptr)
        return nullptr;
    if (isOfClassNamed(key, "ElementTrackBlock"))
        return findSelfOrAncestorOfClassNamed(key->getOwner(), "ElementTrack");
    if (qix::Object::castTo<Keyframe>(key) != nullptr)
        return findSelfOrAncestorOfClassNamed(key->getOwner(), "ParameterTrack");
    return nullptr;
}

bool PositionedKeySelection::containsAllKeysOf(const qix::Object* owner) const
{
    update();
    const qix::ObjectOwnedVector* keys = nullptr;
    if (isOfClassNamed(owner, "ParameterTrack"))
    {
        const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(owner->getVariableByName("function"));
        const auto* curve = qix::Object::castTo<KeyframeFunction>(pointer != nullptr ? pointer->get() : nullptr);
        if (curve == nullptr)
            return true;
        keys = &curve->keyframes;
    }
    else if (isOfClassNamed(owner, "ElementTrack"))
        keys = dynamic_cast<const qix::ObjectOwnedVector*>(owner->getVariableByName("blocks"));
    if (keys == nullptr)
        return false;
    for (const qix::Object* key : keys->getElements())
        if (!contains(key))
            return false;
    return true;
}

void PositionedKeySelection::collectOwnersAndKeys(qix::ObjectSelection& target) const
{
    const std::vector<PositionedKey*> keys = getKeysNow();
    for (const PositionedKey* key : keys)
        if (qix::Object* owner = getKeyOwner(key);
            owner != nullptr && !target.contains(owner) && containsAllKeysOf(owner))
            target.add(owner, true, true);
    for (PositionedKey* key : keys)
        if (const qix::Object* owner = getKeyOwner(key); owner == nullptr || !target.contains(owner))
            target.add(key, true, true);
}
} // namespace kavel
