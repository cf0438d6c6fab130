#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Tool/Link/Modifier/ConvertingLinkModifiers.h>
#include <Plugins/Tool/Link/Modifier/FunctionLinkModifier.h>
#include <Plugins/Tool/Link/Modifier/LinkConditions.h>
#include <Plugins/Tool/Link/Modifier/NumberBasedLinkModifiers.h>
#include <Plugins/Tool/Link/Modifier/StatefulLinkModifiers.h>
#include <Plugins/Tool/Link/Modifier/SwitchingLinkModifiers.h>

#include <KavelSDK/Type/Interval.h>

#include <qix/containers/ObjectOption.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow modifierRows[] = {
    {"FunctionLinkModifier", "LinkModifier", true},
    {"NumberBasedLinkModifier", "LinkModifier", true},
    {"TrigLinkModifier", "LinkModifier"},
    {"ToggleLinkModifier", "LinkModifier"},
    {"EnableLinkModifier", "LinkModifier"},
    {"DisableLinkModifier", "LinkModifier"},
    {"ToStringLinkModifier", "LinkModifier"},
    {"SetConstantLinkModifier", "LinkModifier"},
    {"ToPercentageLinkModifier", "LinkModifier"},
    {"ToRealLinkModifier", "LinkModifier"},
    {"OffsetLinkModifier", "NumberBasedLinkModifier"},
    {"MultiplyLinkModifier", "NumberBasedLinkModifier"},
    {"DivideLinkModifier", "NumberBasedLinkModifier"},
    {"ModuloLinkModifier", "NumberBasedLinkModifier"},
    {"InvertLinkModifier", "NumberBasedLinkModifier"},
    {"FloorLinkModifier", "NumberBasedLinkModifier"},
    {"PowerLinkModifier", "NumberBasedLinkModifier"},
    {"AbsoluteLinkModifier", "NumberBasedLinkModifier"},
    {"MinimumLinkModifier", "NumberBasedLinkModifier"},
    {"MaximumLinkModifier", "NumberBasedLinkModifier"},
    {"ClampLinkModifier", "NumberBasedLinkModifier"},
    {"RemapLinkModifier", "NumberBasedLinkModifier"},
    {"LinkCondition", "LinkModifier", true},
    {"IfEqualLinkCondition", "LinkCondition"},
    {"IfNotEqualLinkCondition", "LinkCondition"},
    {"IfLessThanLinkCondition", "LinkCondition"},
    {"IfLessThanOrEqualLinkCondition", "LinkCondition"},
    {"IfGreaterThanLinkCondition", "LinkCondition"},
    {"IfGreaterThanOrEqualLinkCondition", "LinkCondition"},
    {"EdgeDirection", "Enumeration"},
    {"IfCrossedThresholdLinkCondition", "LinkCondition"},
    {"DynamicLinkModifier", "LinkModifier", true},
    {"DerivativeLinkModifier", "DynamicLinkModifier"},
    {"SmoothLinkModifier", "DynamicLinkModifier"},
    {"BounceLinkModifier", "DynamicLinkModifier"},
    {"InertiaLinkModifier", "DynamicLinkModifier"},
    {"ExtrapolateLinkModifier", "DynamicLinkModifier"},
    {"InterpretSpeedLinkModifier", "LinkModifier"},
};

// The handles the registry keeps, in its order.
std::vector<qix::Class*> keptHandles()
{
    using namespace kavel;
    return {FunctionLinkModifier::getStaticClass(),
            NumberBasedLinkModifier::getStaticClass(),
            TrigLinkModifier::getStaticClass(),
            ToggleLinkModifier::getStaticClass(),
            EnableLinkModifier::getStaticClass(),
            DisableLinkModifier::getStaticClass(),
            ToStringLinkModifier::getStaticClass(),
            SetConstantLinkModifier::getStaticClass(),
            ToPercentageLinkModifier::getStaticClass(),
            ToRealLinkModifier::getStaticClass(),
            OffsetLinkModifier::getStaticClass(),
            MultiplyLinkModifier::getStaticClass(),
            DivideLinkModifier::getStaticClass(),
            ModuloLinkModifier::getStaticClass(),
            InvertLinkModifier::getStaticClass(),
            FloorLinkModifier::getStaticClass(),
            PowerLinkModifier::getStaticClass(),
            AbsoluteLinkModifier::getStaticClass(),
            MinimumLinkModifier::getStaticClass(),
            MaximumLinkModifier::getStaticClass(),
            ClampLinkModifier::getStaticClass(),
            RemapLinkModifier::getStaticClass(),
            LinkCondition::getStaticClass(),
            IfEqualLinkCondition::getStaticClass(),
            IfNotEqualLinkCondition::getStaticClass(),
            IfLessThanLinkCondition::getStaticClass(),
            IfLessThanOrEqualLinkCondition::getStaticClass(),
            IfGreaterThanLinkCondition::getStaticClass(),
            IfGreaterThanOrEqualLinkCondition::getStaticClass(),
            EdgeDirection::getStaticClass(),
            IfCrossedThresholdLinkCondition::getStaticClass(),
            DynamicLinkModifier::getStaticClass(),
            DerivativeLinkModifier::getStaticClass(),
            SmoothLinkModifier::getStaticClass(),
            BounceLinkModifier::getStaticClass(),
            InertiaLinkModifier::getStaticClass(),
            ExtrapolateLinkModifier::getStaticClass(),
            InterpretSpeedLinkModifier::getStaticClass()};
}

struct OwnMembers
{
    const char* className;
    std::vector<sdktest::MemberRow> members;
};

// Each class's members after its base's, in their order. Classes that
// declare none are listed with an empty list.
const OwnMembers ownMembers[] = {
    {"TrigLinkModifier", {}},
    {"ToggleLinkModifier", {}},
    {"EnableLinkModifier", {}},
    {"DisableLinkModifier", {}},
    {"ToStringLinkModifier", {}},
    {"SetConstantLinkModifier", {{"value", "ObjectOwnedPointer"}}},
    {"ToPercentageLinkModifier", {{"minimum", "Real"}, {"maximum", "Real"}}},
    {"ToRealLinkModifier", {}},
    {"OffsetLinkModifier", {{"offset", "Real"}, {"complement", "Trigger"}}},
    {"MultiplyLinkModifier", {{"factor", "Real"}}},
    {"DivideLinkModifier", {{"divisor", "Real"}}},
    {"ModuloLinkModifier", {{"divisor", "Real"}}},
    {"InvertLinkModifier", {}},
    {"FloorLinkModifier", {{"radix", "PositiveReal"}}},
    {"PowerLinkModifier", {{"power", "PositiveReal"}}},
    {"AbsoluteLinkModifier", {}},
    {"MinimumLinkModifier", {{"value", "Real"}}},
    {"MaximumLinkModifier", {{"value", "Real"}}},
    {"ClampLinkModifier", {{"min", "Real"}, {"max", "Real"}}},
    {"RemapLinkModifier", {{"inputRange", "Interval(Real)"}, {"outputRange", "Interval(Real)"}}},
    {"IfEqualLinkCondition", {{"value", "ObjectOwnedPointer"}}},
    {"IfNotEqualLinkCondition", {{"value", "ObjectOwnedPointer"}}},
    {"IfLessThanLinkCondition", {{"value", "OwnedPointer(Number)"}}},
    {"IfLessThanOrEqualLinkCondition", {{"value", "OwnedPointer(Number)"}}},
    {"IfGreaterThanLinkCondition", {{"value", "OwnedPointer(Number)"}}},
    {"IfGreaterThanOrEqualLinkCondition", {{"value", "OwnedPointer(Number)"}}},
    {"IfCrossedThresholdLinkCondition", {{"direction", "EdgeDirection"}, {"value", "OwnedPointer(Number)"}}},
    {"DynamicLinkModifier", {{"bypassModifierAboveDelta", "Option(PositiveReal)"}}},
    {"DerivativeLinkModifier", {{"gain", "Real"}}},
    {"SmoothLinkModifier", {{"positiveSpeed", "Real"}, {"negativeSpeed", "Real"}}},
    {"BounceLinkModifier", {{"speed", "Real"}, {"adaptationSpeed", "Real"}}},
    {"InertiaLinkModifier", {{"maxSpeed", "Real"}, {"acceleration", "PositiveReal"}, {"currentSpeed", "Real", true}}},
    {"ExtrapolateLinkModifier",
     {{"speed", "Option(Real)"},
      {"useDeltaTime", "Boolean"},
      {"smoothedDeltaTime", "Real"},
      {"extrapolationDuration", "PositiveReal"},
      {"smoothDeltaTime", "Option(Percentage)"}}},
    {"InterpretSpeedLinkModifier", {{"smoothingTime", "Seconds"}}},
};

const sdktest::ClassAttributeRow classAttributes[] = {
    {"OffsetLinkModifier", "mainValue", "\"offset\""},
    {"OffsetLinkModifier", "secondValue", "\"complement\""},
    {"MultiplyLinkModifier", "mainValue", "\"factor\""},
    {"DivideLinkModifier", "mainValue", "\"divisor\""},
    {"ModuloLinkModifier", "mainValue", "\"divisor\""},
    {"InvertLinkModifier", "mainValue", nullptr},
    {"FloorLinkModifier", "mainValue", "\"radix\""},
    {"PowerLinkModifier", "mainValue", "\"power\""},
    {"AbsoluteLinkModifier", "mainValue", nullptr},
    {"MinimumLinkModifier", "mainValue", "\"value\""},
    {"MaximumLinkModifier", "mainValue", "\"value\""},
    {"ClampLinkModifier", "mainValue", "\"min\""},
    {"ClampLinkModifier", "secondValue", "\"max\""},
    {"RemapLinkModifier", "mainValue", "\"inputRange\""},
    {"RemapLinkModifier", "secondValue", "\"outputRange\""},
    {"ToPercentageLinkModifier", "mainValue", "\"minimum\""},
    {"ToPercentageLinkModifier", "secondValue", "\"maximum\""},
    {"ToRealLinkModifier", "mainValue", nullptr},
    {"TrigLinkModifier", "mainValue", nullptr},
    {"ToggleLinkModifier", "mainValue", nullptr},
    {"SetConstantLinkModifier", "friendlyName", "\"Set\""},
    {"SetConstantLinkModifier", "mainValue", "\"value\""},
    {"ToStringLinkModifier", "friendlyName", nullptr},
    {"IfEqualLinkCondition", "mainValue", "\"value\""},
    {"IfEqualLinkCondition", "defaultInputClass", nullptr},
    {"IfNotEqualLinkCondition", "defaultInputClass", nullptr},
    {"IfLessThanLinkCondition", "defaultInputClass", "Real"},
    {"IfLessThanLinkCondition", "mainValue", "\"value\""},
    {"IfLessThanOrEqualLinkCondition", "defaultInputClass", "Real"},
    {"IfGreaterThanLinkCondition", "defaultInputClass", "Real"},
    {"IfGreaterThanOrEqualLinkCondition", "defaultInputClass", "Real"},
    {"IfCrossedThresholdLinkCondition", "defaultInputClass", "Real"},
    {"IfCrossedThresholdLinkCondition", "mainValue", "\"value\""},
    {"IfCrossedThresholdLinkCondition", "secondValue", "\"direction\""},
    {"FunctionLinkModifier", "friendlyName", nullptr},
    {"FunctionLinkModifier({input=Real,output=Percentage})", "friendlyName", "\"Function\""},
    {"FunctionLinkModifier({input=Real,output=Percentage})", "input", "Real"},
    {"FunctionLinkModifier({input=Real,output=Percentage})", "output", "Percentage"},
    {"DerivativeLinkModifier", "mainValue", "\"gain\""},
    {"SmoothLinkModifier", "mainValue", "\"positiveSpeed\""},
    {"SmoothLinkModifier", "secondValue", "\"negativeSpeed\""},
    {"BounceLinkModifier", "mainValue", "\"speed\""},
    {"BounceLinkModifier", "secondValue", "\"adaptationSpeed\""},
    {"InertiaLinkModifier", "mainValue", "\"acceleration\""},
    {"InertiaLinkModifier", "secondValue", "\"maxSpeed\""},
    {"InertiaLinkModifier", "thirdValue", "\"currentSpeed\""},
    {"ExtrapolateLinkModifier", "mainValue", "\"extrapolationDuration\""},
    {"InterpretSpeedLinkModifier", "mainValue", "\"smoothingTime\""},
};

const sdktest::MemberAttributeRow memberDefaults[] = {
    {"OffsetLinkModifier", "offset", "default", nullptr},
    {"MultiplyLinkModifier", "factor", "default", "1.0"},
    {"DivideLinkModifier", "divisor", "default", "1.0"},
    {"ModuloLinkModifier", "divisor", "default", "1.0"},
    {"FloorLinkModifier", "radix", "default", "1.0"},
    {"PowerLinkModifier", "power", "default", "1.0"},
    {"MinimumLinkModifier", "value", "default", "0.0"},
    {"MaximumLinkModifier", "value", "default", "0.0"},
    {"ClampLinkModifier", "min", "default", "0.0"},
    {"ClampLinkModifier", "max", "default", "1.0"},
    {"RemapLinkModifier", "inputRange", "default", "{center=0.5,size=1.0,begin=0.0,end=1.0}"},
    {"RemapLinkModifier", "outputRange", "default", "{center=0.5,size=1.0,begin=0.0,end=1.0}"},
    {"ToPercentageLinkModifier", "minimum", "default", "0.0"},
    {"ToPercentageLinkModifier", "maximum", "default", "1.0"},
    {"SetConstantLinkModifier", "value", "default", nullptr},
    {"IfGreaterThanLinkCondition", "value", "default", nullptr},
    {"DynamicLinkModifier", "bypassModifierAboveDelta", "default", "{enabled = False, value = 1.0}"},
    {"DerivativeLinkModifier", "gain", "default", "1"},
    {"SmoothLinkModifier", "positiveSpeed", "default", "1"},
    {"SmoothLinkModifier", "negativeSpeed", "default", "1"},
    {"BounceLinkModifier", "speed", "default", "1"},
    {"BounceLinkModifier", "adaptationSpeed", "default", "10"},
    {"InertiaLinkModifier", "maxSpeed", "default", "1.0"},
    {"InertiaLinkModifier", "acceleration", "default", "1.0"},
    {"InertiaLinkModifier", "currentSpeed", "default", nullptr},
    {"ExtrapolateLinkModifier", "speed", "default", "{enabled=False, value=0.0}"},
    {"ExtrapolateLinkModifier", "useDeltaTime", "default", "False"},
    {"ExtrapolateLinkModifier", "smoothedDeltaTime", "default", nullptr},
    {"ExtrapolateLinkModifier", "extrapolationDuration", "default", "0.1"},
    {"ExtrapolateLinkModifier", "smoothDeltaTime", "default", "{enabled=True, value=0.5}"},
    {"InterpretSpeedLinkModifier", "smoothingTime", "default", "0.1"},
};

// A number member of a new instance made by its class.
struct NumberDefault
{
    const char* className;
    const char* member;
    double value;
};
const NumberDefault numberDefaults[] = {
    {"OffsetLinkModifier", "offset", 0.0},
    {"MultiplyLinkModifier", "factor", 1.0},
    {"DivideLinkModifier", "divisor", 1.0},
    {"ModuloLinkModifier", "divisor", 1.0},
    {"FloorLinkModifier", "radix", 1.0},
    {"PowerLinkModifier", "power", 1.0},
    {"MinimumLinkModifier", "value", 0.0},
    {"MaximumLinkModifier", "value", 0.0},
    {"ClampLinkModifier", "min", 0.0},
    {"ClampLinkModifier", "max", 1.0},
    {"ToPercentageLinkModifier", "minimum", 0.0},
    {"ToPercentageLinkModifier", "maximum", 1.0},
    {"DerivativeLinkModifier", "gain", 1.0},
    {"SmoothLinkModifier", "positiveSpeed", 1.0},
    {"SmoothLinkModifier", "negativeSpeed", 1.0},
    {"BounceLinkModifier", "speed", 1.0},
    {"BounceLinkModifier", "adaptationSpeed", 10.0},
    {"InertiaLinkModifier", "maxSpeed", 1.0},
    {"InertiaLinkModifier", "acceleration", 1.0},
    {"InertiaLinkModifier", "currentSpeed", 0.0},
    {"ExtrapolateLinkModifier", "smoothedDeltaTime", 0.0},
    {"ExtrapolateLinkModifier", "extrapolationDuration", 0.1},
    {"InterpretSpeedLinkModifier", "smoothingTime", 0.1},
};

class LinkModifierLibrary : public toolplugintest::ToolPluginTest
{
protected:
    static qix::Library& module() { return *toolplugintest::toolModule("Link/Modifier"); }

    template <class T>
    static qix::Ref<T> make(const char* className)
    {
        return toolplugintest::makeByName<T>(className);
    }
};

TEST_F(LinkModifierLibrary, ItDeclaresItsRowsInOrderOnTheirBases)
{
    ASSERT_NE(toolplugintest::toolModule("Link/Modifier"), nullptr);
    EXPECT_EQ(module().getName(), "Modifier");
    EXPECT_EQ(module().getNumSubLibraries(), 0);
    EXPECT_EQ(module().getClassGeneratorNames().joinIntoString(" "), "FunctionLinkModifier");
    sdktest::expectCatalogueRows(module(), modifierRows);
    for (qix::Class* handle : keptHandles())
        EXPECT_NE(handle, nullptr);
}

TEST_F(LinkModifierLibrary, EachClassDeclaresItsMembersAndAttributes)
{
    for (const OwnMembers& row : ownMembers)
    {
        SCOPED_TRACE(row.className);
        qix::Class* c = qix::findClass(row.className);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        sdktest::expectMemberRows(c, row.members, c->getBaseClass()->getNumVariables());
    }
    sdktest::expectClassAttributes(classAttributes);
    sdktest::expectMemberAttributes(memberDefaults);
}

TEST_F(LinkModifierLibrary, EveryClassMatchesItsDeclaration)
{
    declarationtest::expectEveryClassMatchesItsDeclaration(module());
}

TEST_F(LinkModifierLibrary, NewInstancesHoldTheDeclaredDefaults)
{
    for (const NumberDefault& row : numberDefaults)
    {
        SCOPED_TRACE(juce::String(row.className) + "::" + row.member);
        const auto made = make<qix::Object>(row.className);
        ASSERT_NE(made.get(), nullptr);
        const auto* number = qix::Object::castTo<qix::Number>(made->getVariableByName(row.member));
        ASSERT_NE(number, nullptr);
        EXPECT_DOUBLE_EQ(number->getNumericValue(), row.value);
    }
    const auto remap = make<kavel::RemapLinkModifier>("RemapLinkModifier");
    ASSERT_NE(remap.get(), nullptr);
    for (const kavel::Interval* range : {&remap->inputRange, &remap->outputRange})
    {
        EXPECT_EQ(range->getClass(), qix::findClass("Interval(Real)"));
        EXPECT_DOUBLE_EQ(range->getCenterValue(), 0.5);
        EXPECT_DOUBLE_EQ(range->getSizeValue(), 1.0);
        EXPECT_DOUBLE_EQ(range->getBeginValue(), 0.0);
        EXPECT_DOUBLE_EQ(range->getEndValue(), 1.0);
    }
    const auto offset = make<kavel::OffsetLinkModifier>("OffsetLinkModifier");
    EXPECT_EQ(offset->complement.getCount(), 0u);
    EXPECT_DOUBLE_EQ(offset->getLastInput(), 0.0);
    const auto threshold = make<kavel::IfCrossedThresholdLinkCondition>("IfCrossedThresholdLinkCondition");
    EXPECT_EQ(threshold->direction.getValue(), kavel::EdgeDirection::risingEdge);
    EXPECT_EQ(threshold->value.get(), nullptr);
    EXPECT_EQ(threshold->value.getClass(), qix::findClass("OwnedPointer(Number)"));
    for (const char* name : {"IfEqualLinkCondition", "IfNotEqualLinkCondition", "SetConstantLinkModifier"})
        EXPECT_EQ(make<qix::Object>(name)->getVariableByName("value")->toString(), qix::ObjectOwnedPointer().toString())
            << name << ": empty";
}

TEST_F(LinkModifierLibrary, TheStatefulModifiersStartWithTheirOptionsAsDeclared)
{
    struct Row
    {
        const char* className;
        const char* member;
        bool enabled;
        double value;
    };
    const Row rows[] = {{"DerivativeLinkModifier", "bypassModifierAboveDelta", false, 1.0},
                        {"InertiaLinkModifier", "bypassModifierAboveDelta", false, 1.0},
                        {"ExtrapolateLinkModifier", "speed", false, 0.0},
                        {"ExtrapolateLinkModifier", "smoothDeltaTime", true, 0.5}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(juce::String(row.className) + "::" + row.member);
        const auto made = make<qix::Object>(row.className);
        ASSERT_NE(made.get(), nullptr);
        const auto* option = qix::Object::castTo<qix::ObjectOption>(made->getVariableByName(row.member));
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->isEnabled(), row.enabled);
        const auto* number = qix::Object::castTo<qix::Number>(option->getValue());
        ASSERT_NE(number, nullptr);
        EXPECT_DOUBLE_EQ(number->getNumericValue(), row.value);
    }

    // The smoothed frame time is computed: shown, never edited, although
    // not declared read-only; its neighbours stay editable.
    const auto extrapolate = make<kavel::ExtrapolateLinkModifier>("ExtrapolateLinkModifier");
    qix::IgnoreVariableDependenciesDeclarator ignored;
    EXPECT_FALSE(extrapolate->declareVariableDependencies(&extrapolate->smoothedDeltaTime, ignored));
    EXPECT_TRUE(extrapolate->declareVariableDependencies(&extrapolate->extrapolationDuration, ignored));
    EXPECT_TRUE(extrapolate->declareVariableDependencies(&extrapolate->useDeltaTime, ignored));
}

TEST_F(LinkModifierLibrary, FriendlyNamesComeFromTheClassNamesButSetsFromItsAttribute)
{
    struct Row
    {
        const char* className;
        const char* friendlyName;
    };
    const Row rows[] = {{"OffsetLinkModifier", "Offset"},
                        {"MultiplyLinkModifier", "Multiply"},
                        {"DivideLinkModifier", "Divide"},
                        {"ModuloLinkModifier", "Modulo"},
                        {"InvertLinkModifier", "Invert"},
                        {"FloorLinkModifier", "Floor"},
                        {"PowerLinkModifier", "Power"},
                        {"AbsoluteLinkModifier", "Absolute"},
                        {"MinimumLinkModifier", "Minimum"},
                        {"MaximumLinkModifier", "Maximum"},
                        {"ClampLinkModifier", "Clamp"},
                        {"RemapLinkModifier", "Remap"},
                        {"ToPercentageLinkModifier", "To Percentage"},
                        {"ToRealLinkModifier", "To Real"},
                        {"TrigLinkModifier", "Trig"},
                        {"IfEqualLinkCondition", "If Equal"},
                        {"IfNotEqualLinkCondition", "If Not Equal"},
                        {"IfLessThanLinkCondition", "If Less Than"},
                        {"IfLessThanOrEqualLinkCondition", "If Less Than Or Equal"},
                        {"IfGreaterThanLinkCondition", "If Greater Than"},
                        {"IfGreaterThanOrEqualLinkCondition", "If Greater Than Or Equal"},
                        {"IfCrossedThresholdLinkCondition", "If Crossed Threshold"},
                        {"ToggleLinkModifier", "Toggle"},
                        {"EnableLinkModifier", "Enable"},
                        {"DisableLinkModifier", "Disable"},
                        {"ToStringLinkModifier", "To String"},
                        {"SetConstantLinkModifier", "Set"},
                        {"DerivativeLinkModifier", "Derivative"},
                        {"SmoothLinkModifier", "Smooth"},
                        {"BounceLinkModifier", "Bounce"},
                        {"InertiaLinkModifier", "Inertia"},
                        {"ExtrapolateLinkModifier", "Extrapolate"},
                        {"InterpretSpeedLinkModifier", "Interpret Speed"}};
    for (const Row& row : rows)
    {
        qix::Class* c = qix::findClass(row.className);
        ASSERT_NE(c, nullptr) << row.className;
        EXPECT_EQ(c->getFriendlyName(), row.friendlyName) << row.className;
        EXPECT_EQ(make<kavel::LinkModifier>(row.className)->getFriendlyName(), row.friendlyName) << row.className;
    }
}

TEST_F(LinkModifierLibrary, EdgeDirectionListsItsTwoEdges)
{
    auto* c = dynamic_cast<qix::EnumerationClass*>(kavel::EdgeDirection::getStaticClass());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getNumElements(), 2);
    struct Row
    {
        const char* name;
        int32_t value;
        const char* shown;
    };
    const Row rows[] = {{"risingEdge", 0, "Rising Edge"}, {"fallingEdge", 1, "Falling Edge"}};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(c->getElementName(i), rows[i].name);
        EXPECT_EQ(c->getElementValue(i), rows[i].value);
        EXPECT_EQ(c->getElementDisplayText(i), rows[i].shown);
    }
    EXPECT_EQ(kavel::EdgeDirection().getValue(), kavel::EdgeDirection::risingEdge);
}

// A number class that no registry declares.
class UndeclaredModifierNumber : public qix::Real
{
    QIX_CLASS(UndeclaredModifierNumber, Real)
};

TEST_F(LinkModifierLibrary, TheTemplateInstancesAreNamedByTheirGeneratedClass)
{
    EXPECT_EQ(qix::Option<qix::Real>().getClassName(), "Option(Real)");
    EXPECT_EQ(qix::Option<qix::PositiveReal>().getClassName(), "Option(PositiveReal)");
    EXPECT_EQ(qix::Option<qix::Percentage>().getClassName(), "Option(Percentage)");
    EXPECT_EQ(qix::OwnedPointer<qix::Number>().getClassName(), "OwnedPointer(Number)");
    EXPECT_EQ(qix::Option<UndeclaredModifierNumber>().getClassName(), "<InvalidClass>");
    EXPECT_EQ(qix::OwnedPointer<UndeclaredModifierNumber>().getClassName(), "<InvalidClass>");
}

TEST_F(LinkModifierLibrary, TheFunctionModifiersAreMadePerPairOfClasses)
{
    struct Case
    {
        const char* expression;
        const char* input;
        const char* output;
    };
    const Case cases[] = {{"FunctionLinkModifier({input=Real,output=Real})", "Real", "Real"},
                          {"FunctionLinkModifier({input=Seconds,output=Percentage})", "Seconds", "Percentage"},
                          // Older documents name the two classes in order.
                          {"FunctionLinkModifier(Percentage, Real)", "Percentage", "Real"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expression);
        qix::Class* generated = qix::findClass(c.expression);
        ASSERT_NE(generated, nullptr);
        EXPECT_EQ(qix::findClass(c.expression), generated) << "made once";
        EXPECT_NE(dynamic_cast<kavel::FunctionLinkModifierClassGenerator::FunctionLinkModifierClass*>(generated),
                  nullptr);
        EXPECT_EQ(generated->getBaseClass(), kavel::FunctionLinkModifier::getStaticClass());
        EXPECT_FALSE(generated->isAbstract());
        EXPECT_EQ(generated->getTextAttribute("friendlyName"), "Function");
        EXPECT_EQ(generated->getClassAttribute("input"), qix::findClass(c.input));
        EXPECT_EQ(generated->getClassAttribute("output"), qix::findClass(c.output));
        const juce::String functionClass =
            "OwnedPointer(Function({input = " + juce::String(c.input) + ", output = " + c.output + "}))";
        const std::vector<sdktest::MemberRow> members = {{"function", functionClass.toRawUTF8()}};
        sdktest::expectMemberRows(generated, members, generated->getBaseClass()->getNumVariables());
        const auto made = make<kavel::FunctionLinkModifier>(c.expression);
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), generated);
        EXPECT_EQ(made->getFriendlyName(), "Function");
        EXPECT_EQ(made->function.get(), nullptr);
        EXPECT_EQ(made->getVariableByName("function"), &made->function);
        EXPECT_EQ(made->function.getOwner(), made.get());
        EXPECT_TRUE(made->function.hasFlag(qix::Object::PropagateChildrenChanges));
        EXPECT_EQ(made->function.getClass(), qix::findClass(functionClass));
    }
    juce::String error;
    EXPECT_EQ(
        qix::ClassRegistry::getInstance().findClassWithError("FunctionLinkModifier({input=Real,value=Real})", error),
        nullptr);
    EXPECT_EQ(qix::findClass("FunctionLinkModifier(Real, NoSuchClass)"), nullptr);
}

TEST_F(LinkModifierLibrary, TearingItDownGoesInTheReverseOrderAndLeavesNothing)
{
    ASSERT_NE(qix::findClass("FunctionLinkModifier({input=Real,output=Real})"), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    const juce::StringArray deinitialised =
        sdktest::recordDeinitialisation([&top] { toolplugintest::removeToolPlugin(top); });
    sdktest::expectDeinitialisedInReverse(deinitialised, modifierRows);
    // The generator went in right after its class: its classes go between
    // the second row and the first.
    const int generated = deinitialised.indexOf("FunctionLinkModifier({input = Real, output = Real})");
    EXPECT_GT(generated, deinitialised.indexOf("NumberBasedLinkModifier")) << deinitialised.joinIntoString(" ");
    EXPECT_LT(generated, deinitialised.indexOf("FunctionLinkModifier"));
    EXPECT_FALSE(qix::isKnownClassExpression("FunctionLinkModifier({input=Real,output=Real})"));
    for (qix::Class* handle : keptHandles())
        EXPECT_EQ(handle, nullptr);
    for (const auto& row : modifierRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
