#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/FootageCue.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/KavelSDKAnimationLibrary.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Animation/TimelineAction.h>
#include <KavelSDK/Element/AnnotatedElement.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// An annotated element with an intensity of its own.
class AnimationTestLamp : public kavel::AnnotatedElement
{
public:
    qix::Percentage intensity;

    QIX_CLASS(AnimationTestLamp, AnnotatedElement, .members = {{QIX_MEMBER(intensity)}})
};

class AnimationTestLibrary : public qix::Library
{
public:
    AnimationTestLibrary() { declare<AnimationTestLamp>(); }
    juce::String getName() const override { return "AnimationTest"; }
};

class AnimationModule : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new AnimationTestLibrary(); }

    static qix::Library* library()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Animation");
    }
};

const sdktest::CatalogueRow animationRows[] = {
    {"AnimationLaunchMode", "Enumeration"},
    {"AnimationState", "Enumeration"},
    {"AnimationTransport", "Object", true},
    {"AnimationPlayParameters", "Object"},
    {"Animation", "Element", true},
    {"AnimationBank", "Bank"},
    {"CueTransportLookAhead", "Object", true},
    {"SimpleCueTransportLookAhead", "CueTransportLookAhead"},
    {"DecoratorCueTransportLookAhead", "CueTransportLookAhead"},
    {"ShiftAndClampCueTransportLookAhead", "DecoratorCueTransportLookAhead"},
    {"MasterCueTransportLookAhead", "CueTransportLookAhead"},
    {"CueTransport", "AnimationTransport"},
    {"CueTransportSeekMessage", "Message"},
    {"CueTransportDynamicVariable", "DynamicVariable(StandalonePlayableCueTransport)"},
    {"CuePlayParameters", "AnimationPlayParameters"},
    {"Cue", "Animation", true},
    {"CompositeCue", "Cue", true},
    {"CuePlayMode", "Enumeration"},
    {"FootagePosition", "CuePlayParameters"},
    {"OpacityEaseParameters", "Object"},
    {"FootageIntensity", "Object"},
    {"FootageActivation", "Object"},
    {"Footage", "Object"},
    {"ElementAutomationTarget", "Object"},
    {"FootageCueTransportLookAhead", "DecoratorCueTransportLookAhead"},
    {"FootageCue", "Cue"},
    {"StandalonePlayer", "Element"},
    {"StandalonePlayableCueTransport", "CueTransport"},
    {"TimelinePosition", "Object", true},
    {"MarkerTimelinePosition", "TimelinePosition"},
    {"TimeTimelinePosition", "TimelinePosition"},
    {"TimelineAction", "Object", true},
    {"GotoTimelineAction", "TimelineAction"},
    {"FinalizeTimelineAction", "TimelineAction"},
    {"TransportAction", "Enumeration"},
    {"CueTimelineAction", "TimelineAction"},
    {"ActivationAction", "Enumeration"},
    {"ContentAction", "Enumeration"},
    {"ContentTimelineAction", "TimelineAction"},
    {"TimeMarker", "PositionedKey"},
    {"TimeMarkerVector", "OwnedVector(TimeMarker)"},
    {"PositionTrackCueTransportLookAhead", "DecoratorCueTransportLookAhead"},
    {"ParameterTrack", "Element", true},
    {"ElementTrackBlock", "PositionedKey"},
    {"ElementTrackCueTransportLookAhead", "DecoratorCueTransportLookAhead"},
    {"ElementTrack", "Element"},
    {"TimelineClockBinding", "Object"},
    {"TimelineCue", "Cue"},
    {"MainAnimationOwnedPointer", "OwnedPointer(Animation)"},
};

TEST_F(AnimationModule, TheRowsResolveInOrderAfterTheToolModuleWithTheirAttributesAndVersions)
{
    ASSERT_NE(library(), nullptr);
    EXPECT_EQ(library()->getName(), "Animation");
    sdktest::expectCatalogueRows(*library(), animationRows);
    EXPECT_EQ(library()->getClassGeneratorNames(), juce::StringArray("ParameterTrack"));
    for (const sdktest::CatalogueRow& row : animationRows)
    {
        const juce::String name(row.name);
        EXPECT_EQ(qix::findClass(row.name)->getVersion(), name == "Animation" || name == "ElementTrackBlock" ? 1 : 0)
            << row.name;
    }

    struct AttributeRow
    {
        const char* className;
        const char* attribute;
        const char* literal;
    };
    const AttributeRow attributes[] = {
        {"AnimationTransport", "animatable", "False"},
        {"AnimationBank", "friendlyName", "\"Animations\""},
        {"CueTransport", "friendlyName", "\"Cue Transport\""},
        {"Cue", "mainValue", "\"transport\""},
        {"Cue", "keepNameInFriendlyNames", "True"},
        {"FootageCue", "friendlyName", "\"Footage Cue\""},
        {"FootageCue", "mainParameterObject", "\"footage\""},
        {"StandalonePlayer", "requiresAncestorOfClass", "OwnedPointer(StandalonePlayer)"},
        {"StandalonePlayer", "mainValue", "\"targetTransport\""},
        {"StandalonePlayableCueTransport", "friendlyName", "\"Transport\""},
        {"TimelineCue", "friendlyName", "\"Timeline\""},
        {"TimeMarker", "learnable", "False"},
        {"TimeMarker", "canHavePresets", "False"},
        {"ParameterTrack", "displayInElementTree", "False"},
        {"ElementTrackBlock", "canHavePresets", "False"},
        {"ElementTrack", "displayInElementTree", "False"},
        {"MainAnimationOwnedPointer", "displayInElementTree", "True"},
        {"MainAnimationOwnedPointer", "displayTypeSelector", "False"}};
    for (const AttributeRow& row : attributes)
    {
        const qix::StatePtr found = qix::findClass(row.className)->getAttribute(row.attribute);
        ASSERT_NE(found, nullptr) << row.className << " " << row.attribute;
        EXPECT_EQ(found->toString(), row.literal) << row.className << " " << row.attribute;
    }
    EXPECT_TRUE(kavel::Animation::getClassDeclaration().attributes.empty());
    const int tool = qix::findClass("Tool")->getNumVariables();
    sdktest::expectMemberRows(
        qix::findClass("AnimationBank"),
        std::vector<sdktest::MemberRow>{{"editionMode", "Boolean"}, {"animations", "OwnedVector(Animation)"}}, tool);
    EXPECT_EQ(qix::findClass("MainAnimationOwnedPointer")->getBaseClass(), qix::findClass("OwnedPointer(Animation)"));

    // The root's order: the animation module comes right after the tool module.
    auto* modules = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest");
    int toolIndex = -1, animationIndex = -1;
    for (int i = 0; i < modules->getNumSubLibraries(); ++i)
    {
        if (modules->getSubLibrary(i)->getName() == "Tool")
            toolIndex = i;
        if (modules->getSubLibrary(i)->getName() == "Animation")
            animationIndex = i;
    }
    EXPECT_EQ(animationIndex, toolIndex + 1);
    // A transport variable's value is made as its class is set.
    declarationtest::expectEveryClassMatchesItsDeclaration(
        *library(), {"AnimationBank", "MainAnimationOwnedPointer", "GotoTimelineAction"}, {},
        {"CueTransportDynamicVariable"});

    const int object = qix::findClass("Object")->getNumVariables();
    sdktest::expectMemberRows(qix::findClass("AnimationTransport"),
                              std::vector<sdktest::MemberRow>{{"reset", "Trigger"},
                                                              {"play", "Trigger"},
                                                              {"pause", "Trigger"},
                                                              {"finalize", "Trigger"},
                                                              {"previous", "Trigger"},
                                                              {"next", "Trigger"},
                                                              {"playing", "Boolean"},
                                                              {"state", "AnimationState"}},
                              object);
    sdktest::expectMemberRows(qix::findClass("CuePlayParameters"),
                              std::vector<sdktest::MemberRow>{{"launchMode", "AnimationLaunchMode"},
                                                              {"deactivateAtEnd", "Boolean"},
                                                              {"resetAtPreload", "Boolean"},
                                                              {"automateTransport", "Boolean"},
                                                              {"in", "Option(Seconds)"},
                                                              {"out", "Option(Seconds)"},
                                                              {"targetLength", "Seconds", true},
                                                              {"speed", "Real"},
                                                              {"playMode", "CuePlayMode"},
                                                              {"looping", "Boolean"},
                                                              {"offset", "Percentage"},
                                                              {"playModeSecondState", "Boolean", true}},
                              object);
    const int element = qix::findClass("Element")->getNumVariables();
    sdktest::expectMemberRows(qix::findClass("Animation"), std::vector<sdktest::MemberRow>{{"expose", "Boolean"}},
                              element);
    sdktest::expectMemberRows(
        qix::findClass("Cue"),
        std::vector<sdktest::MemberRow>{{"transport", "CueTransport"}, {"parameters", "CuePlayParameters"}},
        element + 1);
    sdktest::expectMemberRows(qix::findClass("CompositeCue"),
                              std::vector<sdktest::MemberRow>{{"cues", "OwnedVector(Cue)"}}, element + 3);
    sdktest::expectMemberRows(
        qix::findClass("CueTransport"),
        std::vector<sdktest::MemberRow>{{"position", "Seconds"}, {"length", "Seconds"}, {"timeBase", "Rational", true}},
        object + 8);
    sdktest::expectMemberRows(qix::findClass("StandalonePlayableCueTransport"),
                              std::vector<sdktest::MemberRow>{{"player", "OwnedPointer(StandalonePlayer)"}},
                              object + 11);
    sdktest::expectMemberRows(qix::findClass("StandalonePlayer"),
                              std::vector<sdktest::MemberRow>{{"parameters", "CuePlayParameters"}}, element);
    sdktest::expectMemberRows(
        qix::findClass("SimpleCueTransportLookAhead"),
        std::vector<sdktest::MemberRow>{{"position", "Seconds"}, {"speed", "Real"}, {"running", "Boolean"}}, object);
    sdktest::expectMemberRows(qix::findClass("ShiftAndClampCueTransportLookAhead"),
                              std::vector<sdktest::MemberRow>{{"sourceLookAhead", "WeakPointer(CueTransportLookAhead)"},
                                                              {"startTime", "Seconds"},
                                                              {"endTime", "Seconds"}},
                              object);
    sdktest::expectMemberRows(qix::findClass("MasterCueTransportLookAhead"),
                              std::vector<sdktest::MemberRow>{{"transport", "WeakPointer(CueTransport)"},
                                                              {"parameters", "WeakPointer(CuePlayParameters)"}},
                              object);
}

// The footage classes' members, in order, with their defaults and flags.
TEST_F(AnimationModule, TheFootageClassesDeclareTheirMembersWithTheirDefaults)
{
    const int object = qix::findClass("Object")->getNumVariables();
    const int cue = qix::findClass("Cue")->getNumVariables();
    const int playParameters = qix::findClass("CuePlayParameters")->getNumVariables();
    sdktest::expectMemberRows(
        qix::findClass("OpacityEaseParameters"),
        std::vector<sdktest::MemberRow>{{"length", "Seconds"}, {"shape", "OwnedPointer(FunctionShape)"}}, object);
    sdktest::expectMemberRows(qix::findClass("FootageIntensity"),
                              std::vector<sdktest::MemberRow>{{"automateIntensity", "Boolean"},
                                                              {"fadeIn", "Option(OpacityEaseParameters)"},
                                                              {"fadeOut", "Option(OpacityEaseParameters)"},
                                                              {"minimum", "Percentage"},
                                                              {"maximum", "Percentage"}},
                              object);
    sdktest::expectMemberRows(qix::findClass("FootageActivation"),
                              std::vector<sdktest::MemberRow>{{"automateActivation", "Boolean"},
                                                              {"preload", "Option(Seconds)"},
                                                              {"unload", "Option(Seconds)"},
                                                              {"activate", "Boolean"},
                                                              {"deactivate", "Boolean"}},
                              object);
    sdktest::expectMemberRows(qix::findClass("FootagePosition"),
                              std::vector<sdktest::MemberRow>{{"shape", "OwnedPointer(FunctionShape)"},
                                                              {"targetTransport", "WeakPointer(CueTransport)", true}},
                              playParameters);
    sdktest::expectMemberRows(qix::findClass("Footage"),
                              std::vector<sdktest::MemberRow>{{"position", "FootagePosition"},
                                                              {"intensity", "FootageIntensity"},
                                                              {"activation", "FootageActivation"}},
                              object);
    sdktest::expectMemberRows(qix::findClass("ElementAutomationTarget"),
                              std::vector<sdktest::MemberRow>{{"target", "ObjectWeakPointer"},
                                                              {"element", "WeakPointer(Element)", true},
                                                              {"loading", "WeakPointer(ActivationState)", true},
                                                              {"activation", "WeakPointer(ActivationState)", true},
                                                              {"intensity", "WeakPointer(Percentage)", true},
                                                              {"transport", "WeakPointer(CueTransport)", true}},
                              object);
    sdktest::expectMemberRows(
        qix::findClass("FootageCue"),
        std::vector<sdktest::MemberRow>{{"target", "ElementAutomationTarget"}, {"footage", "Footage"}}, cue);
    sdktest::expectMemberRows(
        qix::findClass("FootageCueTransportLookAhead"),
        std::vector<sdktest::MemberRow>{{"sourceLookAhead", "WeakPointer(CueTransportLookAhead)"}}, object);
    // The default shape is the tool plug-in's linear ramp, which this
    // program does not link: the declaration names it.
    const sdktest::MemberAttributeRow attributes[] = {
        {"OpacityEaseParameters", "length", "default", "1.0"},
        {"OpacityEaseParameters", "shape", "default", "=> 'LinearRampFunctionShape void"},
        {"OpacityEaseParameters", "shape", "propagateChildrenChanges", "True"},
        {"OpacityEaseParameters", "shape", "advanced", "True"},
        {"FootageIntensity", "automateIntensity", "default", "True"},
        {"FootageIntensity", "minimum", "default", "0.0"},
        {"FootageIntensity", "maximum", "default", "1.0"},
        {"FootageActivation", "automateActivation", "default", "True"},
        {"FootageActivation", "preload", "default", "{enabled=False, value=1.0}"},
        {"FootageActivation", "unload", "default", "{enabled=False, value=1.0}"},
        {"FootageActivation", "activate", "default", "True"},
        {"FootageActivation", "deactivate", "default", "True"},
        {"FootagePosition", "shape", "default", "=> 'LinearRampFunctionShape void"},
        {"FootagePosition", "shape", "propagateChildrenChanges", "True"},
        {"FootagePosition", "shape", "advanced", "True"},
        {"ElementAutomationTarget", "element", "advanced", "True"},
        {"ElementAutomationTarget", "transport", "advanced", "True"},
        {"ElementAutomationTarget", "target", "advanced", nullptr},
    };
    sdktest::expectMemberAttributes(attributes);

    const qix::Ref<kavel::Footage> footage(
        static_cast<kavel::Footage*>(kavel::Footage::getStaticClass()->createObject()));
    EXPECT_FALSE(footage->intensity.fadeIn.isEnabled());
    EXPECT_FALSE(footage->activation.preload.isEnabled());
    EXPECT_DOUBLE_EQ(footage->activation.preload.getValue()->getValue(), 1.0);
    EXPECT_DOUBLE_EQ(footage->intensity.fadeIn.getValue()->length.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(footage->intensity.maximum.getValue(), 1.0);
    EXPECT_EQ(footage->position.shape.get(), nullptr) << "no linear ramp here: the shape stays empty";
    EXPECT_TRUE(footage->position.isTransactionUnit());
    const qix::Ref<kavel::FootageCue> cueObject(
        static_cast<kavel::FootageCue*>(kavel::FootageCue::getStaticClass()->createObject()));
    EXPECT_TRUE(cueObject->isTransactionUnit());
}

// The tracks' members, and the typed parameter-track classes, made once per
// text on the plain track.
TEST_F(AnimationModule, TheTrackClassesDeclareTheirMembersAndEachTypedTrackClassIsMadeOnce)
{
    const int object = qix::findClass("Object")->getNumVariables();
    const int element = qix::findClass("Element")->getNumVariables();
    const int key = qix::findClass("PositionedKey")->getNumVariables();
    sdktest::expectMemberRows(
        qix::findClass("ElementTrackBlock"),
        std::vector<sdktest::MemberRow>{
            {"position", "Seconds"}, {"autoLength", "Boolean"}, {"length", "Seconds"}, {"footage", "Footage"}},
        key);
    sdktest::expectMemberRows(
        qix::findClass("ElementTrack"),
        std::vector<sdktest::MemberRow>{{"target", "ElementAutomationTarget", true},
                                        {"blocks", "OwnedVector(ElementTrackBlock)"},
                                        {"customIntensityTrack", "WeakPointer(ParameterTrack)", true},
                                        {"customPositionTrack", "WeakPointer(ParameterTrack)", true}},
        element);
    for (const char* lookAhead : {"ElementTrackCueTransportLookAhead", "PositionTrackCueTransportLookAhead"})
        sdktest::expectMemberRows(
            qix::findClass(lookAhead),
            std::vector<sdktest::MemberRow>{{"sourceLookAhead", "WeakPointer(CueTransportLookAhead)"}}, object);
    EXPECT_EQ(qix::findClass("ParameterTrack")->getNumVariables(), element);

    qix::Class* typed = qix::findClass("ParameterTrack({input=Seconds,output=Real})");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(qix::findClass("ParameterTrack({input=Seconds,output=Real})"), typed) << "made once per text";
    EXPECT_EQ(kavel::findParameterTrackClass(qix::findClass("Seconds"), qix::findClass("Real")), typed);
    ASSERT_NE(typed->getBaseClass(), nullptr);
    EXPECT_EQ(typed->getBaseClass()->getName(), "ParameterTrack");
    EXPECT_FALSE(typed->isAbstract());
    EXPECT_EQ(typed->getClassAttribute("input"), qix::findClass("Seconds"));
    EXPECT_EQ(typed->getClassAttribute("output"), qix::findClass("Real"));
    sdktest::expectMemberRows(
        typed,
        std::vector<sdktest::MemberRow>{{"targetParameter", "WeakPointer(Real)", true},
                                        {"function", "OwnedPointer(Function({input = Seconds, output = Real}))"}},
        element);
    const sdktest::MemberAttributeRow attributes[] = {
        {"ElementTrackBlock", "autoLength", "default", "True"},
        {"ElementTrack", "blocks", "propagateChildrenChanges", "True"},
        {"ElementTrack", "customIntensityTrack", "advanced", "True"},
        {"ElementTrack", "customPositionTrack", "advanced", "True"},
        {"ParameterTrack({input=Seconds,output=Real})", "targetParameter", "advanced", "True"},
        {"ParameterTrack({input=Seconds,output=Real})", "function", "propagateChildrenChanges", "True"},
    };
    sdktest::expectMemberAttributes(attributes);

    const qix::Ref<qix::Object> made(typed->createObject());
    auto* track = dynamic_cast<kavel::ParameterTrack*>(made.get());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->getClass(), typed);
    EXPECT_EQ(typed->getVariable(track, element), &track->targetParameter);
    EXPECT_EQ(typed->getVariable(track, element + 1), &track->function);
    EXPECT_TRUE(track->function.hasFlag(qix::Object::PropagateChildrenChanges));
    EXPECT_EQ(qix::findClass("ParameterTrack")->createObject(), nullptr);

    const qix::Ref<qix::Object> blockObject(qix::findClass("ElementTrackBlock")->createObject());
    const auto* block = dynamic_cast<const kavel::ElementTrackBlock*>(blockObject.get());
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->autoLength.getValue());
    EXPECT_EQ(block->getPosition(), &block->position);
    EXPECT_EQ(block->getLength(), &block->length);
    EXPECT_EQ(block->getValue(), nullptr);
    const qix::Ref<qix::Object> trackObject(qix::findClass("ElementTrack")->createObject());
    const auto* elementTrack = dynamic_cast<const kavel::ElementTrack*>(trackObject.get());
    ASSERT_NE(elementTrack, nullptr);
    EXPECT_TRUE(elementTrack->blocks.hasFlag(qix::Object::PropagateChildrenChanges));
    EXPECT_TRUE(elementTrack->areCustomTracksDirty());
    EXPECT_EQ(elementTrack->splitAt(1.0, 10.0), nullptr) << "element tracks are never cut";
}

// The enumerations' elements, by name and value, in order.
TEST_F(AnimationModule, TheEnumerationsListTheirElementsInOrder)
{
    struct Case
    {
        const char* className;
        std::vector<juce::String> names;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {"AnimationLaunchMode",
         {"restartWithActivation", "restartWithIntensity", "playWithIntensity", "manual"},
         {0, 1, 2, 3}},
        {"AnimationState", {"ready", "playing", "finalized", "paused"}, {0, 1, 2, 3}},
        {"CuePlayMode", {"forward", "backward", "pingPong", "reversePingPong"}, {0, 1, 2, 3}},
        {"TransportAction",
         {"rewind", "rewindAndPlay", "play", "pause", "finalize", "previous", "next"},
         {0, 1, 2, 3, 4, 5, 6}},
        {"ActivationAction", {"preload", "activate", "deactivate", "unload"}, {0, 1, 2, 3}},
        {"ContentAction", {"preload", "launch", "pause", "play", "stop", "unload", "custom"}, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        const auto* enumeration = dynamic_cast<const qix::EnumerationClass*>(qix::findClass(c.className));
        ASSERT_NE(enumeration, nullptr) << c.className;
        ASSERT_EQ(enumeration->getNumElements(), static_cast<int>(c.names.size())) << c.className;
        for (int i = 0; i < enumeration->getNumElements(); ++i)
        {
            EXPECT_EQ(enumeration->getElementName(i), c.names[static_cast<size_t>(i)]) << c.className;
            EXPECT_EQ(enumeration->getElementValue(i), c.values[static_cast<size_t>(i)]) << c.className;
        }
    }
    // Two content actions show other words than their names.
    const auto* content = dynamic_cast<const qix::EnumerationClass*>(qix::findClass("ContentAction"));
    ASSERT_NE(content, nullptr);
    const char* const shown[] = {"", "", "Break", "Continue", "", "", ""};
    for (int i = 0; i < content->getNumElements(); ++i)
        EXPECT_EQ(content->getElementAttribute(i, "us-en"), shown[i]) << content->getElementName(i);
}

// What a new marker, a new goto and a new content action hold.
TEST_F(AnimationModule, NewMarkersAndActionsHoldTheirDefaults)
{
    const qix::Ref<qix::Object> made(qix::findClass("TimeMarker")->createObject());
    const auto* marker = dynamic_cast<const kavel::TimeMarker*>(made.get());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->position.getValue(), 0.0);
    EXPECT_FALSE(marker->breaking.getValue());
    EXPECT_EQ(marker->action.get(), nullptr);
    EXPECT_EQ(marker->getPosition(), &marker->position);
    EXPECT_EQ(marker->getLength(), nullptr);
    EXPECT_EQ(marker->getValue(), nullptr);
    EXPECT_FALSE(marker->activation.isVisible()) << "a key is not activated by the user";

    const qix::Ref<qix::Object> jump(qix::findClass("GotoTimelineAction")->createObject());
    const auto* position = dynamic_cast<const kavel::TimeTimelinePosition*>(
        static_cast<kavel::GotoTimelineAction*>(jump.get())->position.get());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->time.getValue(), 0.0);

    const qix::Ref<qix::Object> finalize(qix::findClass("FinalizeTimelineAction")->createObject());
    EXPECT_TRUE(static_cast<kavel::FinalizeTimelineAction*>(finalize.get())->unload.getValue());
    const qix::Ref<qix::Object> cue(qix::findClass("CueTimelineAction")->createObject());
    EXPECT_EQ(static_cast<kavel::CueTimelineAction*>(cue.get())->transport.getValue(),
              kavel::TransportAction::rewindAndPlay);
    const qix::Ref<qix::Object> content(qix::findClass("ContentTimelineAction")->createObject());
    const auto* launch = static_cast<kavel::ContentTimelineAction*>(content.get());
    EXPECT_EQ(launch->action.getValue(), kavel::ContentAction::launch);
    EXPECT_TRUE(launch->activation.isEnabled());
    EXPECT_EQ(launch->activation.getValue()->getValue(), kavel::ActivationAction::activate);
    EXPECT_TRUE(launch->transport.isEnabled());
    EXPECT_EQ(launch->transport.getValue()->getValue(), kavel::TransportAction::rewindAndPlay);
}

// The animation bank: the animations of an element, coloured as animations
// are, lit as its element is, created where compositions and scenes are.
TEST_F(AnimationModule, AnAnimationBankTakesItsElementsIntensityAndTheAnimationColour)
{
    qix::Ref<qix::Object> made(qix::findClass("AnimationBank")->createObject());
    auto* bank = dynamic_cast<kavel::AnimationBank*>(made.get());
    ASSERT_NE(bank, nullptr);
    EXPECT_TRUE(bank->editionMode.getValue());
    EXPECT_TRUE(bank->animations.isEmpty());
    EXPECT_EQ(&bank->getBankElements(), &bank->animations);
    EXPECT_FALSE(bank->isCreatedAtContentRoot());
    EXPECT_EQ(bank->getTypeColour(), 0xFFFF9A7Cu);
    EXPECT_EQ(bank->getIntensityVariable(), nullptr) << "no element above it";

    qix::Ref<AnimationTestLamp> lamp(new AnimationTestLamp());
    lamp->tools.append(bank, false);
    EXPECT_EQ(bank->getIntensityVariable(), &lamp->intensity);
    EXPECT_EQ(lamp->getIntensityVariable(), &lamp->intensity);
}

TEST_F(AnimationModule, TakingTheModuleDownLeavesNothing)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    endProgram();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    for (const sdktest::CatalogueRow& row : animationRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    const qix::Class* accessors[] = {
        kavel::AnimationLaunchMode::getStaticClass(), kavel::AnimationState::getStaticClass(),
        kavel::AnimationTransport::getStaticClass(),  kavel::AnimationPlayParameters::getStaticClass(),
        kavel::CuePlayParameters::getStaticClass(),   kavel::CuePlayMode::getStaticClass(),
        kavel::Animation::getStaticClass(),           kavel::AnimationBank::getStaticClass(),
        kavel::CueTransport::getStaticClass(),        kavel::Cue::getStaticClass(),
        kavel::TimelineCue::getStaticClass(),         kavel::MainAnimationOwnedPointer::getStaticClass(),
        kavel::TimeMarker::getStaticClass(),          kavel::TimeMarkerVector::getStaticClass(),
        kavel::TimelineAction::getStaticClass(),      kavel::ContentTimelineAction::getStaticClass(),
        kavel::TransportAction::getStaticClass(),     kavel::MarkerTimelinePosition::getStaticClass(),
        kavel::StandalonePlayer::getStaticClass(),    kavel::StandalonePlayableCueTransport::getStaticClass(),
        kavel::ParameterTrack::getStaticClass(),      kavel::ElementTrack::getStaticClass(),
        kavel::ElementTrackBlock::getStaticClass(),   kavel::TimelineClockBinding::getStaticClass()};
    for (const qix::Class* c : accessors)
        EXPECT_EQ(c, nullptr);
    EXPECT_EQ(qix::findClass("ParameterTrack({input=Seconds,output=Real})"), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
