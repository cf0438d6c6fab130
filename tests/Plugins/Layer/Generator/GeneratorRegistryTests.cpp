#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Generator/CpuDrawnGenerators.h>
#include <Plugins/Layer/Generator/IsfLayerGenerators.h>
#include <Plugins/Layer/Generator/LayerGeneratorLibrary.h>
#include <Plugins/Layer/Generator/MultiPointGradient.h>
#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>
#include <Plugins/Layer/Generator/ProceduralTextures.h>
#include <Plugins/Layer/Generator/UniformLayerGenerator.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The converter of interactive shader files names a class of their registry,
// which is not declared yet: its base is not checked.
const sdktest::CatalogueRow generatorRows[] = {
    {"ImageLayerGenerator", "ExternalImageLayerGenerator", true},
    {"ReferencedImageLayerGenerator", "ImageLayerGenerator"},
    {"OwnedImageLayerGenerator", "ImageLayerGenerator"},
    {"ReferenceLayerGenerator", "ExternalResolutionLayerGenerator"},
    {"CustomShaderTexture", "LeafTexture"},
    {"ShaderLayerGenerator", "ConfigurableResolutionLayerGenerator"},
    {"ShaderToyTexture", "Texture"},
    {"ShaderToyLayerGenerator", "ConfigurableResolutionLayerGenerator"},
    {"IsfLayerGenerator", "ConfigurableResolutionLayerGenerator"},
    {"FileToIsfLayerGenerator", nullptr},
    {"UniformLayerGenerator", "ShaderBasedLayerGenerator(UniformTexture)"},
    {"GlitchTexture", "LeafTexture"},
    {"GlitchLayerGenerator", "ShaderBasedLayerGenerator(GlitchTexture)"},
    {"LinearGradientTexture", "SingleComponentTexture"},
    {"LinearGradientLayerGenerator", "ShaderBasedLayerGenerator(LinearGradientTexture)"},
    {"CircularGradientTexture", "SingleComponentTexture"},
    {"RadialGradientLayerGenerator", "ShaderBasedLayerGenerator(CircularGradientTexture)"},
    {"MultiPointGradientInterpolator", "Enumeration"},
    {"MultiPointGradientPoint", "Object"},
    {"MultiPointGradientBorder", "Object"},
    {"MultiPointGradientTexture", "LeafTexture"},
    {"MultiPointGradientLayerGenerator", "ShaderBasedLayerGenerator(MultiPointGradientTexture)"},
    {"SoftEdgeTexture", "SingleComponentTexture"},
    {"SoftEdgeLayerGenerator", "ShaderBasedLayerGenerator(SoftEdgeTexture)"},
    {"WhiteNoiseTexture", "LeafTexture"},
    {"WhiteNoiseLayerGenerator", "ShaderBasedLayerGenerator(WhiteNoiseTexture)"},
    {"NoiseTexture", "SingleComponentTexture"},
    {"NoiseLayerGenerator", "ShaderBasedLayerGenerator(NoiseTexture)"},
    {"CheckerBoardTexture", "LeafTexture"},
    {"CheckerBoardLayerGenerator", "ShaderBasedLayerGenerator(CheckerBoardTexture)"},
    {"BrickTexture", "SingleComponentTexture"},
    {"BrickLayerGenerator", "ShaderBasedLayerGenerator(BrickTexture)"},
    {"WoodTexture", "SingleComponentTexture"},
    {"WoodLayerGenerator", "ShaderBasedLayerGenerator(WoodTexture)"},
    {"MarbleTexture", "SingleComponentTexture"},
    {"MarbleLayerGenerator", "ShaderBasedLayerGenerator(MarbleTexture)"},
    {"MandelbrotFractalsTexture", "SingleComponentTexture"},
    {"MandelbrotFractalsLayerGenerator", "ShaderBasedLayerGenerator(MandelbrotFractalsTexture)"},
    {"LensFlare", "AnnotatedElement", true},
    {"LightLensFlare", "LensFlare"},
    {"TrailLensFlare", "LensFlare"},
    {"LensFlareLayerGenerator", "ConfigurableResolutionLayerGenerator"},
    {"LensFlareFragmentColorShader", "FragmentColorShader"},
    {"DotsTexture", "SingleComponentTexture"},
    {"DotsLayerGenerator", "ShaderBasedLayerGenerator(DotsTexture)"},
    {"FunctionCurveTexture", "SingleComponentTexture"},
    {"FunctionCurveLayerGenerator", "ShaderBasedLayerGenerator(FunctionCurveTexture)"},
    {"RadialFunctionTexture", "SingleComponentTexture"},
    {"RadialFunctionLayerGenerator", "ShaderBasedLayerGenerator(RadialFunctionTexture)"},
    {"JuceBasedLayerGenerator", "ConfigurableResolutionLayerGenerator", true},
    {"TextLayerGenerator", "JuceBasedLayerGenerator"},
    {"TestPatternGridSize", "Enumeration"},
    {"TestPatternComponent", "Object"},
    {"LineTestPatternComponent", "TestPatternComponent"},
    {"TextTestPatternComponent", "TestPatternComponent"},
    {"MovingBarTestPatternComponent", "TestPatternComponent"},
    {"TestPatternTexture", "LeafTexture"},
    {"TestPatternLayerGenerator", "JuceBasedLayerGenerator"},
    {"ParentInputLayerGenerator", "ExternalResolutionLayerGenerator"},
    {"MonjoriTexture", "LeafTexture"},
    {"MonjoriLayerGenerator", "ShaderBasedLayerGenerator(MonjoriTexture)"}};

class GeneratorRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* generators() { return layerplugintest::layerModule("Generator"); }
};

TEST_F(GeneratorRegistry, ItDeclaresTheSixtyOneClassesInOrder)
{
    ASSERT_NE(generators(), nullptr);
    EXPECT_EQ(generators()->getName(), "Generator");
    EXPECT_EQ(generators()->getLocalizedName("us-en"), "");
    static_assert(std::size(generatorRows) == 61);
    sdktest::expectCatalogueRows(*generators(), generatorRows);
    EXPECT_TRUE(generators()->getClassGeneratorNames().isEmpty());

    // Each class's accessor is its registered class object.
    EXPECT_EQ(kavel::UniformLayerGenerator::getStaticClass(), qix::findClass("UniformLayerGenerator"));
    EXPECT_EQ(kavel::ParentInputLayerGenerator::getStaticClass(), qix::findClass("ParentInputLayerGenerator"));
    EXPECT_EQ(kavel::FileToIsfLayerGenerator::getStaticClass(), qix::findClass("FileToIsfLayerGenerator"));

    // The uniform generator's base is the template's generated class.
    qix::Class* uniformBase = qix::findClass("UniformLayerGenerator")->getBaseClass();
    ASSERT_NE(uniformBase, nullptr);
    EXPECT_EQ(uniformBase, qix::findClass("ShaderBasedLayerGenerator(UniformTexture)"));
    EXPECT_NE(dynamic_cast<qix::TemplateGeneratedClass*>(uniformBase), nullptr);
    EXPECT_EQ(uniformBase->getClassAttribute("shader"), qix::findClass("UniformTexture"));
    EXPECT_TRUE(
        qix::findClass("UniformLayerGenerator")->inheritsFrom(kavel::ShaderBasedLayerGenerator::getStaticClass()));

    // Made by the library's factory as the layer plug-in makes it.
    const std::unique_ptr<qix::Library> another(kavel::createLayerGeneratorLibrary());
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(another->getName(), "Generator");
}

TEST_F(GeneratorRegistry, ClassesCarryTheTablesAttributes)
{
    const sdktest::ClassAttributeRow rows[] = {
        {"ReferencedImageLayerGenerator", "friendlyName", "\"Image File\""},
        {"ReferencedImageLayerGenerator", "mainValue", "\"file\""},
        {"OwnedImageLayerGenerator", "friendlyName", "\"Owned Image\""},
        {"OwnedImageLayerGenerator", "creatableInteractively", "False"},
        {"ReferenceLayerGenerator", "creatableInteractively", "False"},
        {"ReferenceLayerGenerator", "canShareReferences", "True"},
        {"ShaderToyTexture", "baseLookupCost", "5.0"},
        {"IsfLayerGenerator", "friendlyName", "\"ISF Generator\""},
        {"UniformLayerGenerator", "mainValue", "\"color\""},
        {"GlitchTexture", "baseLookupCost", "0.2"},
        {"LinearGradientTexture", "baseLookupCost", "0.7"},
        {"CircularGradientTexture", "baseLookupCost", "0.1"},
        {"MultiPointGradientPoint", "friendlyName", "\"N-Points Gradient Point\""},
        {"MultiPointGradientTexture", "baseLookupCost", "2.0"},
        {"MultiPointGradientLayerGenerator", "friendlyName", "\"N-Points Gradient\""},
        {"SoftEdgeTexture", "baseLookupCost", "1.0"},
        {"WhiteNoiseTexture", "baseLookupCost", "1.8"},
        {"NoiseTexture", "baseLookupCost", "0.7"},
        {"CheckerBoardTexture", "baseLookupCost", "1.2"},
        {"BrickTexture", "baseLookupCost", "0.9"},
        {"WoodTexture", "baseLookupCost", "0.7"},
        {"WoodLayerGenerator", "deprecated", "True"},
        {"MarbleTexture", "baseLookupCost", "0.5"},
        {"MarbleLayerGenerator", "deprecated", "True"},
        {"MandelbrotFractalsTexture", "baseLookupCost", "0.3"},
        {"LensFlare", "mainValue", "\"opacity\""},
        {"LensFlare", "secondValue", "\"blendingMode\""},
        {"DotsTexture", "baseLookupCost", "0.7"},
        {"DotsLayerGenerator", "baseLookupCost", "0.5"},
        {"FunctionCurveTexture", "baseLookupCost", nullptr},
        {"CustomShaderTexture", "baseLookupCost", nullptr},
        {"RadialFunctionTexture", "baseLookupCost", "1.1"},
        {"TestPatternTexture", "baseLookupCost", "0.9"},
        {"ParentInputLayerGenerator", "requiresAncestorOfClass", "{LayerModifier, SceneVirtualScreen}"},
        {"MonjoriTexture", "baseLookupCost", "2.4"},
        {"MonjoriLayerGenerator", "deprecated", "True"},
        {"GlitchLayerGenerator", "deprecated", nullptr},
    };
    sdktest::expectClassAttributes(rows);
    EXPECT_EQ(qix::findClass("ReferencedImageLayerGenerator")->getFriendlyName(), "Image File");
    EXPECT_EQ(qix::findClass("IsfLayerGenerator")->getFriendlyName(), "ISF Generator");
    EXPECT_EQ(qix::findClass("ParentInputLayerGenerator")->getClassListAttribute("requiresAncestorOfClass").size(), 1u)
        << "the scene's virtual screen is not declared yet";
}

TEST_F(GeneratorRegistry, NewInstancesMatchWhatTheRegistryMakes)
{
    // Owned pointers compare their pointees by identity: two generators with
    // an external resolution, each with an extractor of its own, are never
    // equal; nor are two flares, each owning such an image generator, nor two
    // ShaderToy generators with channels of their own.
    // The gradient between points keeps its sharpness in its texture, made
    // on first use, and takes its default points and sharpness from its
    // class: a plain new one is not the class's.
    declarationtest::expectEveryClassMatchesItsDeclaration(
        *generators(),
        {"ReferencedImageLayerGenerator", "OwnedImageLayerGenerator", "ReferenceLayerGenerator",
         "ParentInputLayerGenerator", "LightLensFlare", "TrailLensFlare", "ShaderToyLayerGenerator"},
        {}, {"MultiPointGradientLayerGenerator"});
}

TEST_F(GeneratorRegistry, TheEnumerationsListTheirElementsAndStartAtTheFirst)
{
    const kavel::MultiPointGradientInterpolator interpolator;
    EXPECT_EQ(interpolator.toString(), "blend");
    const auto made = layerplugintest::makeByName<qix::Enumeration>("MultiPointGradientInterpolator");
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->toString(), "blend");
    EXPECT_EQ(made->getValue(), 0);
    ASSERT_TRUE(layerplugintest::loadText(*made, "\"discriminate\""));
    EXPECT_EQ(made->getValue(), 1);

    const auto grid = layerplugintest::makeByName<qix::Enumeration>("TestPatternGridSize");
    ASSERT_NE(grid.get(), nullptr);
    EXPECT_EQ(grid->toString(), "twoPx");
    ASSERT_TRUE(layerplugintest::loadText(*grid, "\"auto\""));
    EXPECT_EQ(grid->getValue(), kavel::TestPatternGridSize::automatic);
    ASSERT_TRUE(layerplugintest::loadText(*grid, "\"hundredTwentyHeightPx\""));
    EXPECT_EQ(grid->getValue(), 9);
}

// Its base resolves once the interactive shader files' registry declares
// their file class; it converts nothing until it is built.
TEST_F(GeneratorRegistry, TheInteractiveShaderFileConverterResolvesItsBaseAndConvertsNothing)
{
    qix::Class* converterClass = qix::findClass("FileToIsfLayerGenerator");
    ASSERT_NE(converterClass, nullptr);
    EXPECT_NE(qix::findClass("IsfFile"), nullptr);
    ASSERT_NE(converterClass->getBaseClass(), nullptr);
    EXPECT_EQ(converterClass->getBaseClass()->getName(),
              "Converter({source = IsfFile, target = OwnedPointer(IsfLayerGenerator)})");
    EXPECT_TRUE(converterClass->inheritsFrom(qix::ObjectConverter::getStaticClass()));

    const auto converter = layerplugintest::makeByName<qix::ObjectConverter>("FileToIsfLayerGenerator");
    ASSERT_NE(converter.get(), nullptr);
    const auto generator = layerplugintest::makeByName<qix::Object>("IsfLayerGenerator");
    ASSERT_NE(generator.get(), nullptr);
    qix::ExecutionContext context;
    EXPECT_FALSE(converter->canConvert(*generator));
    qix::ObjectOwnedPointer target;
    EXPECT_FALSE(converter->convert(context, *generator, target));
    EXPECT_EQ(target.get(), nullptr);
}

TEST_F(GeneratorRegistry, TheLayerModulesLiteralsNowMakeTheseClasses)
{
    // The generator's default class is the uniform generator.
    const auto parentInput = layerplugintest::makeByName<kavel::ParentInputLayerGenerator>("ParentInputLayerGenerator");
    ASSERT_NE(parentInput.get(), nullptr);
    EXPECT_EQ(parentInput->getDefaultClass(), qix::findClass("UniformLayerGenerator"));
    const qix::Ref<qix::Object> byDefault(parentInput->getDefaultClass()->createObject());
    EXPECT_NE(dynamic_cast<kavel::UniformLayerGenerator*>(byDefault.get()), nullptr);

    // The extractor's default is written in the older stretch form.
    auto* extractor = qix::Object::castTo<kavel::Parametric2dPlacement>(parentInput->extractor.get());
    ASSERT_NE(extractor, nullptr);
    EXPECT_EQ(extractor->anchor.getPoint(), glm::vec2(0.0f));
    EXPECT_EQ(extractor->position.getPoint(), glm::vec2(0.0f));
    const auto* size = qix::Object::castTo<kavel::SizePlacement2dScale>(extractor->scale.get());
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->size.getSize(), glm::vec2(1.0f));
    EXPECT_EQ(parentInput->sourceResolution.width.getValue(), 0);
    EXPECT_EQ(parentInput->sourceResolution.height.getValue(), 0);
}

TEST_F(GeneratorRegistry, TheGeneratorPresetsMakeTheirClassesBesidesThoseOfModulesStillToCome)
{
    const qix::StatePtr presets = qix::findClass("LayerGenerator")->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    // The video input belongs to the media streaming plug-in.
    const juce::StringArray notYetDeclared{"VideoInputLayerGenerator"};
    int made = 0;
    juce::StringArray missing;
    for (int i = 0; i < presets->getNumVariables(); ++i)
    {
        const juce::String key = presets->getVariableEntry(i).name;
        SCOPED_TRACE(key);
        const auto preset = presets->getVariable(i);
        if (key.startsWith("sep"))
            continue;
        ASSERT_NE(preset, nullptr);
        qix::ExecutionContext context;
        const qix::Ref<qix::Object> object(qix::Object::createObjectFromState(context, *preset, nullptr, 0, nullptr));
        if (object.get() == nullptr)
        {
            missing.add(key);
            continue;
        }
        EXPECT_NE(qix::Object::castTo<kavel::LayerGenerator>(object.get()), nullptr);
        ++made;
    }
    EXPECT_EQ(missing, juce::StringArray("videoInput"));
    EXPECT_EQ(made, 24);
    for (const juce::String& name : notYetDeclared)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
}

TEST_F(GeneratorRegistry, AGeneratorOfASingleComponentTextureHostsItsGradientInTheTexturesOrder)
{
    const qix::Class* texture = qix::findClass("BrickTexture");
    const qix::Class* generator = qix::findClass("BrickLayerGenerator");
    const qix::Class* base = qix::findClass("ShaderBasedLayerGenerator(BrickTexture)");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(base, nullptr);
    // Everything past the texture's resolution, as the texture orders it.
    const sdktest::MemberRow rows[] = {
        {"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"},
        {"brickSize", "Canvas2dSize"},
        {"brickRatioWidth", "Percentage"},
        {"brickRatioHeight", "Percentage"},
        {"offsetPositionX", "Percentage"},
        {"offsetPositionY", "Percentage"}};
    sdktest::expectMemberRows(generator, rows, base->getNumVariables());
    ASSERT_EQ(texture->getNumVariables(), 1 + static_cast<int>(std::size(rows)));
    for (int i = 1; i < texture->getNumVariables(); ++i)
        EXPECT_EQ(generator->getVariableDeclaration(base->getNumVariables() + i - 1)->name,
                  texture->getVariableDeclaration(i)->name);
    const sdktest::MemberAttributeRow attributes[] = {
        {"BrickLayerGenerator", "gradient", "default", kavel::BrickTexture::gradientDefault},
        {"BrickLayerGenerator", "brickRatioWidth", "advanced", "True"}};
    sdktest::expectMemberAttributes(attributes);

    // Without the tool plug-in the default's class is missing: the generator
    // is made all the same, its texture with no gradient.
    const auto made = layerplugintest::makeByName<kavel::ShaderBasedLayerGenerator>("BrickLayerGenerator");
    ASSERT_NE(made.get(), nullptr);
    auto* hosted = qix::Object::castTo<kavel::SingleComponentTexture>(made->getShader());
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(made->getVariableByName("gradient"), &hosted->gradient);
    EXPECT_EQ(hosted->gradient.get(), nullptr);
}

TEST_F(GeneratorRegistry, AfterTearDownNothingOfItResolves)
{
    const juce::StringArray deinitialised = sdktest::recordDeinitialisation(
        [] { layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance()); });
    sdktest::expectDeinitialisedInReverse(deinitialised, generatorRows);
    for (const sdktest::CatalogueRow& row : generatorRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::UniformLayerGenerator::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ParentInputLayerGenerator::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::MultiPointGradientInterpolator::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::FileToIsfLayerGenerator::getStaticClass(), nullptr);
    EXPECT_EQ(layerplugintest::layerModule("Generator"), nullptr);
}
// Without the fixture: the plug-in loaded and unloaded twice.
class GeneratorRegistryLife : public sdktest::SdkTest
{
};

TEST_F(GeneratorRegistryLife, LoadedAgainItsGeneratorsStandOnTemplateClassesMadeAnewOverItsTextures)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_NE(layerplugintest::addLayerPlugin(top), nullptr);
        qix::Class* glitch = qix::findClass("GlitchLayerGenerator");
        ASSERT_NE(glitch, nullptr);
        ASSERT_NE(glitch->getBaseClass(), nullptr);
        EXPECT_EQ(glitch->getBaseClass()->getClassAttribute("shader"), qix::findClass("GlitchTexture"));
        {
            const auto generator =
                layerplugintest::makeByName<kavel::ShaderBasedLayerGenerator>("GlitchLayerGenerator");
            ASSERT_NE(generator.get(), nullptr);
            ASSERT_NE(generator->getShader(), nullptr);
            EXPECT_EQ(generator->getShader()->getClass(), qix::findClass("GlitchTexture"));
        }
        layerplugintest::removeLayerPlugin(top);
        EXPECT_EQ(qix::findClass("ShaderBasedLayerGenerator(GlitchTexture)"), nullptr);
        EXPECT_NE(qix::findClass("ShaderBasedLayerGenerator(UniformTexture)"), nullptr) << "over a class of the SDK";
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
