#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Function/Shape/BasicFunctionShapes.h>
#include <Plugins/Tool/Function/Shape/EasingFunctionShapes.h>
#include <Plugins/Tool/Function/Shape/NoiseFunctionShapes.h>
#include <Plugins/Tool/Function/Shape/ToolFunctionShapeLibrary.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow shapeRows[] = {
    {"LinearRampFunctionShape", "FunctionShape"},    {"SinusFunctionShape", "FunctionShape"},
    {"SquareFunctionShape", "FunctionShape"},        {"TriangleFunctionShape", "FunctionShape"},
    {"SigmoidFunctionShape", "FunctionShape"},       {"BrightnessContrastGammaFunctionShape", "FunctionShape"},
    {"SuperFormulaFunctionShape", "FunctionShape"},  {"WhiteNoiseFunctionShape", "BufferFunctionShape"},
    {"NoiseFunctionShapeType", "Enumeration"},       {"NoiseFunctionShape", "BufferFunctionShape"},
    {"SineFunctionShape", "EasingFunctionShape"},    {"QuadFunctionShape", "EasingFunctionShape"},
    {"CubicFunctionShape", "EasingFunctionShape"},   {"QuartFunctionShape", "EasingFunctionShape"},
    {"QuintFunctionShape", "EasingFunctionShape"},   {"ExpoFunctionShape", "EasingFunctionShape"},
    {"CircFunctionShape", "EasingFunctionShape"},    {"BackFunctionShape", "EasingFunctionShape"},
    {"ElasticFunctionShape", "EasingFunctionShape"}, {"BounceFunctionShape", "EasingFunctionShape"}};

// Every class of the registry: its friendly name, whether it says it never
// decreases, and whether it carries a dialect source.
struct ShapeClassRow
{
    const char* name;
    const char* friendlyName;
    bool increasing;
    bool shaded;
};

const ShapeClassRow shapeClassRows[] = {
    {"LinearRampFunctionShape", "Linear Ramp", true, true},
    {"SinusFunctionShape", "Sinus", false, true},
    {"SquareFunctionShape", "Square", true, true},
    {"TriangleFunctionShape", "Triangle", false, true},
    {"SigmoidFunctionShape", "Sigmoid", true, true},
    {"BrightnessContrastGammaFunctionShape", "Brightness Contrast Gamma", false, true},
    {"SuperFormulaFunctionShape", "Super Formula", false, true},
    {"WhiteNoiseFunctionShape", "White Noise", false, false},
    {"NoiseFunctionShapeType", "Noise Function Shape Type", false, false},
    {"NoiseFunctionShape", "Noise", false, false},
    {"SineFunctionShape", "Sine", true, true},
    {"QuadFunctionShape", "Quad", true, true},
    {"CubicFunctionShape", "Cubic", true, true},
    {"QuartFunctionShape", "Quart", true, true},
    {"QuintFunctionShape", "Quint", true, true},
    {"ExpoFunctionShape", "Expo", true, true},
    {"CircFunctionShape", "Circ", true, true},
    {"BackFunctionShape", "Back", true, true},
    {"ElasticFunctionShape", "Elastic", true, true},
    {"BounceFunctionShape", "Bounce", true, true}};

class ShapeRegistry : public toolplugintest::ToolPluginTest
{
};

TEST_F(ShapeRegistry, ItDeclaresItsClassesInOrderOnTheirBases)
{
    qix::Library* shapes = toolplugintest::toolModule("Function/Shape");
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes->getName(), "Shape");
    EXPECT_EQ(shapes->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*shapes, shapeRows);
    EXPECT_EQ(kavel::LinearRampFunctionShape::getStaticClass(), qix::findClass("LinearRampFunctionShape"));
    EXPECT_EQ(kavel::BounceFunctionShape::getStaticClass(), qix::findClass("BounceFunctionShape"));
    EXPECT_EQ(kavel::NoiseFunctionShapeType::getStaticClass(), qix::findClass("NoiseFunctionShapeType"));
}

TEST_F(ShapeRegistry, EachClassIsOfVersionZeroWithADerivedNameAndItsOwnSource)
{
    for (const ShapeClassRow& row : shapeClassRows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getVersion(), 0);
        EXPECT_EQ(c->getAttribute("friendlyName"), nullptr) << "no friendly name of its own";
        EXPECT_EQ(c->getFriendlyName(), row.friendlyName);
        EXPECT_EQ(c->getBooleanAttribute("increasingFunction", false), row.increasing);
        const juce::String source = c->getTextAttribute("shaderSourceCode");
        const juce::String origin = c->getTextAttribute("shaderSourceCodeOrigin");
        if (!row.shaded)
        {
            // None of its own: a noise shape has the buffer shape's struct.
            const qix::Class* base = c->getBaseClass();
            EXPECT_EQ(source, base->getTextAttribute("shaderSourceCode"));
            EXPECT_EQ(origin, base->getTextAttribute("shaderSourceCodeOrigin"));
            continue;
        }
        EXPECT_EQ(origin, "Plugins/Tool/Function/Shape/" + juce::String(row.name) + ".kglsl");
        // The struct bears the class's name and derives from the interface
        // of its base.
        const juce::String base = c->getBaseClass()->getName();
        EXPECT_TRUE(source.contains("struct " + juce::String(row.name) + " : " + base)) << source;
        EXPECT_TRUE(source.contains("#include \"" + base + ".kglsl\"")) << source;
    }
    // The easing shapes say it through their base.
    const auto made = toolplugintest::makeByName<kavel::FunctionShape>("SineFunctionShape");
    ASSERT_NE(made.get(), nullptr);
    EXPECT_TRUE(made->isIncreasingFunction());
}

TEST_F(ShapeRegistry, TheShapesDeclareTheirMembersAfterTheirBasesWithTheirDefaults)
{
    struct Members
    {
        const char* className;
        std::vector<sdktest::MemberRow> rows;
    };
    const Members members[] = {
        {"LinearRampFunctionShape", {}},
        {"SinusFunctionShape", {}},
        {"SquareFunctionShape", {}},
        {"TriangleFunctionShape", {}},
        {"SigmoidFunctionShape",
         {{"smoothing", "Percentage"},
          {"scaledSmoothing", "PositiveReal"},
          {"minValue", "PositiveReal"},
          {"valueRange", "PositiveReal"}}},
        {"BrightnessContrastGammaFunctionShape",
         {{"brightness", "SignedPercentage"},
          {"contrast", "SignedPercentage"},
          {"gamma", "SignedPercentage"},
          {"scaledContrast", "PositiveReal"},
          {"scaledGamma", "PositiveReal"}}},
        {"SuperFormulaFunctionShape", {{"a", "Real"}, {"b", "Real"}, {"n1", "Real"}, {"n2", "Real"}, {"n3", "Real"}}},
        {"WhiteNoiseFunctionShape", {{"seed", "Seed"}}},
        {"NoiseFunctionShape",
         {{"type", "NoiseFunctionShapeType"},
          {"seed", "Seed"},
          {"transport", "StandalonePlayableCueTransport"},
          {"frequency", "PositiveReal"},
          {"contrast", "SignedPercentage"}}},
        {"SineFunctionShape", {}},
        {"BounceFunctionShape", {}},
    };
    for (const Members& m : members)
    {
        SCOPED_TRACE(m.className);
        qix::Class* c = qix::findClass(m.className);
        ASSERT_NE(c, nullptr);
        sdktest::expectMemberRows(c, m.rows, c->getBaseClass()->getNumVariables());
    }
    const sdktest::MemberAttributeRow attributes[] = {
        {"SigmoidFunctionShape", "smoothing", "default", "0.5"},
        {"SigmoidFunctionShape", "smoothing", "internal", nullptr},
        {"SigmoidFunctionShape", "scaledSmoothing", "internal", "True"},
        {"SigmoidFunctionShape", "minValue", "internal", "True"},
        {"SigmoidFunctionShape", "valueRange", "internal", "True"},
        {"BrightnessContrastGammaFunctionShape", "brightness", "default", nullptr},
        {"BrightnessContrastGammaFunctionShape", "contrast", "default", nullptr},
        {"BrightnessContrastGammaFunctionShape", "gamma", "default", nullptr},
        {"BrightnessContrastGammaFunctionShape", "scaledContrast", "internal", "True"},
        {"BrightnessContrastGammaFunctionShape", "scaledGamma", "internal", "True"},
        {"SuperFormulaFunctionShape", "a", "default", "1.0"},
        {"SuperFormulaFunctionShape", "b", "default", "1.0"},
        {"SuperFormulaFunctionShape", "n1", "default", "1.0"},
        {"SuperFormulaFunctionShape", "n2", "default", "1.0"},
        {"SuperFormulaFunctionShape", "n3", "default", "1.0"},
        {"WhiteNoiseFunctionShape", "seed", "default", nullptr},
        {"NoiseFunctionShape", "type", "default", nullptr},
        {"NoiseFunctionShape", "seed", "default", nullptr},
        {"NoiseFunctionShape", "transport", "default", "{length=+oo}"},
        {"NoiseFunctionShape", "frequency", "default", "10.0"},
        {"NoiseFunctionShape", "contrast", "default", "0.0"},
    };
    sdktest::expectMemberAttributes(attributes);
    // A new shape holds its defaults, the derived members included.
    const auto levels =
        toolplugintest::makeByName<kavel::BrightnessContrastGammaFunctionShape>("BrightnessContrastGammaFunctionShape");
    ASSERT_NE(levels.get(), nullptr);
    EXPECT_EQ(levels->brightness.getValue(), 0.0);
    EXPECT_EQ(levels->scaledContrast.getValue(), 1.0);
    EXPECT_EQ(levels->scaledGamma.getValue(), 1.0);
    const auto formula = toolplugintest::makeByName<kavel::SuperFormulaFunctionShape>("SuperFormulaFunctionShape");
    ASSERT_NE(formula.get(), nullptr);
    for (const qix::Real* member : {&formula->a, &formula->b, &formula->n1, &formula->n2, &formula->n3})
        EXPECT_EQ(member->getValue(), 1.0);
}

TEST_F(ShapeRegistry, TheNoiseTypeIsSimplexFirstThenPerlin)
{
    auto* c = dynamic_cast<qix::EnumerationClass*>(qix::findClass("NoiseFunctionShapeType"));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getNumElements(), 2);
    EXPECT_EQ(c->getElementName(0), "simplexNoise");
    EXPECT_EQ(c->getElementValue(0), 0);
    EXPECT_EQ(c->getElementDisplayText(0), "Simplex Noise");
    EXPECT_EQ(c->getElementName(1), "perlinNoise");
    EXPECT_EQ(c->getElementValue(1), 1);
    EXPECT_EQ(c->getElementDisplayText(1), "Perlin Noise");
    kavel::NoiseFunctionShapeType type;
    EXPECT_EQ(type.getValue(), kavel::NoiseFunctionShapeType::simplexNoise);
}

TEST_F(ShapeRegistry, AFilePlantedAtAnOriginPathChangesNothing)
{
    for (const ShapeClassRow& row : shapeClassRows)
    {
        if (!row.shaded)
            continue;
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        const juce::String embedded = c->getTextAttribute("shaderSourceCode");
        const juce::String origin = c->getTextAttribute("shaderSourceCodeOrigin");

        juce::TemporaryFile folder;
        const juce::File directory = folder.getFile();
        ASSERT_TRUE(directory.createDirectory());
        const juce::File file = directory.getChildFile(origin);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText("struct " + juce::String(row.name) + " { float planted; };"));
        const juce::File previous = juce::File::getCurrentWorkingDirectory();
        ASSERT_TRUE(directory.setAsCurrentWorkingDirectory());
        // The class declares its attributes again, as at start-up.
        c->deinitialize();
        c->initialize();
        previous.setAsCurrentWorkingDirectory();
        directory.deleteRecursively();
        EXPECT_EQ(c->getTextAttribute("shaderSourceCode"), embedded);
    }
}

TEST_F(ShapeRegistry, TakingThePlugInDownUndeclaresTheClassesLastFirstAndKeepsTheBases)
{
    const juce::StringArray names =
        sdktest::recordDeinitialisation([] { toolplugintest::removeToolPlugin(qix::TopLevelLibrary::getInstance()); });
    sdktest::expectDeinitialisedInReverse(names, shapeRows);
    for (const sdktest::CatalogueRow& row : shapeRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::LinearRampFunctionShape::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::SigmoidFunctionShape::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::NoiseFunctionShapeType::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::WhiteNoiseFunctionShape::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::NoiseFunctionShape::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ElasticFunctionShape::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::BounceFunctionShape::getStaticClass(), nullptr);
    EXPECT_NE(qix::findClass("FunctionShape"), nullptr);
    EXPECT_NE(qix::findClass("EasingFunctionShape"), nullptr);
    EXPECT_NE(qix::findClass("BufferFunctionShape"), nullptr);
}

// The registry on its own, over the SDK's modules: it declares its classes
// and destroying it leaves none of them.
class StandaloneShapeRegistry : public sdktest::SdkTest
{
};

TEST_F(StandaloneShapeRegistry, ItStandsOnTheSdksBasesAndDestroyingItLeavesNoClass)
{
    ASSERT_EQ(qix::findClass("SineFunctionShape"), nullptr);
    std::unique_ptr<qix::Library> shapes(kavel::createToolFunctionShapeLibrary());
    ASSERT_NE(shapes, nullptr);
    shapes->initialize();
    sdktest::expectCatalogueRows(*shapes, shapeRows);
    shapes.reset();
    for (const sdktest::CatalogueRow& row : shapeRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::SineFunctionShape::getStaticClass(), nullptr);
    EXPECT_NE(qix::findClass("EasingFunctionShape"), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
