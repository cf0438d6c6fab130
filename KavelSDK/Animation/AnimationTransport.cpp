#include <KavelSDK/Animation/AnimationTransport.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
qix::Trigger* AnimationTransport::triggerOf(int64_t forState)
{
    switch (forState)
    {
        case AnimationState::ready: return &reset;
        case AnimationState::playing: return &play;
        case AnimationState::finalized: return &finalize;
        case AnimationState::paused: return &pause;
        default: return nullptr;
    }
}

bool AnimationTransport::isTrigger(const qix::Object* variable) const
{
    return variable == &reset || variable == &play || variable == &pause || variable == &finalize
           || variable == &previous || variable == &next;
}

void AnimationTransport::setState(int64_t newState, bool fireTrigger)
{
    const qix::ScopedAssignment assigning(*this);
    playing.setValue(newState == AnimationState::playing, true);
    if (newState == state.getValue())
        return;
    {
        const qix::ScopedVolatileTransaction volatileEdit(&state);
        state.setValue(newState);
    }
    if (!fireTrigger)
        return;
    if (qix::Trigger* trigger = triggerOf(newState))
        trigger->trigger();
}

void AnimationTransport::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (!hasFlag(BeingAssigned))
    {
        if (variable == &reset)
            setState(AnimationState::ready, false);
        else if (variable == &play)
        {
            // From the end, play starts over: the transport passes through ready.
            if (state.getValue() == AnimationState::finalized)
                setState(AnimationState::ready, false);
            setState(AnimationState::playing, false);
        }
        else if (variable == &pause)
        {
            if (state.getValue() == AnimationState::playing)
                setState(AnimationState::paused, false);
        }
        else if (variable == &finalize)
            setState(AnimationState::finalized, false);
        else if (variable == &playing)
        {
            if (playing.getValue())
                setState(AnimationState::playing, true);
            else if (state.getValue() == AnimationState::playing)
                setState(AnimationState::paused, true);
        }
        else if (variable == &state)
            setState(state.getValue(), true);
    }
    Object::variableChanged(variable, origin);
}

void AnimationTransport::copyTo(qix::Object& target) const
{
    if (&target == this)
        return;
    // Firing is an event, not a value: the target's triggers keep their counts.
    const qix::ScopedAssignment copying(target);
    getClass();
    propagateClassTo(target);
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
    {
        qix::Object* from = getVariable(i);
        qix::Object* to = target.getVariable(i);
        if (from != nullptr && to != nullptr && !isTrigger(from))
            from->copyTo(*to);
    }
}

bool AnimationTransport::load(qix::ObjectImporter& importer)
{
    const bool loaded = Object::load(importer);
    playing.setValue(state.getValue() == AnimationState::playing, true);
    return loaded;
}

void AnimationTransport::saveVariable(qix::ObjectExporter& exporter, int index) const
{
    // A document keeps where the transport stands, not its buttons.
    if (exporter.hasOption(qix::ExportSkipDefaults))
        if (const qix::Object* variable = getVariable(index); isTrigger(variable) || variable == &playing)
            return;
    Object::saveVariable(exporter, index);
}

bool AnimationTransport::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "state")
        if (const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
            stored != nullptr && stored->getKind() == qix::State::Kind::String)
        {
            // The names older documents gave the states.
            const juce::String& text = stored->getString();
            const int64_t older = text == "animationReset"       ? AnimationState::ready
                                  : text == "animationUpdated"   ? AnimationState::playing
                                  : text == "animationFinalized" ? AnimationState::finalized
                                                                 : -1;
            if (older >= 0)
            {
                state.setValue(older);
                return true;
            }
        }
    return Object::loadVariable(importer, name);
}

qix::Object* AnimationTransport::getVariableByName(const juce::String& name) const
{
    // The buttons' older names.
    if (name == "stop")
        return const_cast<qix::Trigger*>(&pause);
    if (name == "backward")
        return const_cast<qix::Trigger*>(&reset);
    if (name == "forward")
        return const_cast<qix::Trigger*>(&finalize);
    return Object::getVariableByName(name);
}

bool AnimationTransport::declareVariableDependencies(const qix::Object* variable,
                                                     qix::VariableDependenciesDeclarator& declarator) const
{
    // The state moves through the triggers and `playing` only.
    if (variable == &state)
        return false;
    return Object::declareVariableDependencies(variable, declarator);
}

bool AnimationTransport::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &previous || variable == &next)
        return hasMarkers();
    return Object::isVariableVisible(variable);
}
} // namespace kavel
