#include <Plugins/Tool/Animation/SimpleCues.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
// The classes "AtomicCue(X)": abstract atomic cues whose last member,
// "target", points at an X.
class AtomicCueClassGenerator : public qix::TemplateClassGenerator
{
public:
    class AtomicCueGeneratedClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override { return resolveClassExpression("AtomicCue"); }
        bool isAbstract() const override { return true; }
        qix::Object* createInstance() const override { return nullptr; }

        void declareVariables(qix::ExecutionContext& context) override
        {
            declareVariable(context, "WeakPointer(value)", "target", false, {});
        }

        qix::Object* getVariable(qix::Object* instance, int index) const override
        {
            if (index == getNumVariables() - 1)
            {
                auto* cue = dynamic_cast<AtomicCue*>(instance);
                return cue != nullptr ? cue->getTargetPointer() : nullptr;
            }
            return Class::getVariable(instance, index);
        }
    };

    qix::TemplateGeneratedClass* createClass() override { return new AtomicCueGeneratedClass(); }
    void declareParameters(qix::ExecutionContext& /*context*/) override { declareParameter("value", "Object"); }
};

// The object itself, or one of the objects that hold it.
bool isOrHolds(const qix::Object* candidate, const qix::Object* inner)
{
    for (const qix::Object* o = inner; o != nullptr; o = o->getOwner())
        if (o == candidate)
            return true;
    return false;
}
} // namespace

// --- atomic cues --------------------------------------------------------------------------

qix::ClassGenerator* AtomicCue::createGenerator()
{
    return new AtomicCueClassGenerator();
}

qix::Object* AtomicCue::getTargetVariable() const
{
    const qix::ObjectWeakPointer* pointer = getTargetPointer();
    return pointer != nullptr ? pointer->get() : nullptr;
}

void AtomicCue::getAnimatedElements(qix::ObjectSelection& selection) const
{
    if (qix::Object* target = getTargetVariable())
        selection.add(target, false, true);
}

bool AtomicCue::animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const
{
    if (qix::ObjectWeakPointer* pointer = getTargetPointer())
        declarator.declare(pointer);
    const qix::Object* target = getTargetVariable();
    if (target == nullptr || object == nullptr)
        return false;
    return deep ? isOrHolds(object, target) : object == target;
}

bool AtomicCue::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &parameters)
        return false;
    return Cue::isVariableVisible(variable);
}

juce::String AtomicCue::getDefaultFriendlyName() const
{
    if (const qix::Object* target = getTargetVariable())
        return Element::getVariableDisplayName(target);
    return Cue::getDefaultFriendlyName();
}

void AtomicCue::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    if (qix::ObjectWeakPointer* pointer = getTargetPointer())
        declarator.declare(pointer);
    Cue::declareFriendlyNameDependencies(declarator);
}

void TriggerCue::onFinalized()
{
    if (qix::Trigger* fired = target.get())
        fired->trigger();
}

void BooleanCue::onReady()
{
    if (qix::Boolean* value = target.get())
        value->setValue(!getTargetValue(), true);
}

void BooleanCue::onFinalized()
{
    if (qix::Boolean* value = target.get())
        value->setValue(getTargetValue(), true);
}

Element* ActivationCue::getTargetElement() const
{
    const qix::ActivationState* state = target.get();
    return state != nullptr ? castTo<Element>(state->getOwner()) : nullptr;
}

void ActivationCue::apply(bool towardsTargetState)
{
    qix::ActivationState* state = target.get();
    if (state == nullptr)
        return;
    const bool activating = getTargetState() == qix::ActivationState::active;
    if (Element* element = getTargetElement())
    {
        element->setActive(towardsTargetState ? activating : !activating);
        return;
    }
    if (towardsTargetState)
        state->setValue(getTargetState());
    else
        state->setValue(activating ? int64_t{qix::ActivationState::inactive} : int64_t{qix::ActivationState::active});
}

void ActivationCue::onReady()
{
    apply(false);
}

void ActivationCue::onFinalized()
{
    apply(true);
}

juce::String ActivationCue::getDefaultFriendlyName() const
{
    if (const Element* element = getTargetElement())
        return juce::String(getTargetState() == qix::ActivationState::active ? "Activate " : "Deactivate ")
               + element->getFriendlyName();
    return AtomicCue::getDefaultFriendlyName();
}

// --- reference cue ------------------------------------------------------------------------

ReferenceCue::~ReferenceCue()
{
    unobserveAll();
}

void ReferenceCue::bindTarget()
{
    CueTransport* wanted = target.get();
    if (bound.get() == wanted)
        return;
    if (CueTransport* previous = bound.get())
        unobserve(previous);
    bound.set(wanted, false);
    if (wanted == nullptr)
        return;
    copyFrom(*wanted, copyPosition | copyLength | copyTimeBase);
    observe(wanted, false);
}

void ReferenceCue::copyFrom(const CueTransport& from, unsigned values)
{
    if (copying)
        return;
    copying = true;
    // Mirroring the target is no change for this cue to apply to the target.
    const bool pending = isTransportChangePending();
    {
        const qix::ScopedVolatileTransaction volatileEdit(&transport);
        // Not a user's move: no seek, no change of state.
        const qix::ScopedAssignment mirroring(transport);
        if ((values & copyLength) != 0)
            transport.length.setValue(from.length.getValue(), true);
        if ((values & copyPosition) != 0)
            transport.position.setValue(from.position.getValue(), true);
        if ((values & copyTimeBase) != 0)
        {
            transport.timeBase.p.setValue(from.timeBase.p.getValue(), true);
            transport.timeBase.q.setValue(from.timeBase.q.getValue(), true);
        }
    }
    setTransportChangePending(pending);
    copying = false;
}

void ReferenceCue::objectChanged(qix::Object* observed, qix::Object* origin)
{
    const CueTransport* followed = bound.get();
    if (followed == nullptr || observed != followed || origin == nullptr)
        return;
    if (origin == &followed->position)
        copyFrom(*followed, copyPosition);
    else if (origin == &followed->length)
        copyFrom(*followed, copyLength);
    else if (isOrHolds(&followed->timeBase, origin))
        copyFrom(*followed, copyTimeBase);
}

void ReferenceCue::update(const FrameInformation& frame)
{
    bindTarget();
    Cue::update(frame);
}

bool ReferenceCue::checkValidity(qix::SuccessStatus& result)
{
    if (target.get() == nullptr)
    {
        result.setError("No target");
        return false;
    }
    return Cue::checkValidity(result);
}

void ReferenceCue::getAnimatedElements(qix::ObjectSelection& selection) const
{
    if (CueTransport* played = target.get())
        selection.add(played, false, true);
}

bool ReferenceCue::animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::WeakPointer<CueTransport>*>(&target));
    const CueTransport* played = target.get();
    if (played == nullptr || object == nullptr)
        return false;
    return deep ? isOrHolds(object, played) : object == played;
}

qix::Object* ReferenceCue::getAnimationFunction(const qix::Object* element) const
{
    const CueTransport* played = target.get();
    const auto* owner = played != nullptr ? castTo<Cue>(played->getOwner()) : nullptr;
    if (owner == nullptr || askingTarget)
        return nullptr;
    askingTarget = true;
    qix::Object* answer = owner->getAnimationFunction(element);
    askingTarget = false;
    return answer;
}

void ReferenceCue::applyTransport(int64_t state, double position, int frameNumber)
{
    CueTransport* played = target.get();
    if (played == nullptr || transport.getLookAhead() == nullptr)
        return;
    played->drive(state, position, transport.getLookAhead(), frameNumber);
}

juce::String ReferenceCue::getDefaultFriendlyName() const
{
    const CueTransport* played = target.get();
    // The name of a reference is that of what it plays, which may be a
    // reference to this one.
    if (played == nullptr || namingTarget)
        return Cue::getDefaultFriendlyName();
    namingTarget = true;
    const auto* owner = castTo<Cue>(played->getOwner());
    const juce::String name =
        Element::getVariableDisplayName(owner != nullptr ? static_cast<const qix::Object*>(owner) : played);
    namingTarget = false;
    return name;
}

void ReferenceCue::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::WeakPointer<CueTransport>*>(&target));
    Cue::declareFriendlyNameDependencies(declarator);
}
} // namespace kavel
