#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Tool/Animation/CueTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using CueRegistry = toolplugintest::ToolPluginTest;

const sdktest::CatalogueRow cueRows[] = {
    {"WaitingCue", "Cue"},
    {"CueLoopMode", "Enumeration"},
    {"RepeatCueTransportLookAhead", "DecoratorCueTransportLookAhead"},
    {"RepeatCue", "Cue"},
    {"ReferenceCue", "Cue"},
    {"AtomicCue", "Cue", true},
    {"TriggerCue", "AtomicCue(Trigger)"},
    {"BooleanCue", "AtomicCue(Boolean)", true},
    {"EnableCue", "BooleanCue"},
    {"DisableCue", "BooleanCue"},
    {"ActivationCue", "AtomicCue(ActivationState)", true},
    {"ActivateCue", "ActivationCue"},
    {"DeactivateCue", "ActivationCue"},
    {"FunctionCue", "Cue", true},
    {"SimultaneousCue", "CompositeCue"},
    {"SequenceCueTransportLookAhead", "DecoratorCueTransportLookAhead"},
    {"SequenceCue", "CompositeCue"},
    {"MidiFileContent", "Object"},
    {"MidiFile", "DataFile"},
    {"MidiFileFormat", "FileFormat(MidiFileContent)"},
    {"ReferencedMidiFile", "Tool"},
    {"MidiFileToReferencedMidiFile", "Converter({source = MidiFile, target = OwnedPointer(ReferencedMidiFile)})"}};

TEST_F(CueRegistry, DeclaresItsClassesInOrderAndUndeclaresThemInReverse)
{
    qix::Library* library = toolplugintest::toolModule("Animation");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Animation");
    sdktest::expectCatalogueRows(*library, cueRows);
    EXPECT_EQ(library->getClassGeneratorNames().joinIntoString(" "), "AtomicCue FunctionCue");
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    const sdktest::ClassAttributeRow attributes[] = {{"ReferenceCue", "creatableInteractively", "False"},
                                                     {"ReferenceCue", "cueWithCustomTimeBase", "True"},
                                                     {"WaitingCue", "cueWithCustomTimeBase", nullptr},
                                                     {"FunctionCue", "creatableInteractively", "False"},
                                                     {"MidiFile", "extension", "\"mid\""},
                                                     {"MidiFile", "fileContent", "MidiFileContent"}};
    sdktest::expectClassAttributes(attributes);
    const sdktest::MemberAttributeRow members[] = {{"ReferenceCue", "target", "advanced", "True"},
                                                   {"RepeatCue", "loopMode", "default", "\"repetitions\""},
                                                   {"RepeatCue", "repetitions", "default", "1"},
                                                   {"RepeatCue", "cue", "displayInElementTree", "True"},
                                                   {"FunctionCue", "transport", "default", "{length = 1.0}"},
                                                   {"FunctionCue", "targets", "excludeFromPresets", "True"},
                                                   {"ReferencedMidiFile", "trackToChannel", "default", "True"}};
    sdktest::expectMemberAttributes(members);

    // The sequence's index is read-only; the repeat's members follow the cue's.
    const qix::Class* cue = qix::findClass("Cue");
    const int cueMembers = cue->getNumVariables();
    const sdktest::MemberRow sequenceRows[] = {{"cues", "OwnedVector(Cue)"}, {"currentCue", "PositiveInteger", true}};
    sdktest::expectMemberRows(qix::findClass("SequenceCue"), sequenceRows, cueMembers);
    const sdktest::MemberRow repeatRows[] = {
        {"loopMode", "CueLoopMode"}, {"repetitions", "StrictlyPositiveInteger"}, {"cue", "OwnedPointer(Cue)"}};
    sdktest::expectMemberRows(qix::findClass("RepeatCue"), repeatRows, cueMembers);
    const sdktest::MemberRow referenceRows[] = {{"target", "WeakPointer(CueTransport)"}};
    sdktest::expectMemberRows(qix::findClass("ReferenceCue"), referenceRows, cueMembers);
    const sdktest::MemberRow functionCueRows[] = {{"targets", "OwnedVector(LinkTarget)"}};
    sdktest::expectMemberRows(qix::findClass("FunctionCue"), functionCueRows, cueMembers);
    const int toolMembers = qix::findClass("Tool")->getNumVariables();
    const sdktest::MemberRow midiRows[] = {{"transport", "StandalonePlayableCueTransport"},
                                           {"file", "FileReference(MidiFileContent)"},
                                           {"trackToChannel", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("ReferencedMidiFile"), midiRows, toolMembers);
    const int dataFileMembers = qix::findClass("DataFile")->getNumVariables();
    const sdktest::MemberRow midiFileRows[] = {{"length", "Seconds"}};
    sdktest::expectMemberRows(qix::findClass("MidiFile"), midiFileRows, dataFileMembers);
    EXPECT_EQ(qix::Ref<qix::Object>(qix::findClass("MidiFileToReferencedMidiFile")->createObject())->toString(),
              "Reference Midi File");

    // The loop modes, by identifier.
    const qix::Ref<kavel::CueLoopMode> mode(new kavel::CueLoopMode());
    EXPECT_EQ(mode->getValue(), 0);
    EXPECT_EQ(mode->toString(), "repetitions");
    mode->setValue(kavel::CueLoopMode::totalTime);
    EXPECT_EQ(mode->toString(), "totalTime");

    // A function cue class made before the teardown goes with its generator.
    qix::Class* realCue = qix::findClass("FunctionCue(Real)");
    ASSERT_NE(realCue, nullptr);
    EXPECT_FALSE(realCue->isAbstract());
    EXPECT_EQ(realCue->getTextAttribute("friendlyName"), "Function Cue");
    EXPECT_EQ(realCue->getClassAttribute("value"), qix::findClass("Real"));
    const sdktest::MemberRow realCueRows[] = {{"targets", "OwnedVector(LinkTarget)"},
                                              {"function", "OwnedPointer(Function({input = Seconds, output = Real}))"}};
    sdktest::expectMemberRows(realCue, realCueRows, cueMembers);
    EXPECT_EQ(realCue->findVariableDeclaration("function")->declaredClass,
              qix::findClass("OwnedPointer(Function({input=Seconds,output=Real}))"));
    const juce::StringArray order =
        sdktest::recordDeinitialisation([] { toolplugintest::removeToolPlugin(qix::TopLevelLibrary::getInstance()); });
    sdktest::expectDeinitialisedInReverse(order, cueRows);
    // Each generator's classes go before the class of the same name.
    for (const char* generated : {"FunctionCue(Real)", "AtomicCue(Boolean)"})
        if (order.contains(generated))
            EXPECT_LT(order.indexOf(generated),
                      order.indexOf(juce::String(generated).upToFirstOccurrenceOf("(", false, false)))
                << generated;
    for (const sdktest::CatalogueRow& row : cueRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

// The classes of the atomic cues over a value class come from the generator:
// abstract, with the target after every member of the cue base.
TEST_F(CueRegistry, TheGeneratorMakesAbstractAtomicCuesWithATargetLast)
{
    const int atomicMembers = qix::findClass("AtomicCue")->getNumVariables();
    struct Case
    {
        const char* name;
        const char* value;
        const char* target;
    };
    for (const Case c : {Case{"AtomicCue(Boolean)", "Boolean", "WeakPointer(Boolean)"},
                         Case{"AtomicCue(ActivationState)", "ActivationState", "WeakPointer(ActivationState)"},
                         Case{"AtomicCue(Trigger)", "Trigger", "WeakPointer(Trigger)"}})
    {
        SCOPED_TRACE(c.name);
        qix::Class* generated = qix::findClass(c.name);
        ASSERT_NE(generated, nullptr);
        EXPECT_TRUE(generated->isAbstract());
        EXPECT_EQ(qix::Ref<qix::Object>(generated->createObject()).get(), nullptr);
        ASSERT_NE(generated->getBaseClass(), nullptr);
        EXPECT_EQ(generated->getBaseClass()->getName(), "AtomicCue");
        EXPECT_EQ(generated->getClassAttribute("value"), qix::findClass(c.value));
        const sdktest::MemberRow targetRow[] = {{"target", c.target}};
        sdktest::expectMemberRows(generated, targetRow, atomicMembers);
    }
    // A concrete one's target is its own pointer, found by name and index.
    const qix::Ref<kavel::EnableCue> enable(new kavel::EnableCue());
    EXPECT_EQ(enable->getVariableByName("target"), &enable->target);
    EXPECT_EQ(enable->getVariable(atomicMembers), &enable->target);
    EXPECT_EQ(enable->target.getOwner(), enable.get());
    EXPECT_FALSE(enable->isVariableVisible(&enable->parameters));
    EXPECT_TRUE(enable->isVariableVisible(&enable->transport));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
