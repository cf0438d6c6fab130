#include <KavelSDK/Animation/CueTransportDynamicVariable.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Element/Element.h>

#include <qix/core/BaseExpressionClass.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
namespace
{
// Holds the variable's copy guard for a scope, when it was free.
class CopyingScope
{
public:
    explicit CopyingScope(qix::DynamicVariable& v) : variable(v), entered(!v.isCopying())
    {
        if (entered)
            variable.setFlag(qix::DynamicVariable::copyGuard, true);
    }
    ~CopyingScope()
    {
        if (entered)
            variable.setFlag(qix::DynamicVariable::copyGuard, false);
    }
    CopyingScope(const CopyingScope&) = delete;
    CopyingScope& operator=(const CopyingScope&) = delete;

    bool isEntered() const noexcept { return entered; }

private:
    qix::DynamicVariable& variable;
    const bool entered;
};

// The variable of the transport that holds the changed object, or none.
const qix::Object* changedVariableOf(const qix::Object* transport, const qix::Object* origin)
{
    for (const qix::Object* o = origin; o != nullptr; o = o->getOwner())
        if (o->getOwner() == transport)
            return o;
    return nullptr;
}
} // namespace

CueTransportDynamicVariable::CueTransportDynamicVariable()
{
    fallbackLookAhead.setOwner(this);
}

void CueTransportDynamicVariable::declareIn(qix::Library& library)
{
    qix::declareOnBase<CueTransportDynamicVariable>(library, "DynamicVariable(StandalonePlayableCueTransport)");
}

qix::Object* CueTransportDynamicVariable::cloneDefault(const qix::Object& object)
{
    // A copy of the template's variables that keeps the value's class, which
    // an object's own copy would set to the template's.
    auto* made = new StandalonePlayableCueTransport();
    const qix::ScopedAssignment copying(*made);
    for (int i = 0; i < object.getNumVariables(); ++i)
        if (const qix::Object* from = object.getVariable(i))
            if (qix::Object* to = made->getVariable(i))
                from->copyTo(*to);
    return made;
}

void CueTransportDynamicVariable::pushValueToTarget()
{
    auto* target = castTo<CueTransport>(getTarget());
    const auto* value = castTo<CueTransport>(getValue());
    if (target == nullptr || value == nullptr)
        return;
    const CopyingScope guard(*this);
    if (!guard.isEntered())
        return;
    CueTransportLookAhead* lookAhead = value->getLookAhead();
    if (lookAhead == nullptr)
    {
        const qix::ScopedVolatileTransaction volatileEdit(&fallbackLookAhead);
        fallbackLookAhead.position.setValue(value->position.getValue(), true);
        fallbackLookAhead.speed.setValue(1.0, true);
        fallbackLookAhead.running.setValue(false, true);
        lookAhead = &fallbackLookAhead;
    }
    const Element* element = nullptr;
    for (const qix::Object* o = getOwner(); o != nullptr && element == nullptr; o = o->getOwner())
        element = castTo<Element>(o);
    target->drive(value->getState(), value->position.getValue(), lookAhead,
                  element != nullptr ? element->getCurrentFrameNumber() : 0);
}

void CueTransportDynamicVariable::objectChanged(qix::Object* observed, qix::Object* origin)
{
    const auto* source = castTo<CueTransport>(observed);
    auto* held = castTo<CueTransport>(getValue());
    if (source == nullptr || observed != getObservedTarget() || held == nullptr || held == source)
        return;
    const qix::Object* changed = changedVariableOf(source, origin);
    if (changed != &source->state && changed != &source->position && changed != &source->length
        && changed != &source->timeBase)
        return;
    const CopyingScope guard(*this);
    if (!guard.isEntered())
        return;
    // The value follows as a copy would, without reacting to each write and
    // without firing a trigger.
    const qix::ScopedVolatileTransaction volatileEdit(this);
    const qix::ScopedAssignment assigning(*held);
    source->state.copyTo(held->state);
    held->playing.setValue(source->isPlaying(), true);
    source->position.copyTo(held->position);
    source->length.copyTo(held->length);
    source->timeBase.copyTo(held->timeBase);
}
} // namespace kavel
