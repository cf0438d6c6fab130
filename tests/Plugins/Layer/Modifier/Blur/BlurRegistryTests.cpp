// The blur family's registry, the members and defaults of its classes, the
// older names its documents use, and its kernels computed on the CPU.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Modifier/Blur/AntiAliasing.h>
#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>
#include <Plugins/Layer/Modifier/Blur/BlurTextures.h>
#include <Plugins/Layer/Modifier/Blur/LayerModifierBlurLibrary.h>
#include <Plugins/Layer/Modifier/LayerModifierLibrary.h>

#include <KavelSDK/Type/CanvasValue.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow blurRows[] = {
    {"BlurShape", "Element", true},
    {"BlurShape1d", "BlurShape", true},
    {"BlurShape2d", "BlurShape", true},
    {"StepBlurTexture", "Texture"},
    {"Kernel1dStepBlurTexture", "StepBlurTexture"},
    {"NormalBlurShape2d", "BlurShape2d", true},
    {"BoxBlurShape", "NormalBlurShape2d"},
    {"GaussianBlurShape", "NormalBlurShape2d"},
    {"DirectionalBlurShape", "BlurShape1d(Kernel1dStepBlurTexture)"},
    {"RadialStepBlurTexture", "StepBlurTexture"},
    {"RadialBlurShape", "BlurShape1d(RadialStepBlurTexture)"},
    {"SpinStepBlurTexture", "StepBlurTexture"},
    {"SpinBlurShape", "BlurShape1d(SpinStepBlurTexture)"},
    {"StarStepBlurTexture", "StepBlurTexture"},
    {"StarBlurShape", "BlurShape1d(StarStepBlurTexture)"},
    {"CircularStepBlurTexture", "StepBlurTexture"},
    {"CircularBlurShape", "BlurShape1d(CircularStepBlurTexture)"},
    {"CircularBokehStepBlurTexture", "StepBlurTexture"},
    {"CircularBokehBlurShape", "BlurShape1d(CircularBokehStepBlurTexture)"},
    {"RandomStepBlurTexture", "StepBlurTexture"},
    {"RandomBlurShape", "BlurShape1d(RandomStepBlurTexture)"},
    {"DiffuseStepBlurTexture", "StepBlurTexture"},
    {"DiffuseBlurShape", "BlurShape1d(DiffuseStepBlurTexture)"},
    {"FirstHexagonalBlurPassFragmentShader", "FragmentShader"},
    {"SecondHexagonalStepBlurTexture", "StepBlurTexture"},
    {"HexagonalBlurShape", "BlurShape2d"},
    {"FinalBlurTexture", "Texture"},
    {"BlurSamplesParameters", "Object"},
    {"BlurLayerModifier", "LayerModifier"},
    {"MotionBlurMaskTexture", "Texture"},
    {"MotionBlurLayerModifier", "PreRasterizableLayerModifier"},
    {"DepthOfFieldDecomposerModifiedTexture", "ModifiedTexture"},
    {"DepthOfFieldRecomposerModifiedTexture", "ModifiedTexture"},
    {"DepthOfFieldLayerModifier", "ModifiedTextureLayerModifier(DepthOfFieldDecomposerModifiedTexture)"},
    {"AntiAliasingModifiedTexture", "ModifiedTexture"},
    {"AntiAliasingLayerModifier", "ModifiedTextureLayerModifier(AntiAliasingModifiedTexture)"}};

class BlurRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* blur()
    {
        qix::Library* modifiers = layerplugintest::layerModule("Modifier");
        return modifiers != nullptr ? modifiers->findSubLibrary("Blur") : nullptr;
    }

    // The amount a side of a canvas size holds in pixels, waiting or not.
    static double pixelsOf(const kavel::CanvasValue* side)
    {
        double amount = -1.0;
        EXPECT_TRUE(side != nullptr && side->getAmountInUnit(kavel::CanvasUnit::pixels, amount));
        return amount;
    }
};

TEST_F(BlurRegistry, ItDeclaresItsClassesAndTheShapeGeneratorInOrderEachMatchingItsDeclaration)
{
    qix::Library* library = blur();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Blur");
    sdktest::expectCatalogueRows(*library, blurRows);
    EXPECT_EQ(library->getClassGeneratorNames(), juce::StringArray("BlurShape1d"));
    // The modifier owns its shape: two new modifiers hold two shapes, and
    // owned objects compare by identity (so does the depth of field, through
    // its embedded blur). Their states are compared.
    // A new motion blur blends its source as "normal", one made by its class
    // as its declared default says.
    declarationtest::expectEveryClassMatchesItsDeclaration(*library, {"BlurLayerModifier", "DepthOfFieldLayerModifier"},
                                                           {}, {"MotionBlurLayerModifier"});
    EXPECT_EQ(kavel::BlurLayerModifier::getStaticClass(), qix::findClass("BlurLayerModifier"));
}

TEST_F(BlurRegistry, TheShapeGeneratorMakesOneConcreteClassPerStepTextureCarryingIt)
{
    qix::Class* radial = qix::findClass("BlurShape1d(RadialStepBlurTexture)");
    ASSERT_NE(radial, nullptr);
    EXPECT_EQ(qix::findClass("BlurShape1d(RadialStepBlurTexture)"), radial) << "made once";
    EXPECT_NE(dynamic_cast<kavel::BlurShape1dClassGenerator::BlurShape1dClass*>(radial), nullptr);
    EXPECT_FALSE(radial->isAbstract());
    EXPECT_EQ(radial->getBaseClass(), kavel::BlurShape1d::getStaticClass());
    EXPECT_EQ(radial->getClassAttribute("shader"), kavel::RadialStepBlurTexture::getStaticClass());
    const qix::Ref<qix::Object> made(radial->createObject());
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getClass(), radial);
    auto* shape = dynamic_cast<kavel::BlurShape1d*>(made.get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getShaderIfMade(), nullptr);
    EXPECT_TRUE(shape->getRenderer().skipFlush);
    // The one-pass shapes find their step texture through the class.
    const struct
    {
        const char* shape;
        const char* stepTexture;
    } shapes[] = {{"DirectionalBlurShape", "Kernel1dStepBlurTexture"},
                  {"RadialBlurShape", "RadialStepBlurTexture"},
                  {"DiffuseBlurShape", "DiffuseStepBlurTexture"}};
    for (const auto& s : shapes)
        EXPECT_EQ(qix::findClass(s.shape)->getClassAttribute("shader"), qix::findClass(s.stepTexture)) << s.shape;
    const auto directional = layerplugintest::makeByName<kavel::DirectionalBlurShape>("DirectionalBlurShape");
    ASSERT_NE(directional.get(), nullptr);
    kavel::StepBlurTexture* step = directional->getShader();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->getClass(), kavel::Kernel1dStepBlurTexture::getStaticClass());
    EXPECT_EQ(qix::findClass("BlurShape1d(NoSuchStepBlurTexture)"), nullptr);
}

TEST_F(BlurRegistry, TheModifierTheDirectionalShapeAndTheAntiAliasingDeclareTheirMembers)
{
    const sdktest::MemberRow modifierRows[] = {{"shape", "OwnedPointer(BlurShape)"},
                                               {"samples", "BlurSamplesParameters"},
                                               {"additionalBrightness", "SignedPercentage"},
                                               {"sourceLevel", "Percentage"},
                                               {"pixelType", "PixelType"}};
    sdktest::expectMemberRows(kavel::BlurLayerModifier::getStaticClass(), modifierRows,
                              kavel::LayerModifier::getStaticClass()->getNumVariables());
    const sdktest::MemberRow samplesRows[] = {
        {"number", "PositiveInteger"}, {"distance", "Canvas2dSize"}, {"downSampling", "DownSamplingFactors"}};
    sdktest::expectMemberRows(kavel::BlurSamplesParameters::getStaticClass(), samplesRows);
    const sdktest::MemberRow directionRows[] = {{"direction", "Angle"}};
    sdktest::expectMemberRows(kavel::DirectionalBlurShape::getStaticClass(), directionRows,
                              kavel::BlurShape1d::getStaticClass()->getNumVariables());
    const sdktest::MemberRow stepRows[] = {
        {"inputTexture", "WeakPointer(Texture)"}, {"size", "Vector2d"}, {"kernel", "Float32Buffer"}};
    sdktest::expectMemberRows(kavel::StepBlurTexture::getStaticClass(), stepRows,
                              kavel::Texture::getStaticClass()->getNumVariables());

    qix::Class* antiAliasing = kavel::AntiAliasingLayerModifier::getStaticClass();
    ASSERT_NE(antiAliasing, nullptr);
    const int last = antiAliasing->getNumVariables() - 1;
    EXPECT_EQ(last, kavel::ModifiedTextureLayerModifier::getStaticClass()->getNumVariables());
    const qix::VariableSignature* size = antiAliasing->getVariableDeclaration(last);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->name, "size");
    EXPECT_EQ(size->declaredClass->getName(), "Canvas2dSize");
    EXPECT_TRUE(size->attributes.getBoolean("advanced", false));
    const auto fxaa = layerplugintest::makeByName<kavel::AntiAliasingLayerModifier>("AntiAliasingLayerModifier");
    ASSERT_NE(fxaa.get(), nullptr);
    auto* block = dynamic_cast<kavel::AntiAliasingModifiedTexture*>(fxaa->getShader());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(fxaa->getVariableByName("size"), &block->size);
    EXPECT_DOUBLE_EQ(pixelsOf(block->size.getWidthValueObject()), 1.0);
    EXPECT_DOUBLE_EQ(pixelsOf(block->size.getHeightValueObject()), 1.0);
}

TEST_F(BlurRegistry, ANewBlurHasAGaussianShapeFifteenStepsFourPixelsApartAtAQuarterOfTheCanvas)
{
    const auto modifier = layerplugintest::makeByName<kavel::BlurLayerModifier>("BlurLayerModifier");
    ASSERT_NE(modifier.get(), nullptr);
    ASSERT_NE(modifier->shape.get(), nullptr);
    EXPECT_EQ(modifier->shape.get()->getClass(), kavel::GaussianBlurShape::getStaticClass());
    EXPECT_EQ(modifier->shape.get()->getOwner(), &modifier->shape);
    EXPECT_EQ(modifier->samples.number.getValue(), 15);
    EXPECT_DOUBLE_EQ(pixelsOf(modifier->samples.distance.getWidthValueObject()), 4.0);
    EXPECT_DOUBLE_EQ(pixelsOf(modifier->samples.distance.getHeightValueObject()), 4.0);
    EXPECT_EQ(modifier->samples.downSampling.width.getValue(), kavel::DownSamplingFactor::oneOverFour);
    EXPECT_EQ(modifier->samples.downSampling.height.getValue(), kavel::DownSamplingFactor::oneOverFour);
    EXPECT_DOUBLE_EQ(modifier->additionalBrightness.getValue(), 0.0);
    EXPECT_EQ(modifier->pixelType.getValue(), graphics::PixelType::clamped8Bits);
    // The source level is the final texture's own uniform.
    EXPECT_EQ(modifier->getVariableByName("sourceLevel"), &modifier->getFinalTexture().sourceLevel);
    EXPECT_EQ(modifier->getFinalTexture().sourceLevel.getOwner(), modifier.get());
    EXPECT_DOUBLE_EQ(modifier->getFinalTexture().sourceLevel.getValue(), 0.0);
    EXPECT_TRUE(modifier->getDownSampler().skipFlush);
    EXPECT_TRUE(modifier->getDownSampler().parameters.renderTargets.isEmpty());
    EXPECT_EQ(modifier->getKernel().size(), 0);
    EXPECT_TRUE(modifier->isKernelOutOfDate());
    const auto gaussian = layerplugintest::makeByName<kavel::GaussianBlurShape>("GaussianBlurShape");
    ASSERT_NE(gaussian.get(), nullptr);
    EXPECT_TRUE(gaussian->getFirstPassRenderer().skipFlush);
    EXPECT_TRUE(gaussian->getSecondPassRenderer().skipFlush);
}

TEST_F(BlurRegistry, StatesWithTheOlderNamesAndClassesLoadIntoTheCurrentOnes)
{
    const auto modifier = layerplugintest::makeByName<kavel::BlurLayerModifier>("BlurLayerModifier");
    ASSERT_NE(modifier.get(), nullptr);
    ASSERT_TRUE(layerplugintest::loadText(
        *modifier, "{size = {size = 7, baseSize = {width = 0.25, height = 0.125, linked = False}}, lightness = -0.5, "
                   "sourceLevel = 0.75, shape = => 'NormalBlurShape void}"));
    EXPECT_EQ(modifier->samples.number.getValue(), 7);
    EXPECT_EQ(modifier->samples.distance.getSize(), glm::vec2(0.25f, 0.125f));
    EXPECT_DOUBLE_EQ(modifier->additionalBrightness.getValue(), -0.5);
    EXPECT_DOUBLE_EQ(modifier->getFinalTexture().sourceLevel.getValue(), 0.75);
    ASSERT_NE(modifier->shape.get(), nullptr);
    EXPECT_EQ(modifier->shape.get()->getClass(), kavel::GaussianBlurShape::getStaticClass());
    // What it saves uses the current names, and loads back the same.
    const qix::StatePtr saved = modifier->exportToState(false);
    ASSERT_NE(saved, nullptr);
    for (const char* name : {"samples", "additionalBrightness", "sourceLevel", "shape"})
        EXPECT_NE(saved->findVariable(name), nullptr) << name << " in " << saved->toText();
    const auto loaded = layerplugintest::makeByName<kavel::BlurLayerModifier>("BlurLayerModifier");
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *saved));
    EXPECT_EQ(loaded->samples.number.getValue(), 7);
    EXPECT_DOUBLE_EQ(loaded->getFinalTexture().sourceLevel.getValue(), 0.75);
    EXPECT_EQ(loaded->exportToState(false)->toText(), saved->toText());

    // A state naming the older class of the samples stands for the current one.
    const qix::StatePtr older = qix::State::parse(context, "'BlurSizeParameters {size = 3}", "test");
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->getUpgradedClass(), kavel::BlurSamplesParameters::getStaticClass());
}

// The step textures' cost grows with the kernel: n per-lookup costs, n
// lookups of the input and the pass's own cost.
TEST_F(BlurRegistry, AStepTexturesLookupCostFollowsItsKernelAndItsInput)
{
    const auto kernel1d = layerplugintest::makeByName<kavel::StepBlurTexture>("Kernel1dStepBlurTexture");
    const auto plain = layerplugintest::makeByName<kavel::StepBlurTexture>("StepBlurTexture");
    const auto diffuse = layerplugintest::makeByName<kavel::StepBlurTexture>("DiffuseStepBlurTexture");
    ASSERT_TRUE(kernel1d.get() != nullptr && plain.get() != nullptr && diffuse.get() != nullptr);
    kavel::UniformTexture input;
    for (kavel::StepBlurTexture* step : {kernel1d.get(), plain.get(), diffuse.get()})
        step->kernel.resize(16, false);
    EXPECT_NEAR(kernel1d->getLookupCost(), 16 * 0.3 + 0.3, 1e-9);
    EXPECT_NEAR(plain->getLookupCost(), 16 * 0.1 + 1.0, 1e-9);
    kernel1d->inputTexture.set(&input, false);
    diffuse->inputTexture.set(kernel1d.get(), false);
    const double inputCost = input.getLookupCost();
    EXPECT_NEAR(kernel1d->getLookupCost(), 16 * 0.3 + 16 * inputCost + 0.3, 1e-9);
    EXPECT_NEAR(diffuse->getLookupCost(), 16 * 1.2 + 16 * kernel1d->getLookupCost() + 0.7, 1e-9);
}

// The one-pass shapes offer their step textures' own members (after the
// input, step and kernel) as theirs, with the same defaults and attributes;
// the random and hexagonal shapes have none.
TEST_F(BlurRegistry, TheOnePassShapesOfferTheirStepTexturesMembers)
{
    const sdktest::MemberRow radial[] = {{"centering", "SignedPercentage"}, {"center", "Canvas2dPosition"}};
    const sdktest::MemberRow spin[] = {
        {"baseAngle", "PositiveAngle"}, {"centering", "SignedPercentage"}, {"center", "Canvas2dPosition"}};
    const sdktest::MemberRow star[] = {
        {"scale", "PositiveReal"},      {"rotation", "PositiveAngle"},   {"highlights", "PositiveReal"},
        {"amount", "Percentage"},       {"top", "PositiveReal"},         {"topRight", "PositiveReal"},
        {"right", "PositiveReal"},      {"bottomRight", "PositiveReal"}, {"bottom", "PositiveReal"},
        {"bottomLeft", "PositiveReal"}, {"left", "PositiveReal"},        {"topLeft", "PositiveReal"}};
    const sdktest::MemberRow circular[] = {{"radius", "PositiveReal"}};
    const sdktest::MemberRow bokeh[] = {{"radius", "PositiveReal"},
                                        {"randomSampling", "Boolean"},
                                        {"highlights", "PositiveReal"},
                                        {"amount", "Percentage"}};
    const sdktest::MemberRow diffuse[] = {{"direction", "Angle"}};
    const struct
    {
        const char* shape;
        const char* stepTexture;
        std::span<const sdktest::MemberRow> rows;
    } shapes[] = {{"RadialBlurShape", "RadialStepBlurTexture", radial},
                  {"SpinBlurShape", "SpinStepBlurTexture", spin},
                  {"StarBlurShape", "StarStepBlurTexture", star},
                  {"CircularBlurShape", "CircularStepBlurTexture", circular},
                  {"CircularBokehBlurShape", "CircularBokehStepBlurTexture", bokeh},
                  {"RandomBlurShape", "RandomStepBlurTexture", {}},
                  {"DiffuseBlurShape", "DiffuseStepBlurTexture", diffuse}};
    const int shapeBase = kavel::BlurShape1d::getStaticClass()->getNumVariables();
    const int stepBase = kavel::StepBlurTexture::getStaticClass()->getNumVariables();
    for (const auto& s : shapes)
    {
        SCOPED_TRACE(s.shape);
        sdktest::expectMemberRows(qix::findClass(s.stepTexture), s.rows, stepBase);
        sdktest::expectMemberRows(qix::findClass(s.shape), s.rows, shapeBase);
        const auto shape = layerplugintest::makeByName<kavel::BlurShape1d>(s.shape);
        ASSERT_NE(shape.get(), nullptr);
        kavel::StepBlurTexture* step = shape->getShader();
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->getClass(), qix::findClass(s.stepTexture));
        for (size_t i = 0; i < s.rows.size(); ++i)
        {
            EXPECT_EQ(shape->getVariableByName(s.rows[i].name), step->getVariable(stepBase + static_cast<int>(i)))
                << s.rows[i].name << " is the step texture's own";
            // The constructor gives the declared default.
            const qix::VariableSignature* declared = step->getClass()->findVariableDeclaration(s.rows[i].name);
            ASSERT_NE(declared, nullptr);
            if (const qix::State* byDefault = declared->attributes.getState("default"))
            {
                const auto fresh = layerplugintest::makeByName<kavel::StepBlurTexture>(s.stepTexture);
                qix::ExecutionContext context;
                const qix::Ref<qix::Object> expected(declared->declaredClass->createObject());
                ASSERT_TRUE(expected->loadFromState(context, *byDefault));
                EXPECT_EQ(fresh->getVariableByName(s.rows[i].name)->exportToState(false)->toText(),
                          expected->exportToState(false)->toText())
                    << s.rows[i].name;
            }
        }
    }
    sdktest::expectMemberRows(kavel::HexagonalBlurShape::getStaticClass(), {},
                              kavel::BlurShape2d::getStaticClass()->getNumVariables());
    const sdktest::MemberRow second[] = {{"inputTexture2", "WeakPointer(Texture)"}};
    sdktest::expectMemberRows(kavel::SecondHexagonalStepBlurTexture::getStaticClass(), second, stepBase);
    const sdktest::MemberRow first[] = {
        {"inputTexture", "WeakPointer(Texture)"}, {"size", "Vector2d"}, {"kernel", "Float32Buffer"}};
    sdktest::expectMemberRows(kavel::FirstHexagonalBlurPassFragmentShader::getStaticClass(), first,
                              graphics::FragmentShader::getStaticClass()->getNumVariables());

    const sdktest::MemberAttributeRow attributes[] = {
        {"RadialBlurShape", "centering", "default", "0.0"},
        {"RadialBlurShape", "center", "default", "{x=0.5, y=0.5}"},
        {"SpinBlurShape", "baseAngle", "default", "0.008726646"},
        {"StarBlurShape", "highlights", "maximum", "15.0"},
        {"StarBlurShape", "highlights", "default", "5.0"},
        {"StarBlurShape", "amount", "default", "0.95"},
        {"StarBlurShape", "scale", "advanced", nullptr},
        {"StarBlurShape", "top", "advanced", "True"},
        {"StarBlurShape", "topLeft", "advanced", "True"},
        {"StarBlurShape", "topLeft", "default", "1.0"},
        {"CircularBlurShape", "radius", "default", "10.0"},
        {"CircularBokehBlurShape", "highlights", "maximum", "15.0"},
        {"CircularBokehBlurShape", "randomSampling", "default", "False"},
        {"DiffuseBlurShape", "direction", "default", nullptr},
    };
    sdktest::expectMemberAttributes(attributes);
}

// A shape parameter is the step texture's uniform: written, saved and
// loaded under its own name.
TEST_F(BlurRegistry, AShapeParameterWritesSavesAndLoadsItsStepTexturesUniform)
{
    const auto circular = layerplugintest::makeByName<kavel::CircularBlurShape>("CircularBlurShape");
    ASSERT_NE(circular.get(), nullptr);
    auto* ring = dynamic_cast<kavel::CircularStepBlurTexture*>(circular->getShader());
    ASSERT_NE(ring, nullptr);
    auto* radius = dynamic_cast<qix::PositiveReal*>(circular->getVariableByName("radius"));
    ASSERT_NE(radius, nullptr);
    radius->setValue(2.5, true);
    EXPECT_DOUBLE_EQ(ring->radius.getValue(), 2.5);

    const auto star = layerplugintest::makeByName<kavel::StarBlurShape>("StarBlurShape");
    ASSERT_NE(star.get(), nullptr);
    ASSERT_TRUE(layerplugintest::loadText(*star, "{highlights = 3.0, left = 0.0, rotation = 0.5}"));
    auto* streaks = dynamic_cast<kavel::StarStepBlurTexture*>(star->getShader());
    ASSERT_NE(streaks, nullptr);
    EXPECT_DOUBLE_EQ(streaks->highlights.getValue(), 3.0);
    EXPECT_DOUBLE_EQ(streaks->left.getValue(), 0.0);
    EXPECT_DOUBLE_EQ(streaks->rotation.getValue(), 0.5);

    for (kavel::BlurShape1d* shape :
         {static_cast<kavel::BlurShape1d*>(circular.get()), static_cast<kavel::BlurShape1d*>(star.get())})
    {
        SCOPED_TRACE(shape->getClass()->getName());
        const qix::StatePtr saved = shape->exportToState(false);
        ASSERT_NE(saved, nullptr);
        const auto loaded = layerplugintest::makeByName<kavel::BlurShape1d>(shape->getClass()->getName());
        qix::ExecutionContext context;
        ASSERT_TRUE(loaded->loadFromState(context, *saved));
        EXPECT_EQ(loaded->exportToState(false)->toText(), saved->toText());
    }
    EXPECT_NE(circular->exportToState(false)->findVariable("radius"), nullptr);
    const auto reloaded = layerplugintest::makeByName<kavel::CircularBlurShape>("CircularBlurShape");
    qix::ExecutionContext context;
    ASSERT_TRUE(reloaded->loadFromState(context, *circular->exportToState(false)));
    EXPECT_DOUBLE_EQ(dynamic_cast<kavel::CircularStepBlurTexture*>(reloaded->getShader())->radius.getValue(), 2.5);
}

// Each step texture's cost: n per-lookup costs, n lookups of its input and
// its own cost, with its class's figures.
TEST_F(BlurRegistry, EachStepTexturesCostUsesItsClasssFigures)
{
    const struct
    {
        const char* name;
        double base, perLookup;
    } rows[] = {{"RadialStepBlurTexture", 0.3, 0.3},        {"SpinStepBlurTexture", 0.3, 0.8},
                {"StarStepBlurTexture", 0.3, 8.0},          {"CircularStepBlurTexture", 0.3, 0.5},
                {"CircularBokehStepBlurTexture", 0.3, 0.5}, {"RandomStepBlurTexture", 0.3, 0.5},
                {"DiffuseStepBlurTexture", 0.7, 1.2},       {"SecondHexagonalStepBlurTexture", 0.6, 0.6}};
    kavel::UniformTexture input;
    const double inputCost = input.getLookupCost();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto step = layerplugintest::makeByName<kavel::StepBlurTexture>(row.name);
        ASSERT_NE(step.get(), nullptr);
        step->kernel.resize(16, false);
        EXPECT_NEAR(step->getLookupCost(), 16 * row.perLookup + row.base, 1e-9);
        step->inputTexture.set(&input, false);
        EXPECT_NEAR(step->getLookupCost(), 16 * row.perLookup + 16 * inputCost + row.base, 1e-9);
        const qix::Class* c = step->getClass();
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"),
                  juce::String("Plugins/Layer/Modifier/Blur/") + row.name + ".kglsl");
    }
    EXPECT_EQ(kavel::FirstHexagonalBlurPassFragmentShader::getStaticClass()->getTextAttribute("shaderSourceCodeOrigin"),
              "Plugins/Layer/Modifier/Blur/FirstHexagonalBlurPassFragmentShader.kglsl");
}

// The weights of the separable, directional and one-pass shapes.
class BlurKernel : public ::testing::Test
{
};

TEST_F(BlurKernel, TheGaussianCoversThreeStandardDeviationsAndTheUniformIsFlat)
{
    struct Case
    {
        int n;
        std::vector<float> gaussianAt;
        std::vector<int> indexes;
    };
    const Case cases[] = {
        {1, {1.0f}, {0}}, {2, {0.5f, 0.5f}, {0, 1}}, {16, {0.02907f, 0.0891f, 0.0891f, 0.02907f}, {0, 7, 8, 15}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.n);
        qix::Float32Buffer gaussian, uniform;
        gaussian.resize(static_cast<uint64_t>(c.n), false);
        uniform.resize(static_cast<uint64_t>(c.n), false);
        kavel::fillGaussianKernel(gaussian);
        kavel::fillUniformKernel(uniform);
        for (size_t k = 0; k < c.indexes.size(); ++k)
            EXPECT_NEAR(gaussian[static_cast<size_t>(c.indexes[k])], c.gaussianAt[k], 5e-5f) << c.indexes[k];
        float sum = 0.0f;
        for (int i = 0; i < c.n; ++i)
        {
            sum += gaussian[static_cast<size_t>(i)];
            EXPECT_FLOAT_EQ(gaussian[static_cast<size_t>(i)], gaussian[static_cast<size_t>(c.n - 1 - i)]);
            EXPECT_FLOAT_EQ(uniform[static_cast<size_t>(i)], 1.0f / static_cast<float>(c.n));
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
}

// The bokeh spiral reaches a - 1 steps (a = 1, then n times a + 1 / a), so
// that its step puts the last sample `radius` distances away; the
// hexagonal kernel is uniform.
TEST_F(BlurKernel, TheBokehStepSpansItsRadiusAndTheHexagonalKernelIsUniform)
{
    EXPECT_NEAR(kavel::computeBokehSpiralLength(16), 4.9287, 1e-4);
    EXPECT_DOUBLE_EQ(kavel::computeBokehSpiralLength(1), 1.0);
    EXPECT_DOUBLE_EQ(kavel::computeBokehSpiralLength(2), 1.5);
    EXPECT_DOUBLE_EQ(kavel::computeBokehSpiralLength(0), 0.0);
    qix::Float32Buffer kernel;
    kernel.resize(16, false);
    kavel::HexagonalBlurShape hexagonal;
    ASSERT_TRUE(hexagonal.computeKernel(kernel));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(kernel[static_cast<size_t>(i)], 1.0f / 16.0f);
}

// The family on its own, under the framework: it goes last declared first,
// the shape generator's classes with the generator, before its class.
class StandaloneBlurRegistry : public sdktest::SdkTest
{
};

TEST_F(StandaloneBlurRegistry, DestroyingItUndoesItsRowsLastFirstWithTheGeneratorByName)
{
    std::unique_ptr<qix::Library> framework(kavel::createLayerModifierLibrary());
    ASSERT_NE(framework, nullptr);
    framework->initialize();
    ASSERT_NE(qix::findClass("BlurShape1d(RadialStepBlurTexture)"), nullptr);
    ASSERT_NE(qix::findClass("DirectionalBlurShape"), nullptr);
    const juce::StringArray names = sdktest::recordDeinitialisation([&] { framework.reset(); });
    juce::StringArray expected;
    for (int i = static_cast<int>(std::size(blurRows)); --i >= 0;)
        expected.add(blurRows[i].name);
    juce::StringArray seen;
    for (const juce::String& name : names)
        if (expected.contains(name))
            seen.add(name);
    EXPECT_EQ(seen.joinIntoString(" "), expected.joinIntoString(" "));
    const int generated = names.indexOf("BlurShape1d(RadialStepBlurTexture)");
    ASSERT_GE(generated, 0);
    EXPECT_GT(generated, names.indexOf("BlurShape2d"));
    EXPECT_LT(generated, names.indexOf("BlurShape1d"));
    for (const auto& row : blurRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(qix::findClass("BlurShape1d(RadialStepBlurTexture)"), nullptr);
    EXPECT_EQ(kavel::BlurLayerModifier::getStaticClass(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
