#include <Plugins/Tool/Animation/ToolAnimationLibrary.h>

#include <Plugins/Tool/Animation/CompositeCues.h>
#include <Plugins/Tool/Animation/FunctionCue.h>
#include <Plugins/Tool/Animation/MidiFiles.h>
#include <Plugins/Tool/Animation/SimpleCues.h>

#include <KavelSDK/Node/InheritedDefaultClass.h>

namespace kavel
{
// The atomic cues' generator comes right after the abstract class of the
// same name, and the concrete atomic cues, which rest on its classes, after
// it; so does the function cues' generator. A function cue starts 1 s long.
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
    declare<FunctionCue>(new InheritedDefaultClass<FunctionCue>("transport", "{length = 1.0}"));
    declare<SimultaneousCue>();
    declare<SequenceCueTransportLookAhead>();
    declare<SequenceCue>();
    declare<MidiFileContent>();
    declare<MidiFile>();
    declare<MidiFileFormat>();
    declare<ReferencedMidiFile>();
    declare<MidiFileToReferencedMidiFile>();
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
