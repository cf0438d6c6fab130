#include <Plugins/Tool/Animation/ToolAnimationLibrary.h>

#include <Plugins/Tool/Animation/CompositeCues.h>
#include <Plugins/Tool/Animation/SimpleCues.h>

namespace kavel
{
// The atomic cues' generator comes right after the abstract class of the
// same name, and the concrete atomic cues, which rest on its classes, after it.
ToolAnimationLibrary::ToolAnimationLibrary()
{
    declare<WaitingCue>();
    declare<CueLoopMode>();
    declare<RepeatCueTransportLookAhead>();
    declare<RepeatCue>();
    declare<ReferenceCue>();
    declare<AtomicCue>();
    declare<TriggerCue>(new TriggerCueClass());
    declare<BooleanCue>(new BooleanCueClass());
    declare<EnableCue>();
    declare<DisableCue>();
    declare<ActivationCue>(new ActivationCueClass());
    declare<ActivateCue>();
    declare<DeactivateCue>();
    declare<SimultaneousCue>();
    declare<SequenceCueTransportLookAhead>();
    declare<SequenceCue>();
}

ToolAnimationLibrary::~ToolAnimationLibrary()
{
    // Last declared, first undeclared: the generator just before its class.
    removeEverything();
}

qix::Library* createToolAnimationLibrary()
{
    return new ToolAnimationLibrary();
}
} // namespace kavel
