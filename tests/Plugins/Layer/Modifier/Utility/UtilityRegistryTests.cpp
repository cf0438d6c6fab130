#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>
#include <Plugins/Layer/Modifier/Utility/FrameHistoryModifiers.h>
#include <Plugins/Layer/Modifier/Utility/LayerModifierUtilityLibrary.h>
#include <Plugins/Layer/Modifier/Utility/StructuralLayerModifiers.h>

#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow utilityRows[] = {
    {"ReferenceLayerModifier", "LayerModifier"},
    {"GroupLayerModifier", "LayerModifier"},
    {"MaskLayerModifier", "LayerModifier"},
    // The class registry writes class expressions with blanks around "=".
    {"MaskToLayerModifier", "OwnedPointerConverter({sourcePointed = Mask, targetPointed = LayerModifier})"},
    {"DiscardAlphaColorModifier", "ColorModifier"},
    {"DiscardAlphaLayerModifier", "ColorLayerModifier(DiscardAlphaColorModifier)"},
    {"AlphaChokerModifiedTexture", "ModifiedTexture"},
    {"AlphaChokerLayerModifier", "ModifiedTextureLayerModifier(AlphaChokerModifiedTexture)"},
    {"RasterizeLayerModifier", "LayerModifier"},
    {"CompoBasedLayerModifier", "LayerModifier"},
    {"FreezeLayerModifier", "LayerModifier"},
    {"DepthToNormalModifiedTexture", "ModifiedTexture"},
    {"DepthToNormalLayerModifier", "ModifiedTextureLayerModifier(DepthToNormalModifiedTexture)"},
    {"ColorConversion", "Enumeration"},
    {"ColorSpaceConverterColorModifier", "ColorModifier"},
    {"ColorSpaceConverterLayerModifier", "ColorLayerModifier(ColorSpaceConverterColorModifier)"},
    {"OverlayModifiedTexture", "ModifiedTexture"},
    {"OverlayLayerModifier", "PreRasterizableLayerModifier"},
    {"FrameDelayBasedLayerModifier", "LayerModifier", true},
    {"FrameDelayModifiedTexture", "ModifiedTexture"},
    {"FrameDelayLayerModifier", "FrameDelayBasedLayerModifier"},
    {"OpticalFlowModifiedTexture", "Texture"},
    {"OpticalFlowLayerModifier", "FrameDelayBasedLayerModifier"}};

class UtilityRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* utility()
    {
        qix::Library* modifiers = layerplugintest::layerModule("Modifier");
        return modifiers != nullptr ? modifiers->findSubLibrary("Utility") : nullptr;
    }

    // The class's members from its base's last on.
    static void expectOwnRows(const char* className, std::span<const sdktest::MemberRow> rows)
    {
        SCOPED_TRACE(className);
        qix::Class* c = qix::findClass(className);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        sdktest::expectMemberRows(c, rows, c->getBaseClass()->getNumVariables());
    }
};

TEST_F(UtilityRegistry, ItDeclaresItsTwentyThreeClassesInOrderEachMatchingItsDeclaration)
{
    qix::Library* library = utility();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Utility");
    sdktest::expectCatalogueRows(*library, utilityRows);
    // The composition's layer is drawn through a parametric placement, which
    // like every such placement never equals another instance; its state is
    // compared all the same. A reference's referencer makes its dynamic
    // variables as its class is set.
    declarationtest::expectEveryClassMatchesItsDeclaration(*library, {"CompoBasedLayerModifier"}, {},
                                                           {"ReferenceLayerModifier"});
    for (qix::Class* c : library->getClasses())
    {
        // A friendly name, where there is one, is the base's.
        const qix::StatePtr own = c->getAttribute("friendlyName");
        const qix::StatePtr inherited = c->getBaseClass()->getAttribute("friendlyName");
        EXPECT_EQ(own != nullptr ? own->toText() : juce::String(),
                  inherited != nullptr ? inherited->toText() : juce::String())
            << c->getName();
        const qix::Ref<qix::Object> made(c->createObject());
        EXPECT_EQ(made.get() == nullptr, c->getName() == "FrameDelayBasedLayerModifier") << c->getName();
    }
    EXPECT_EQ(kavel::ReferenceLayerModifier::getStaticClass(), qix::findClass("ReferenceLayerModifier"));
    EXPECT_EQ(kavel::FreezeLayerModifier::getStaticClass(), qix::findClass("FreezeLayerModifier"));
    // The hosted modifiers take their blocks from their generated classes.
    for (const auto& [modifier, block] :
         {std::pair{"DiscardAlphaLayerModifier", "DiscardAlphaColorModifier"},
          std::pair{"AlphaChokerLayerModifier", "AlphaChokerModifiedTexture"},
          std::pair{"DepthToNormalLayerModifier", "DepthToNormalModifiedTexture"},
          std::pair{"ColorSpaceConverterLayerModifier", "ColorSpaceConverterColorModifier"}})
        EXPECT_EQ(qix::findClass(modifier)->getClassAttribute("shader"), qix::findClass(block)) << modifier;
    EXPECT_EQ(qix::findClass("MaskToLayerModifier")->getBaseClass(),
              qix::findClass("OwnedPointerConverter({sourcePointed=Mask, targetPointed=LayerModifier})"));
    const auto* conversions = dynamic_cast<const qix::EnumerationClass*>(qix::findClass("ColorConversion"));
    ASSERT_NE(conversions, nullptr);
    ASSERT_EQ(conversions->getNumElements(), 4);
    const char* identifiers[] = {"RgbToCmyk", "RgbToYuvItu601", "RgbToYuvItu601FullScale", "RgbToYuvItu709"};
    for (int value = 0; value < 4; ++value)
        EXPECT_EQ(conversions->getElementName(conversions->findElementIndexByValue(value)), identifiers[value]);
}

TEST_F(UtilityRegistry, TheStructuralModifiersDeclareTheirMembersWithTheirDefaultsAndAttributes)
{
    const sdktest::MemberRow reference[] = {{"referencer", "Referencer(LayerModifier)"}};
    const sdktest::MemberRow group[] = {{"modifiers", "OwnedVector(LayerModifier)"}};
    const sdktest::MemberRow compo[] = {{"compo", "Compo"}};
    const sdktest::MemberRow rasterize[] = {{"quality", "RenderingQuality"}, {"alpha", "Boolean"}};
    const sdktest::MemberRow freeze[] = {{"quality", "RenderingQuality"}};
    expectOwnRows("ReferenceLayerModifier", reference);
    expectOwnRows("GroupLayerModifier", group);
    expectOwnRows("MaskLayerModifier", std::span<const sdktest::MemberRow>());
    expectOwnRows("CompoBasedLayerModifier", compo);
    expectOwnRows("RasterizeLayerModifier", rasterize);
    expectOwnRows("FreezeLayerModifier", freeze);

    const sdktest::ClassAttributeRow classAttributes[] = {
        {"ReferenceLayerModifier", "creatableInteractively", "False"},
        {"ReferenceLayerModifier", "canShareReferences", "False"},
        {"GroupLayerModifier", "creatableInteractively", "False"},
        {"AlphaChokerModifiedTexture", "baseLookupCost", "1.5"},
        {"DepthToNormalModifiedTexture", "baseLookupCost", "3.0"},
        {"DepthToNormalModifiedTexture", "inputTextureNumLookups", "3"},
        {"OverlayModifiedTexture", "baseLookupCost", "1.5"},
        {"OverlayLayerModifier", "secondValue", "\"blendingMode\""},
        {"FrameDelayLayerModifier", "secondValue", "\"blendingMode\""}};
    sdktest::expectClassAttributes(classAttributes);
    const sdktest::MemberAttributeRow memberAttributes[] = {
        {"CompoBasedLayerModifier", "compo", "displayInElementTree", "True"},
        {"CompoBasedLayerModifier", "compo", "default",
         "{renderables = {=> 'Layer {generator = => 'ParentInputLayerGenerator void, renderers = {=> "
         "'SingleLayerRenderer void}}}}"},
        {"RasterizeLayerModifier", "quality", "advanced", "True"},
        {"RasterizeLayerModifier", "alpha", "default", "True"},
        {"FreezeLayerModifier", "quality", "advanced", "True"},
        {"ReferenceLayerModifier", "referencer", "advanced", nullptr}};
    sdktest::expectMemberAttributes(memberAttributes);

    const auto rasterizer = layerplugintest::makeByName<kavel::RasterizeLayerModifier>("RasterizeLayerModifier");
    ASSERT_NE(rasterizer.get(), nullptr);
    EXPECT_TRUE(rasterizer->alpha.getValue());
}

TEST_F(UtilityRegistry, ACompositionBasedModifierStartsWithOneLayerShowingItsInput)
{
    const auto made = layerplugintest::makeByName<kavel::CompoBasedLayerModifier>("CompoBasedLayerModifier");
    ASSERT_NE(made.get(), nullptr);
    ASSERT_EQ(made->compo.renderables.size(), 1);
    auto* layer = qix::Object::castTo<kavel::Layer>(made->compo.renderables[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(qix::Object::castTo<kavel::ParentInputLayerGenerator>(layer->generator.get()), nullptr);
    auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(layer->renderer.get());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getClass(), qix::findClass("SingleLayerRenderer"));
    EXPECT_EQ(made->compo.getOwner(), made.get());
}

TEST_F(UtilityRegistry, AReferenceOffersNoSharedModeAndItsReferencerTakesOnlyLayerModifiers)
{
    const auto reference = layerplugintest::makeByName<kavel::ReferenceLayerModifier>("ReferenceLayerModifier");
    ASSERT_NE(reference.get(), nullptr);
    EXPECT_FALSE(reference->referencer.shared.getValue());
    qix::IgnoreVariableDependenciesDeclarator ignore;
    EXPECT_FALSE(reference->referencer.declareVariableDependencies(&reference->referencer.shared, ignore));
    EXPECT_EQ(reference->referencer.getElementClass(), qix::findClass("LayerModifier"));
}

TEST_F(UtilityRegistry, AMaskConvertsIntoAMaskModifierHoldingItAndNoMaskIntoNoModifier)
{
    qix::Class* maskClass = qix::findClass("Mask");
    qix::Class* modifierClass = qix::findClass("LayerModifier");
    ASSERT_NE(maskClass, nullptr);
    ASSERT_NE(modifierClass, nullptr);
    const auto converter = layerplugintest::makeByName<kavel::MaskToLayerModifier>("MaskToLayerModifier");
    ASSERT_NE(converter.get(), nullptr);
    qix::ExecutionContext context;

    // An empty source empties the target and succeeds.
    qix::OwnedPointer<kavel::Mask> none;
    qix::OwnedPointer<kavel::LayerModifier> target;
    target.set(layerplugintest::makeByName<kavel::LayerModifier>("GroupLayerModifier").get(), false);
    EXPECT_TRUE(converter->canConvert(none));
    EXPECT_TRUE(converter->convert(context, none, target));
    EXPECT_EQ(target.get(), nullptr);

    // A concrete mask class of the layer plug-in.
    qix::Class* concrete = nullptr;
    for (qix::Class* c : layerplugintest::layerModule("Mask")->getClasses())
        if (c->inheritsFrom(maskClass) && !c->isAbstract())
        {
            concrete = c;
            break;
        }
    ASSERT_NE(concrete, nullptr);
    qix::OwnedPointer<kavel::Mask> source;
    auto* mask = qix::Object::castTo<kavel::Mask>(concrete->createObject());
    ASSERT_NE(mask, nullptr);
    source.set(mask, false);
    EXPECT_TRUE(converter->convert(context, source, target));
    auto* made = qix::Object::castTo<kavel::MaskLayerModifier>(target.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClass(), qix::findClass("MaskLayerModifier"));
    ASSERT_EQ(made->masks.size(), 1);
    EXPECT_EQ(made->masks[0], mask);
    EXPECT_EQ(mask->getOwner(), &made->masks);
    target.set(nullptr, false);
}

// The module removed: its classes go exactly last first.
class StandaloneUtilityRegistry : public layerplugintest::LayerPluginTest
{
};

TEST_F(StandaloneUtilityRegistry, RemovingItUndoesItsClassesLastFirst)
{
    qix::Library* modifiers = layerplugintest::layerModule("Modifier");
    ASSERT_NE(modifiers, nullptr);
    qix::Library* library = modifiers->findSubLibrary("Utility");
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->getClasses().size(), std::size(utilityRows));
    const juce::StringArray names = sdktest::recordDeinitialisation([&] { modifiers->removeSubLibrary(library); });
    sdktest::expectDeinitialisedInReverse(names, utilityRows);
    for (const sdktest::CatalogueRow& row : utilityRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::GroupLayerModifier::getStaticClass(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
