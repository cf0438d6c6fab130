#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>
#include <qix/values/Trigger.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavel
{
namespace
{
const std::vector<TypedFunctionMember>& keyframeFunctionMembers()
{
    static const std::vector<TypedFunctionMember> members = {
        {.type = "OwnedVector(Keyframe({input=input, output=output}))",
         .name = "keyframes",
         .attributes = {{"propagateChildrenChanges", "True"}}}};
    return members;
}

qix::Object* makeKeyframeFunction()
{
    return new KeyframeFunction();
}

// A copy of a key, owned by the caller (not counted yet).
Keyframe* copyOf(const Keyframe& keyframe)
{
    return dynamic_cast<Keyframe*>(keyframe.clone());
}

KeyframeInterpolator* copyOf(const KeyframeInterpolator* interpolator)
{
    return interpolator != nullptr ? dynamic_cast<KeyframeInterpolator*>(interpolator->clone()) : nullptr;
}

bool isStoredAsUnnamedList(const qix::State& state)
{
    if (state.getKind() == qix::State::Kind::Void)
        return true;
    if (state.getKind() != qix::State::Kind::Variables)
        return false;
    for (int i = 0; i < state.getNumVariables(); ++i)
        if (state.getVariableEntry(i).name.isNotEmpty())
            return false;
    return true;
}
} // namespace

KeyframeFunction::KeyframeFunction()
{
    adoptKeyframes();
}

KeyframeFunction::KeyframeFunction(qix::Class* input, qix::Class* output) : BufferisableFunction(input, output)
{
    adoptKeyframes();
    // The classes are known already: the typed class is given here whatever
    // the object found for itself meanwhile.
    if (input != nullptr && output != nullptr)
        applyClass(
            qix::findClass("KeyframeFunction({input=" + input->getName() + ",output=" + output->getName() + "})"));
}

void KeyframeFunction::adoptKeyframes()
{
    // Declared only by the typed classes, the keys tell this function of
    // their changes in every class.
    keyframes.setOwner(this);
    keyframes.setFlag(PropagateChildrenChanges);
}

Keyframe* KeyframeFunction::getKeyframe(size_t i) const
{
    ensureSorted();
    const std::vector<uint64_t>& order = getSortedIndex();
    if (i >= order.size())
        return nullptr;
    return static_cast<Keyframe*>(keyframes.getElement(static_cast<int>(order[i])));
}

void KeyframeFunction::insertKeyframe(Keyframe* keyframe, bool notify)
{
    if (keyframe == nullptr)
        return;
    const double x = keyframe->getPositionValue();
    // Each round raises the priority past one key at least: n + 1 rounds at most.
    for (size_t round = 0; round <= getNumKeyframes(); ++round)
    {
        const int64_t p = keyframe->priority.getValue();
        const bool taken = std::any_of(
            keyframes.getElements().begin(), keyframes.getElements().end(), [&](const qix::Object* element) {
                const auto* other = static_cast<const Keyframe*>(element);
                return other != nullptr && other->getPositionValue() == x && other->priority.getValue() == p;
            });
        if (!taken)
            break;
        keyframe->priority.setValue(static_cast<int>(p + 1), true);
    }
    keyframes.append(keyframe, notify);
    if (!notify)
        clearSortedIndex();
}

Keyframe* KeyframeFunction::newKeyframe(bool withDefaultInterpolators) const
{
    qix::Class* c = getKeyframeClass();
    auto* made = c != nullptr ? dynamic_cast<Keyframe*>(c->createObject()) : nullptr;
    if (made == nullptr)
        return nullptr;
    if (withDefaultInterpolators)
        made->setDefaultInterpolators();
    return made;
}

Keyframe* KeyframeFunction::addKeyframe(double x, const qix::Object& value, bool notify, bool withDefaultInterpolators)
{
    Keyframe* made = newKeyframe(withDefaultInterpolators);
    if (made == nullptr)
        return nullptr;
    made->setPositionValue(x);
    if (qix::Object* keyValue = made->getKeyValue())
        convertValue(value, *keyValue);
    insertKeyframe(made, notify);
    return made;
}

size_t KeyframeFunction::indexOf(const Keyframe* keyframe) const
{
    const size_t n = getNumKeyframes();
    for (size_t i = 0; i < n; ++i)
        if (getKeyframe(i) == keyframe)
            return i;
    return n;
}

size_t KeyframeFunction::findKeyAt(double x) const
{
    const size_t n = getNumKeyframes();
    for (size_t i = 0; i < n; ++i)
    {
        const double p = getKeyframe(i)->getPositionValue();
        if (p == x)
            return i;
        if (p > x)
            break;
    }
    return n;
}

size_t KeyframeFunction::findFirstKeyAfter(double x, bool inclusive) const
{
    const size_t n = getNumKeyframes();
    for (size_t i = 0; i < n; ++i)
    {
        const double p = getKeyframe(i)->getPositionValue();
        if (p > x || (inclusive && p == x))
            return i;
    }
    return n;
}

size_t KeyframeFunction::findLastKeyBefore(double x, bool inclusive) const
{
    const size_t n = getNumKeyframes();
    for (size_t i = n; i > 0; --i)
    {
        const double p = getKeyframe(i - 1)->getPositionValue();
        if (p < x || (inclusive && p == x))
            return i - 1;
    }
    return n;
}

size_t KeyframeFunction::findNearestKey(double x) const
{
    const size_t n = getNumKeyframes();
    if (n == 0)
        return 0;
    const size_t before = findLastKeyBefore(x, true);
    const size_t after = findFirstKeyAfter(x, false);
    if (before == n)
        return after;
    if (after == n)
        return before;
    const double toBefore = x - getKeyframe(before)->getPositionValue();
    const double toAfter = getKeyframe(after)->getPositionValue() - x;
    return toBefore <= toAfter ? before : after;
}

KeyframeFunction::Segment KeyframeFunction::findSegment(double x) const
{
    const size_t n = getNumKeyframes();
    Segment segment{n, n, n, n};
    // No position compares with an undefined x.
    if (std::isnan(x))
        return segment;
    ensureSorted();
    const std::vector<uint64_t>& order = getSortedIndex();
    const size_t count = std::min(n, order.size());
    const auto positionAt = [&](size_t i) {
        return static_cast<const Keyframe*>(keyframes.getElement(static_cast<int>(order[i])))->getPositionValue();
    };
    // Key order puts the keys at finite positions first, their positions
    // rising: that part is searched by halves, as a pass over it would find.
    const auto firstWhere = [&](size_t end, auto&& beyond) {
        size_t lo = 0;
        size_t hi = end;
        while (lo < hi)
        {
            const size_t mid = lo + (hi - lo) / 2;
            if (beyond(positionAt(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const size_t finite = firstWhere(count, [](double p) { return !std::isfinite(p); });
    const size_t atOrAfter = firstWhere(finite, [x](double p) { return !(p < x); });
    const size_t after = firstWhere(finite, [x](double p) { return p > x; });
    if (atOrAfter > 0)
        segment.before = atOrAfter - 1;
    if (after > 0)
        segment.atOrBefore = after - 1;
    if (atOrAfter < finite)
        segment.atOrAfter = atOrAfter;
    if (after < finite)
    {
        segment.after = after;
        return segment;
    }
    // Past every finite key: the rest, one by one.
    for (size_t i = finite; i < count; ++i)
    {
        const double p = positionAt(i);
        if (p < x)
            segment.before = i;
        if (p <= x)
            segment.atOrBefore = i;
        if (p >= x && segment.atOrAfter == n)
            segment.atOrAfter = i;
        if (p > x)
        {
            segment.after = i;
            break;
        }
    }
    return segment;
}

double KeyframeFunction::getLastKeyPosition() const
{
    const size_t n = getNumKeyframes();
    return n == 0 ? qix::Number::lowest : getKeyframe(n - 1)->getPositionValue();
}

qix::Class* KeyframeFunction::getKeyframeClass() const
{
    if (qix::Class* known = keyframeClass.load(std::memory_order_acquire))
        return known;
    qix::Class* input = getInputClass();
    qix::Class* output = getOutputClass();
    qix::Class* found =
        input != nullptr && output != nullptr
            ? qix::findClass("Keyframe({input=" + input->getName() + ",output=" + output->getName() + "})")
            : nullptr;
    if (found == nullptr)
        return Keyframe::getStaticClass();
    keyframeClass.store(found, std::memory_order_release);
    return found;
}

KeyframeFunction* KeyframeFunction::extractComponentFunction(int c) const
{
    qix::Class* output = getOutputClass();
    const qix::Object* prototype = output != nullptr ? output->getPrototype() : nullptr;
    const qix::Object* component = prototype != nullptr ? prototype->getNumericComponent(c) : nullptr;
    qix::Class* componentClass = component != nullptr ? component->getClass() : nullptr;
    if (componentClass == nullptr)
        return nullptr;
    auto* made = new KeyframeFunction(getInputClass(), componentClass);
    made->enableReferenceCounting();
    for (const qix::Object* element : keyframes.getElements())
        if (const auto* keyframe = static_cast<const Keyframe*>(element))
            made->insertKeyframe(keyframe->extractComponentKeyframe(c), false);
    return made;
}

// --- evaluation -------------------------------------------------------------------------------

bool KeyframeFunction::computeTrigger(double x, qix::Object& output) const
{
    auto& trigger = static_cast<qix::Trigger&>(output);
    const size_t n = getNumKeyframes();
    // The keys at or before x, up to the first one beyond it.
    const size_t lastPassed = findSegment(x).atOrBefore;
    const uint64_t passed = lastPassed == n ? 0 : lastPassed + 1;
    const uint64_t count = trigger.getCount();
    const bool inRange = triggerBase <= count && count <= triggerBase + n;
    const uint64_t base = count - triggerBase;
    bool fire = passed > 0;
    if (inRange)
        fire = passed > base || (passed == 1 && x == 0.0);
    if (fire && inRange && base == passed)
    {
        trigger.changed();
        return true;
    }
    trigger.setCount(triggerBase + passed, fire);
    return true;
}

bool KeyframeFunction::compute(double x, qix::Object& output) const
{
    const size_t n = getNumKeyframes();
    if (n == 0)
        return false;
    ensureSorted();
    if (castTo<qix::Trigger>(&output) != nullptr)
        return computeTrigger(x, output);
    const Keyframe* first = getKeyframe(0);
    if (x < first->getPositionValue())
    {
        if (castTo<qix::Boolean>(&output) != nullptr || castTo<qix::ActivationState>(&output) != nullptr)
        {
            const qix::Boolean off(false);
            convertValue(off, output);
        }
        else if (const qix::Object* value = first->getKeyValue())
            convertValue(*value, output);
        return true;
    }
    if (n == 1)
    {
        if (const qix::Object* value = first->getKeyValue())
            convertValue(*value, output);
        return true;
    }
    const Segment segment = findSegment(x);
    if (segment.atOrBefore == n)
        return false;
    const Keyframe* a = getKeyframe(segment.atOrBefore);
    const qix::Object* from = a->getKeyValue();
    if (from == nullptr)
        return true;
    if (segment.atOrAfter == n)
    {
        convertValue(*from, output);
        return true;
    }
    const Keyframe* b = getKeyframe(segment.atOrAfter);
    const KeyframeInterpolator* leaving = a->outputInterpolator.get();
    const KeyframeInterpolator* arriving = b->inputInterpolator.get();
    const double length = b->getPositionValue() - a->getPositionValue();
    const qix::Object* to = b->getKeyValue();
    if (leaving == nullptr || arriving == nullptr || castTo<StepKeyframeInterpolator>(leaving) != nullptr
        || std::abs(length) < 1e-12 || to == nullptr)
    {
        convertValue(*from, output);
        return true;
    }
    const double t = (x - a->getPositionValue()) / length;
    const qix::Object* prev = segment.atOrBefore > 0 ? getKeyframe(segment.atOrBefore - 1)->getKeyValue() : nullptr;
    const qix::Object* next = segment.atOrAfter + 1 < n ? getKeyframe(segment.atOrAfter + 1)->getKeyValue() : nullptr;
    leaving->interpolate(prev, *from, *to, arriving, length, next, t, output);
    return true;
}

bool KeyframeFunction::getInputRange(double& begin, double& end) const
{
    const size_t n = getNumKeyframes();
    if (n == 0)
        return false;
    double minimum = qix::Number::lowest;
    double maximum = qix::Number::largest;
    qix::Class* input = getInputClass();
    if (const auto* number = input != nullptr ? castTo<qix::Number>(input->getPrototype()) : nullptr)
    {
        minimum = number->getMinimum();
        maximum = number->getMaximum();
    }
    begin = std::max(minimum, getKeyframe(0)->getPositionValue());
    end = std::min(maximum, getKeyframe(n - 1)->getPositionValue());
    return true;
}

bool KeyframeFunction::getOutputRange(double& minimum, double& maximum) const
{
    qix::Class* output = getOutputClass();
    if (output == nullptr || !output->inheritsFrom(qix::Number::getStaticClass()) || getNumKeyframes() == 0)
        return false;
    double low = qix::Number::largest;
    double high = qix::Number::lowest;
    for (const qix::Object* element : keyframes.getElements())
        if (const qix::Number* value = static_cast<const Keyframe*>(element)->getValue())
        {
            low = std::min(low, value->getNumericValue());
            high = std::max(high, value->getNumericValue());
        }
    minimum = low;
    maximum = high;
    return true;
}

void KeyframeFunction::collectKeyInputs(std::set<double>& inputs) const
{
    for (const qix::Object* element : keyframes.getElements())
        inputs.insert(static_cast<const Keyframe*>(element)->getPositionValue());
}

// --- splitting and conversion -----------------------------------------------------------------

void KeyframeFunction::copyFunction(double position, Function& target) const
{
    auto* into = dynamic_cast<KeyframeFunction*>(&target);
    double begin = 0.0;
    double end = 0.0;
    qix::Class* output = getOutputClass();
    if (into == nullptr || into == this || output == nullptr || !getInputRange(begin, end) || position >= end)
        return;
    // A split edits the function it is asked of: the part from the cut on
    // moves into the target.
    auto& self = const_cast<KeyframeFunction&>(*this);
    const qix::Ref<qix::Object> valueAtCut(output->createObject());
    if (valueAtCut.get() == nullptr)
        return;
    compute(position, *valueAtCut);
    bool keyAtCut = false;
    const Keyframe* lastBefore = nullptr;
    const Keyframe* firstFrom = nullptr;
    std::vector<qix::Object*> moved;
    for (qix::Object* element : keyframes.getElements())
    {
        auto* keyframe = static_cast<Keyframe*>(element);
        const double p = keyframe->getPositionValue();
        if (p == position && !keyAtCut)
        {
            keyAtCut = true;
            if (Keyframe* copy = copyOf(*keyframe))
            {
                copy->setPositionValue(0.0);
                into->insertKeyframe(copy, false);
            }
        }
        else if (p >= position)
        {
            moved.push_back(keyframe);
            if (firstFrom == nullptr)
                firstFrom = keyframe;
            if (Keyframe* copy = copyOf(*keyframe))
            {
                copy->setPositionValue(p - position);
                into->insertKeyframe(copy, false);
            }
        }
        else
            lastBefore = keyframe;
    }
    if (!keyAtCut)
    {
        // The new keys are not linked yet: each keeps the one interpolator it
        // takes over.
        if (Keyframe* here = newKeyframe(true))
        {
            here->setPositionValue(position);
            if (qix::Object* value = here->getKeyValue())
                convertValue(*valueAtCut, *value);
            if (firstFrom != nullptr && firstFrom->inputInterpolator.get() != nullptr)
                here->inputInterpolator.set(copyOf(firstFrom->inputInterpolator.get()), false);
            self.insertKeyframe(here, false);
        }
        if (Keyframe* there = into->newKeyframe(true))
        {
            there->setPositionValue(0.0);
            if (qix::Object* value = there->getKeyValue())
                convertValue(*valueAtCut, *value);
            if (lastBefore != nullptr && lastBefore->outputInterpolator.get() != nullptr)
                there->outputInterpolator.set(copyOf(lastBefore->outputInterpolator.get()), false);
            into->insertKeyframe(there, false);
        }
    }
    for (qix::Object* keyframe : moved)
        self.keyframes.remove(keyframe, false);
    self.clearSortedIndex();
    if (!moved.empty())
        self.keyframes.changed();
    if (into->getNumKeyframes() > 0)
        into->keyframes.changed();
}

bool KeyframeFunction::canConvertFrom(const qix::Object& source) const
{
    const auto* function = castTo<Function>(&source);
    return function != nullptr && getInputClass() != nullptr && getOutputClass() != nullptr
           && function->getInputClass() == getInputClass() && function->getOutputClass() == getOutputClass();
}

void KeyframeFunction::convertFrom(const qix::Object& source)
{
    // Keys of other classes would not belong in this function's vector.
    const auto* function = castTo<Function>(&source);
    if (function == nullptr || function == this || !canConvertFrom(source))
        return;
    std::set<double> inputs;
    function->collectKeyInputs(inputs);
    keyframes.clear(false);
    clearSortedIndex();
    for (const double x : inputs)
        if (Keyframe* made = function->createKeyframe(x))
            insertKeyframe(made, false);
    keyframes.changed();
}

// --- class, loading, validity -----------------------------------------------------------------

void KeyframeFunction::setClass(qix::Class* classObject)
{
    if (getClassIfKnown() != nullptr && getInputClass() != nullptr && getOutputClass() != nullptr)
        return;
    applyClass(classObject);
}

void KeyframeFunction::applyClass(qix::Class* classObject)
{
    BufferisableFunction::setClass(classObject);
    if (classObject == nullptr)
        return;
    if (const qix::VariableSignature* declaration = classObject->findVariableDeclaration("keyframes");
        declaration != nullptr && declaration->declaredClass != nullptr)
        keyframes.setClass(declaration->declaredClass);
}

bool KeyframeFunction::load(qix::ObjectImporter& importer)
{
    if (getInputClass() == nullptr || getOutputClass() == nullptr)
    {
        importer.reportError("KeyframeFunction::load", "Missing value class");
        return false;
    }
    const qix::State& stored = importer.getCurrentState();
    bool loaded = false;
    if (isStoredAsUnnamedList(stored))
    {
        // An older document: the entries are the keys themselves.
        qix::StatePtr keys(new qix::State(stored));
        keys->setUid(0);
        keys->setClassExpression(nullptr);
        importer.pushState(keys);
        {
            const qix::ScopedAssignment loading(keyframes);
            loaded = keyframes.load(importer);
        }
        importer.popState();
    }
    else if (stored.findVariable("trackPoints") != nullptr)
        loaded = importer.importVariable("trackPoints", keyframes);
    else
        loaded = BufferisableFunction::load(importer);
    clearSortedIndex();
    markBufferStale();
    return loaded;
}

bool KeyframeFunction::checkValidity(qix::SuccessStatus& result)
{
    qix::Class* output = getOutputClass();
    if (output != nullptr && output->inheritsFrom(qix::ObjectOwnedVector::getStaticClass()) && !keyframes.isEmpty())
    {
        const auto sizeOf = [](const qix::Object* element) {
            const auto* list =
                dynamic_cast<const qix::ObjectOwnedVector*>(static_cast<const Keyframe*>(element)->getKeyValue());
            return list != nullptr ? list->size() : 0;
        };
        const int first = sizeOf(keyframes.getElement(0));
        const bool differ = std::any_of(keyframes.getElements().begin(), keyframes.getElements().end(),
                                        [&](const qix::Object* element) { return sizeOf(element) != first; });
        if (differ)
        {
            const Element* parent = getParentElement();
            result.setWarning((parent != nullptr ? parent->getFriendlyName() + ": " : juce::String())
                              + "Not all keys have the same number of points, forcing step interpolation");
            return false;
        }
    }
    return BufferisableFunction::checkValidity(result);
}

void KeyframeFunction::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &keyframes && origin != nullptr)
    {
        bool reorders = origin == &keyframes;
        if (!reorders)
            for (const qix::Object* o = origin; o != nullptr && o != &keyframes; o = o->getOwner())
                if (const auto* keyframe = dynamic_cast<const Keyframe*>(o);
                    keyframe != nullptr && keyframe->getOwner() == &keyframes)
                {
                    const qix::Object* at = keyframe->getPositionObject();
                    reorders = origin == &keyframe->priority || (at != nullptr && origin->isInside(at, false));
                    break;
                }
        if (reorders)
            clearSortedIndex();
    }
    BufferisableFunction::variableChanged(variable, origin);
}

uint32_t KeyframeFunction::getTypeColour() const
{
    if (const Element* parent = getParentElement())
        return parent->getTypeColour();
    return BufferisableFunction::getTypeColour();
}

qix::Object* KeyframeFunction::getTypedMember(qix::Object& instance, int member)
{
    auto* function = dynamic_cast<KeyframeFunction*>(&instance);
    return function != nullptr && member == 0 ? &function->keyframes : nullptr;
}

qix::ClassGenerator* KeyframeFunction::createGenerator()
{
    return new KeyframeFunctionClassGenerator();
}

qix::TemplateGeneratedClass* KeyframeFunctionClassGenerator::createClass()
{
    return new KeyframeFunctionClass("BufferisableFunction({input=input,output=output})", &makeKeyframeFunction,
                                     &KeyframeFunction::getStaticClass,
                                     KeyframeFunction::getClassDeclaration().attributes, keyframeFunctionMembers(),
                                     &KeyframeFunction::getTypedMember);
}
} // namespace kavel
