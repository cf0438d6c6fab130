// The tool-function registry: its rows and generators in order, their
// attributes and members, the defaults of the noise parameters, the sync
// speeds and the teardown.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Tool/Function/BufferFunctionShape.h>
#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Tool/Function/BufferisableFunction.h>
#include <KavelSDK/Tool/Function/ColorFunction.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Function/FunctionSelection.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>
#include <KavelSDK/Tool/Function/NoiseFunctionParameters.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>
#include <KavelSDK/Tool/Function/ScalarFunction.h>
#include <KavelSDK/Tool/Function/SyncSpeed.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using FunctionRegistry = sdktest::SdkTest;

const qix::Library* functionLibrary()
{
    return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Tool/Function");
}

const char* const functionModuleClasses[] = {"FunctionShape",
                                             "EasingFunctionShape",
                                             "ConvolutionParameters",
                                             "BufferFunctionShape",
                                             "Function",
                                             "FunctionSelection",
                                             "ScalarFunction",
                                             "BufferScalarFunction",
                                             "OwnedBufferScalarFunction",
                                             "SampledRealFunction",
                                             "ColorFunction",
                                             "BufferisableFunction",
                                             "KeyframeInterpolator",
                                             "StepKeyframeInterpolator",
                                             "NumberKeyframeInterpolator",
                                             "LinearKeyframeInterpolator",
                                             "SmoothKeyframeInterpolator",
                                             "BezierKeyframeInterpolator",
                                             "EaseKeyframeInterpolator",
                                             "NoiseFunctionParameters",
                                             "PositionedKey",
                                             "PositionedKeySelection",
                                             "Keyframe",
                                             "KeyframeFunction",
                                             "SyncSpeed"};

TEST_F(FunctionRegistry, TheRowsAndGeneratorsComeInOrder)
{
    const qix::Library* library = functionLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Function");
    const sdktest::CatalogueRow rows[] = {
        {"FunctionShape", "Element", true},
        {"EasingFunctionShape", "FunctionShape", true},
        {"ConvolutionParameters", "Object"},
        {"BufferFunctionShape", "FunctionShape", true},
        {"Function", "Element", true},
        {"FunctionSelection", "Selection(Function)"},
        {"ScalarFunction", "Function", true},
        {"BufferScalarFunction", "Function", true},
        {"OwnedBufferScalarFunction", "BufferScalarFunction", true},
        {"SampledRealFunction", "ScalarFunction({input = PositiveInteger, output = Real})"},
        {"ColorFunction", "Function({input = Percentage, output = ColorWithAlpha})", true},
        {"BufferisableFunction", "Function", true},
        {"KeyframeInterpolator", "Object", true},
        {"StepKeyframeInterpolator", "KeyframeInterpolator"},
        {"NumberKeyframeInterpolator", "KeyframeInterpolator", true},
        {"LinearKeyframeInterpolator", "NumberKeyframeInterpolator"},
        {"SmoothKeyframeInterpolator", "NumberKeyframeInterpolator"},
        {"BezierKeyframeInterpolator", "NumberKeyframeInterpolator", true},
        {"EaseKeyframeInterpolator", "NumberKeyframeInterpolator"},
        {"NoiseFunctionParameters", "Element"},
        {"PositionedKey", "Element", true},
        {"PositionedKeySelection", "Selection(PositionedKey)"},
        {"Keyframe", "PositionedKey", true},
        {"KeyframeFunction", "BufferisableFunction", true},
        {"SyncSpeed", "Enumeration"},
    };
    sdktest::expectCatalogueRows(*library, rows);
    EXPECT_EQ(library->getClassGeneratorNames(),
              juce::StringArray({"Function", "ScalarFunction", "BufferScalarFunction", "OwnedBufferScalarFunction",
                                 "SampledRealFunction", "BufferisableFunction", "BezierKeyframeInterpolator",
                                 "Keyframe", "KeyframeFunction"}));
    for (const char* name : functionModuleClasses)
        EXPECT_EQ(qix::findClass(name)->getVersion(), 0) << name;

    // The generated classes: abstract but for the sampled functions, which
    // are made as the plain ones, and the owned buffer functions.
    struct Generated
    {
        const char* name;
        const char* base;
        bool abstract;
    };
    const Generated generated[] = {
        {"Function({input = Seconds, output = Real})", "Function", true},
        {"ScalarFunction({input = Seconds, output = Real})", "Function({input = Seconds, output = Real})", true},
        {"SampledRealFunction(Percentage)", "ScalarFunction({input = PositiveInteger, output = Percentage})", false},
        {"BufferScalarFunction({input = Seconds, output = Real})", "ScalarFunction({input = Seconds, output = Real})",
         true},
        {"OwnedBufferScalarFunction({input = Seconds, output = Real})",
         "BufferScalarFunction({input = Seconds, output = Real})", false},
        {"BufferisableFunction({input = Seconds, output = ColorWithAlpha})",
         "Function({input = Seconds, output = ColorWithAlpha})", true},
        {"BezierKeyframeInterpolator(Real)", "BezierKeyframeInterpolator", false},
        {"Keyframe({input = Seconds, output = Real})", "Keyframe", false},
        {"KeyframeFunction({input = Seconds, output = Real})", "BufferisableFunction({input = Seconds, output = Real})",
         false},
    };
    for (const Generated& g : generated)
    {
        qix::Class* c = qix::findClass(g.name);
        ASSERT_NE(c, nullptr) << g.name;
        EXPECT_EQ(c->getBaseClass()->getName(), g.base) << g.name;
        EXPECT_EQ(c->isAbstract(), g.abstract) << g.name;
        const qix::Ref<qix::Object> made(c->createObject());
        EXPECT_EQ(made.get() == nullptr, g.abstract) << g.name;
    }
}

TEST_F(FunctionRegistry, TheClassesCarryTheirAttributesAndMembers)
{
    struct AttributeRow
    {
        const char* className;
        const char* attribute;
        const char* text;
    };
    const AttributeRow attributes[] = {
        {"ColorFunction", "friendlyName", "Color Gradient"},
        {"OwnedBufferScalarFunction", "friendlyName", "Custom"},
        {"OwnedBufferScalarFunction({input = PositiveInteger, output = Real})", "friendlyName", "Custom"},
        {"BufferScalarFunction({input = Seconds, output = Real})", "shaderSourceCodeOrigin",
         "Tool/Function/BufferScalarFunction.kglsl"},
        {"BufferisableFunction({input = Seconds, output = Real})", "shaderSourceCodeOrigin",
         "Tool/Function/BufferisableFunction.kglsl"},
    };
    for (const AttributeRow& row : attributes)
        EXPECT_EQ(qix::findClass(row.className)->getTextAttribute(row.attribute), row.text) << row.className;
    EXPECT_EQ(qix::findClass("Function")->getIntegerAttribute("heightWhenUsedInParameterRow", 0), 50);
    EXPECT_TRUE(qix::findClass("EasingFunctionShape")->getBooleanAttribute("increasingFunction", false));
    EXPECT_FALSE(qix::findClass("FunctionShape")->getBooleanAttribute("increasingFunction", false));
    EXPECT_EQ(qix::findClass("SampledRealFunction")->getClassAttribute("input"), qix::findClass("PositiveInteger"));
    EXPECT_EQ(qix::findClass("ColorFunction")->getClassAttribute("input"), qix::findClass("Percentage"));
    EXPECT_EQ(qix::findClass("ColorFunction")->getClassAttribute("output"), qix::findClass("ColorWithAlpha"));
    // The generated sampled class's own attributes come before its argument.
    const juce::StringArray own = [] {
        juce::StringArray names;
        const qix::StateMap& map = qix::findClass("SampledRealFunction(Real)")->getAttributes();
        for (int i = 0; i < map.size(); ++i)
            names.add(map.getEntryName(i));
        return names;
    }();
    EXPECT_LT(own.indexOf("shaderSourceCode"), own.indexOf("value"));

    const int element = kavel::Element::numElementVariables;
    const std::vector<sdktest::MemberRow> none;
    for (const char* name :
         {"FunctionShape", "Function", "ScalarFunction", "ColorFunction", "BufferisableFunction", "PositionedKey"})
        sdktest::expectMemberRows(qix::findClass(name), none, element);
    sdktest::expectMemberRows(qix::findClass("ConvolutionParameters"),
                              std::vector<sdktest::MemberRow>{{"windowWidth", "Percentage"},
                                                              {"shape", "OwnedPointer(FunctionShape)"},
                                                              {"divisionFactor", "PositiveReal"}});
    sdktest::expectMemberRows(qix::findClass("BufferFunctionShape"),
                              std::vector<sdktest::MemberRow>{{"shapeSampler", "Sampler1d"},
                                                              {"samplingParameters", "SamplingParameters"},
                                                              {"convolution", "ConvolutionParameters"}},
                              element);
    const std::vector<sdktest::MemberRow> smoothing{{"smoothing", "Percentage"},
                                                    {"smoothedValues", "Float32Buffer", true}};
    sdktest::expectMemberRows(qix::findClass("BufferScalarFunction"), smoothing, element);
    sdktest::expectMemberRows(qix::findClass("OwnedBufferScalarFunction"), smoothing, element);
    // The typed buffer functions: the range ends of the input class first,
    // the samples of the owned ones last.
    sdktest::expectMemberRows(qix::findClass("BufferScalarFunction({input = Seconds, output = Real})"),
                              std::vector<sdktest::MemberRow>{{"begin", "Seconds"},
                                                              {"end", "Seconds"},
                                                              {"smoothing", "Percentage"},
                                                              {"smoothedValues", "Float32Buffer", true}},
                              element);
    sdktest::expectMemberRows(qix::findClass("OwnedBufferScalarFunction({input = PositiveInteger, output = Real})"),
                              std::vector<sdktest::MemberRow>{{"begin", "PositiveInteger"},
                                                              {"end", "PositiveInteger"},
                                                              {"smoothing", "Percentage"},
                                                              {"smoothedValues", "Float32Buffer", true},
                                                              {"values", "Float32Buffer"}},
                              element);
    sdktest::expectMemberRows(qix::findClass("BufferisableFunction({input = Seconds, output = Real})"),
                              std::vector<sdktest::MemberRow>{{"bufferData", "Float32Buffer", true},
                                                              {"bufferComponents", "PositiveInteger", true},
                                                              {"bufferBegin", "Real", true},
                                                              {"bufferEnd", "Real", true}},
                              element);
    for (const char* internal : {"bufferData", "bufferComponents", "bufferBegin", "bufferEnd"})
        EXPECT_TRUE(qix::findClass("BufferisableFunction({input = Seconds, output = Real})")
                        ->findVariableDeclaration(internal)
                        ->attributes.getBoolean("internal", false))
            << internal;
    EXPECT_TRUE(qix::findClass("BufferScalarFunction")
                    ->findVariableDeclaration("smoothedValues")
                    ->attributes.getBoolean("internal", false));
    const qix::Class* shape = qix::findClass("BufferFunctionShape");
    EXPECT_FALSE(shape->findVariableDeclaration("shapeSampler")->attributes.getBoolean("displayInParameters", true));
    EXPECT_TRUE(shape->findVariableDeclaration("samplingParameters")->attributes.getBoolean("advanced", false));
    EXPECT_TRUE(qix::findClass("ConvolutionParameters")
                    ->findVariableDeclaration("shape")
                    ->attributes.getBoolean("increasingFunction", false));
    const qix::State* minimum = qix::findClass("ConvolutionParameters")
                                    ->findVariableDeclaration("divisionFactor")
                                    ->attributes.getState("minimum");
    ASSERT_NE(minimum, nullptr);
    EXPECT_EQ(minimum->getReal(), 1.0);
    // A key is not activated by the user, nor shown in the element tree.
    const qix::Class* key = qix::findClass("PositionedKey");
    EXPECT_FALSE(key->getBooleanAttribute("displayInElementTree", true));
    EXPECT_FALSE(key->findVariableDeclaration("activation")->attributes.getBoolean("visible", true));
    EXPECT_TRUE(
        qix::findClass("Element")->findVariableDeclaration("activation")->attributes.getBoolean("visible", true));
    sdktest::expectMemberRows(qix::findClass("EasingFunctionShape"),
                              std::vector<sdktest::MemberRow>{{"easeIn", "Boolean"}, {"easeOut", "Boolean"}}, element);
    sdktest::expectMemberRows(qix::findClass("SampledRealFunction"),
                              std::vector<sdktest::MemberRow>{{"values", "Float32Buffer"}}, element);
    sdktest::expectMemberRows(qix::findClass("NoiseFunctionParameters"),
                              std::vector<sdktest::MemberRow>{{"seed", "Seed"},
                                                              {"scale", "Size2d(PositiveReal)"},
                                                              {"offset", "Canvas2dPosition"},
                                                              {"transport", "StandalonePlayableCueTransport"},
                                                              {"fractalize", "Percentage"},
                                                              {"octaves", "StrictlyPositiveInteger"},
                                                              {"frequencyMultiplier", "Percentage"},
                                                              {"absolute", "Boolean"}},
                              element);
    const qix::Class* noise = qix::findClass("NoiseFunctionParameters");
    for (const char* advanced : {"fractalize", "frequencyMultiplier"})
        EXPECT_TRUE(noise->findVariableDeclaration(advanced)->attributes.getBoolean("advanced", false)) << advanced;
    EXPECT_TRUE(noise->findVariableDeclaration("transport")->attributes.getBoolean("excludeFromPresets", false));
}

// The keys, keyframe functions and interpolators of generated classes.
TEST_F(FunctionRegistry, TheKeyframeClassesDeclareTheirMembers)
{
    const int element = kavel::Element::numElementVariables;
    qix::Class* function = qix::findClass("KeyframeFunction({input=Seconds, output=Real})");
    ASSERT_NE(function, nullptr);
    EXPECT_FALSE(function->isAbstract());
    EXPECT_EQ(function->getTextAttribute("friendlyName"), "Keyframes");
    EXPECT_EQ(function->getClassAttribute("input"), qix::findClass("Seconds"));
    EXPECT_EQ(function->getClassAttribute("output"), qix::findClass("Real"));
    EXPECT_EQ(qix::findClass("KeyframeFunction")->getTextAttribute("friendlyName"), "Keyframes");
    sdktest::expectMemberRows(function,
                              std::vector<sdktest::MemberRow>{{"bufferData", "Float32Buffer", true},
                                                              {"bufferComponents", "PositiveInteger", true},
                                                              {"bufferBegin", "Real", true},
                                                              {"bufferEnd", "Real", true},
                                                              {"keyframes", "OwnedVector(Keyframe({input = Seconds, "
                                                                            "output = Real}))"}},
                              element);
    EXPECT_TRUE(
        function->findVariableDeclaration("keyframes")->attributes.getBoolean("propagateChildrenChanges", false));

    const std::vector<sdktest::MemberRow> keyMembers{{"position", "Seconds"},
                                                     {"priority", "PositiveInteger"},
                                                     {"key", "Real"},
                                                     {"linkInterpolators", "Boolean"},
                                                     {"inputInterpolator", "OwnedPointer(KeyframeInterpolator)"},
                                                     {"outputInterpolator", "OwnedPointer(KeyframeInterpolator)"}};
    qix::Class* keyClass = qix::findClass("Keyframe({input=Seconds, output=Real})");
    sdktest::expectMemberRows(keyClass, keyMembers, element);
    EXPECT_TRUE(keyClass->findVariableDeclaration("priority")->attributes.getBoolean("advanced", false));
    // The value of an activation state is kept as its interpolation key, a boolean.
    EXPECT_EQ(qix::findClass("Keyframe({input=Seconds, output=ActivationState})")
                  ->findVariableDeclaration("key")
                  ->declaredClass->getName(),
              "Boolean");
    const qix::Ref<qix::Object> made(keyClass->createObject());
    const auto* key = dynamic_cast<const kavel::Keyframe*>(made.get());
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->linkInterpolators.getValue());
    for (const auto* side : {&key->inputInterpolator, &key->outputInterpolator})
        EXPECT_NE(qix::Object::castTo<kavel::StepKeyframeInterpolator>(side->get()), nullptr);
    EXPECT_NE(key->inputInterpolator.get(), key->outputInterpolator.get());
    EXPECT_EQ(key->getClass()->getBaseClass(), qix::findClass("Keyframe"));

    struct Bezier
    {
        const char* name;
        const char* slope;
    };
    for (const Bezier& b : {Bezier{"BezierKeyframeInterpolator(Real)", "Real"},
                            Bezier{"BezierKeyframeInterpolator(Percentage)", "SignedPercentage"}})
    {
        qix::Class* c = qix::findClass(b.name);
        ASSERT_NE(c, nullptr) << b.name;
        EXPECT_EQ(c->getTextAttribute("friendlyName"), "Bezier") << b.name;
        sdktest::expectMemberRows(
            c, std::vector<sdktest::MemberRow>{{"timeProportion", "PositiveReal"}, {"slope", b.slope}});
        const qix::Ref<qix::Object> bezier(c->createObject());
        EXPECT_EQ(dynamic_cast<kavel::BezierKeyframeInterpolator*>(bezier.get())->timeProportion.getValue(), 0.333);
    }
    sdktest::expectMemberRows(qix::findClass("EaseKeyframeInterpolator"),
                              std::vector<sdktest::MemberRow>{{"function", "ClassObject"}});
    const sdktest::MemberAttributeRow easeAttributes[] = {
        {"EaseKeyframeInterpolator", "function", "default", "SineFunctionShape"},
        {"EaseKeyframeInterpolator", "function", "baseClass", "EasingFunctionShape"},
        {"EaseKeyframeInterpolator", "function", "acceptAbstractClasses", "False"},
    };
    sdktest::expectMemberAttributes(easeAttributes);
}

TEST_F(FunctionRegistry, NewNoiseParametersHoldTheirDefaults)
{
    for (const bool byClass : {false, true})
    {
        SCOPED_TRACE(byClass ? "made by the class" : "made by new");
        const qix::Ref<qix::Object> made(byClass ? qix::findClass("NoiseFunctionParameters")->createObject()
                                                 : new kavel::NoiseFunctionParameters());
        auto* noise = dynamic_cast<kavel::NoiseFunctionParameters*>(made.get());
        ASSERT_NE(noise, nullptr);
        EXPECT_EQ(noise->fractalize.getValue(), 1.0);
        EXPECT_EQ(noise->octaves.getValue(), 1);
        EXPECT_EQ(noise->frequencyMultiplier.getValue(), 0.5);
        EXPECT_FALSE(noise->absolute.getValue());
        EXPECT_DOUBLE_EQ(noise->scale.getWidthValue(), 0.1);
        EXPECT_DOUBLE_EQ(noise->scale.getHeightValue(), 0.1);
        EXPECT_TRUE(noise->scale.linked.getValue());
        EXPECT_EQ(noise->scale.getClass(), qix::findClass("Size2d(PositiveReal)"));
        EXPECT_FLOAT_EQ(noise->offset.getPoint().x, 0.5f);
        EXPECT_FLOAT_EQ(noise->offset.getPoint().y, 0.5f);
        EXPECT_EQ(noise->transport.length.getValue(), kavel::CueTransport::endless) << "it plays for ever";
    }
}

TEST_F(FunctionRegistry, SyncSpeedsArePowersOfTwoAndEndless)
{
    auto* speeds = dynamic_cast<qix::EnumerationClass*>(qix::findClass("SyncSpeed"));
    ASSERT_NE(speeds, nullptr);
    const char* const names[] = {"oneOverSixtyFour",
                                 "oneOverThiryTwo",
                                 "oneOverSixteen",
                                 "oneOverEight",
                                 "oneOverFour",
                                 "oneOverTwo",
                                 "one",
                                 "two",
                                 "four",
                                 "eight",
                                 "sixteen",
                                 "thirtyTwo",
                                 "infinite"};
    const char* const shown[] = {"1 / 64", "1 / 32", "1 / 16", "1 / 8", "1 / 4", "1 / 2", "1",
                                 "2",      "4",      "8",      "16",    "32",    "+oo"};
    ASSERT_EQ(speeds->getNumElements(), 13);
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ(speeds->getElementValue(i), i);
        EXPECT_EQ(speeds->getElementName(i), names[i]);
        EXPECT_EQ(speeds->getElementAttribute(i, "us-en"), shown[i]) << names[i];
    }
    const qix::Ref<qix::Object> made(speeds->createObject());
    auto* speed = dynamic_cast<kavel::SyncSpeed*>(made.get());
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->getValue(), 0);
    speed->setValue(kavel::SyncSpeed::infinite);
    EXPECT_EQ(speed->getDisplayText(), "+oo");
    speed->setValue(kavel::SyncSpeed::oneOverThiryTwo);
    EXPECT_EQ(speed->toString(), "oneOverThiryTwo");
}

// A readable file at an absolute origin path takes the place of the
// embedded source; declaring the attributes again brings that back.
TEST_F(FunctionRegistry, AFileAtTheOriginPathReplacesTheEmbeddedSource)
{
    qix::Class* c = qix::findClass("NoiseFunctionParameters");
    ASSERT_NE(c, nullptr);
    const juce::String embedded = c->getTextAttribute("shaderSourceCode");
    ASSERT_TRUE(embedded.contains("struct NoiseFunctionParameters"));
    juce::TemporaryFile file(".kglsl");
    const juce::String replacement = "struct NoiseFunctionParameters { int octaves; };";
    ASSERT_TRUE(file.getFile().replaceWithText(replacement + "\n"));
    qix::ExecutionContext context;
    c->setAttribute(context, "shaderSourceCodeOrigin", new qix::State(file.getFile().getFullPathName()));
    EXPECT_EQ(c->getTextAttribute("shaderSourceCode"), replacement);

    c->deinitialize();
    c->initialize();
    EXPECT_EQ(c->getTextAttribute("shaderSourceCode"), embedded);
    EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), "Tool/Function/NoiseFunctionParameters.kglsl");
}

// Taking the module down removes its classes, its generators and the
// classes they made, and empties every accessor.
TEST_F(FunctionRegistry, TakingTheModuleDownLeavesNothing)
{
    ASSERT_NE(qix::findClass("SampledRealFunction(Real)"), nullptr);
    ASSERT_NE(qix::findClass("OwnedBufferScalarFunction({input = Seconds, output = Real})"), nullptr);
    ASSERT_NE(kavel::findFunctionClass("ScalarFunction", qix::findClass("Seconds"), qix::findClass("Real")), nullptr);
    ASSERT_NE(kavel::findFunctionClass("KeyframeFunction", qix::findClass("Seconds"), qix::findClass("Real")), nullptr);
    ASSERT_NE(qix::findClass("BezierKeyframeInterpolator(Real)"), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    endProgram();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    for (const char* name : functionModuleClasses)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    for (const char* name : {"SampledRealFunction(Real)", "ScalarFunction({input = Seconds, output = Real})",
                             "Function({input = Percentage, output = ColorWithAlpha})",
                             "OwnedBufferScalarFunction({input = Seconds, output = Real})",
                             "KeyframeFunction({input = Seconds, output = Real})", "BezierKeyframeInterpolator(Real)"})
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    const qix::Class* accessors[] = {kavel::FunctionShape::getStaticClass(),
                                     kavel::EasingFunctionShape::getStaticClass(),
                                     kavel::Function::getStaticClass(),
                                     kavel::FunctionSelection::getStaticClass(),
                                     kavel::ScalarFunction::getStaticClass(),
                                     kavel::SampledRealFunction::getStaticClass(),
                                     kavel::ColorFunction::getStaticClass(),
                                     kavel::NoiseFunctionParameters::getStaticClass(),
                                     kavel::SyncSpeed::getStaticClass(),
                                     kavel::ConvolutionParameters::getStaticClass(),
                                     kavel::BufferFunctionShape::getStaticClass(),
                                     kavel::BufferScalarFunction::getStaticClass(),
                                     kavel::OwnedBufferScalarFunction::getStaticClass(),
                                     kavel::BufferisableFunction::getStaticClass(),
                                     kavel::KeyframeInterpolator::getStaticClass(),
                                     kavel::BezierKeyframeInterpolator::getStaticClass(),
                                     kavel::EaseKeyframeInterpolator::getStaticClass(),
                                     kavel::Keyframe::getStaticClass(),
                                     kavel::KeyframeFunction::getStaticClass()};
    for (const qix::Class* c : accessors)
        EXPECT_EQ(c, nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
