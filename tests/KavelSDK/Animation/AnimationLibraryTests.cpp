#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/KavelSDKAnimationLibrary.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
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
    {"StandalonePlayer", "Element"},
    {"StandalonePlayableCueTransport", "CueTransport"},
    {"TimelineCue", "Cue"},
    {"MainAnimationOwnedPointer", "OwnedPointer(Animation)"},
};

TEST_F(AnimationModule, TheRowsResolveInOrderAfterTheToolModuleWithTheirAttributesAndVersions)
{
    ASSERT_NE(library(), nullptr);
    EXPECT_EQ(library()->getName(), "Animation");
    sdktest::expectCatalogueRows(*library(), animationRows);
    EXPECT_TRUE(library()->getClassGeneratorNames().isEmpty());
    for (const sdktest::CatalogueRow& row : animationRows)
        EXPECT_EQ(qix::findClass(row.name)->getVersion(), juce::String(row.name) == "Animation" ? 1 : 0) << row.name;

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
        {"StandalonePlayer", "requiresAncestorOfClass", "OwnedPointer(StandalonePlayer)"},
        {"StandalonePlayer", "mainValue", "\"targetTransport\""},
        {"StandalonePlayableCueTransport", "friendlyName", "\"Transport\""},
        {"TimelineCue", "friendlyName", "\"Timeline\""},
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
    declarationtest::expectEveryClassMatchesItsDeclaration(*library(), {"AnimationBank", "MainAnimationOwnedPointer"},
                                                           {}, {"CueTransportDynamicVariable"});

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
        kavel::StandalonePlayer::getStaticClass(),    kavel::StandalonePlayableCueTransport::getStaticClass()};
    for (const qix::Class* c : accessors)
        EXPECT_EQ(c, nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
