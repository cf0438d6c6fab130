// The effect registry: its six classes in order, undone with the plug-in,
// and the three effects' members: their own, then those of the block or
// geometry they embed, answered by the embedded object.
#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Effect/BorderLayerRendererEffect.h>
#include <Plugins/Layer/Effect/TextureLayerRendererEffects.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow effectRows[] = {{"BorderEdgesGeometry", "ParametricGeometry"},
                                            {"BorderLayerRendererEffect", "LayerRendererEffect"},
                                            {"SoftEdgesTexture", "Texture"},
                                            {"FrameEdgesLayerRendererEffect", "LayerRendererEffect"},
                                            {"DropShadowTexture", "Texture"},
                                            {"DropShadowLayerRendererEffect", "LayerRendererEffect"}};

class EffectRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* effects() { return layerplugintest::layerModule("Effect"); }

    template <class T>
    static qix::Ref<T> makeEffect(const char* name)
    {
        qix::Class* c = qix::findClass(name);
        return c != nullptr ? qix::Ref<T>(qix::Object::castTo<T>(c->createObject())) : qix::Ref<T>();
    }

    // The effect class's declarations from `first` on are the copied class's
    // from `copiedFirst` on, all of them, and the effect's member objects at
    // those indexes are the embedded object's.
    static void expectCopiedMembers(const char* effectName, int first, const char* copiedName, int copiedFirst,
                                    qix::Object& effect, qix::Object& embedded)
    {
        SCOPED_TRACE(effectName);
        const qix::Class* e = qix::findClass(effectName);
        const qix::Class* copied = qix::findClass(copiedName);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(copied, nullptr);
        ASSERT_EQ(e->getNumVariables() - first, copied->getNumVariables() - copiedFirst);
        for (int i = first; i < e->getNumVariables(); ++i)
        {
            const int k = copiedFirst + i - first;
            EXPECT_EQ(e->getVariableDeclaration(i), copied->getVariableDeclaration(k)) << i;
            EXPECT_EQ(effect.getVariable(i), embedded.getVariable(k)) << i;
            ASSERT_NE(effect.getVariable(i), nullptr) << i;
        }
    }
};

TEST_F(EffectRegistry, ItDeclaresTheSixClassesInOrderRightAfterTheModifiers)
{
    ASSERT_NE(effects(), nullptr);
    EXPECT_EQ(effects()->getName(), "Effect");
    sdktest::expectCatalogueRows(*effects(), effectRows);
    const qix::Library* plugin = qix::TopLevelLibrary::getInstance().findLibraryByPath("Layer");
    ASSERT_NE(plugin, nullptr);
    std::vector<juce::String> modules;
    for (int i = 0; i < plugin->getNumSubLibraries(); ++i)
        modules.push_back(plugin->getSubLibrary(i)->getName());
    const auto modifier = std::find(modules.begin(), modules.end(), "Modifier");
    ASSERT_NE(modifier, modules.end());
    ASSERT_NE(modifier + 1, modules.end());
    EXPECT_EQ(*(modifier + 1), "Effect");

    std::vector<juce::String> order;
    for (const qix::Class* c : effects()->getClasses())
        order.push_back(c->getName());
    ASSERT_EQ(order.size(), std::size(effectRows));
    layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
    for (const sdktest::CatalogueRow& row : effectRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::BorderEdgesGeometry::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::DropShadowLayerRendererEffect::getStaticClass(), nullptr);
}

TEST_F(EffectRegistry, EffectsNameTheirMainValuesAndOfferTheEmbeddedMembers)
{
    struct Row
    {
        const char* name;
        const char* mainValue;
        const char* secondValue;
        const char* thirdValue;
    };
    const Row rows[] = {{"BorderLayerRendererEffect", "color", "thickness", "centering"},
                        {"FrameEdgesLayerRendererEffect", "color", "innerSoft", "outerSoft"},
                        {"DropShadowLayerRendererEffect", "opacity", "color", "blur"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getTextAttribute("mainValue"), row.mainValue);
        EXPECT_EQ(c->getTextAttribute("secondValue"), row.secondValue);
        EXPECT_EQ(c->getTextAttribute("thirdValue"), row.thirdValue);
    }

    const int elementMembers = qix::findClass("LayerRendererEffect")->getNumVariables();
    const sdktest::MemberRow geometryRows[] = {
        {"thickness", "BorderParameters"}, {"centering", "SignedPercentage"}, {"targetMatrix", "Matrix3d", true}};
    const qix::Class* geometryClass = qix::findClass("BorderEdgesGeometry");
    sdktest::expectMemberRows(geometryClass, geometryRows, 4);
    const auto* targetMatrix = geometryClass->getVariableDeclaration(6);
    ASSERT_NE(targetMatrix, nullptr);
    EXPECT_TRUE(geometryClass->getBooleanAttribute("internal", false, &targetMatrix->attributes));

    const qix::Class* borderClass = qix::findClass("BorderLayerRendererEffect");
    ASSERT_EQ(borderClass->getNumVariables(), elementMembers + 1 + 7);
    EXPECT_EQ(borderClass->getVariableDeclaration(elementMembers)->name, "color");
    EXPECT_EQ(borderClass->getVariableDeclaration(elementMembers)->declaredClass->getName(), "ColorWithAlpha");
    EXPECT_EQ(borderClass->getVariableDeclaration(elementMembers + 1)->name, "positions");
    EXPECT_EQ(borderClass->getVariableDeclaration(elementMembers + 7)->name, "targetMatrix");

    const sdktest::MemberRow softRows[] = {{"innerSoft", "FeatherParameters"},
                                           {"outerSoft", "FeatherParameters"},
                                           {"softDithering", "Percentage"},
                                           {"color", "ColorWithAlpha"}};
    sdktest::expectMemberRows(qix::findClass("SoftEdgesTexture"), softRows);
    const sdktest::MemberRow shadowRows[] = {{"aspectRatio", "PositiveReal", true},
                                             {"color", "ColorWithAlpha"},
                                             {"blur", "Percentage"},
                                             {"blurExponent", "PositiveReal"}};
    sdktest::expectMemberRows(qix::findClass("DropShadowTexture"), shadowRows);
    const sdktest::MemberRow shadowEffectRows[] = {{"placement", "PolarCoordinates2dPlacement"},
                                                   {"color", "ColorWithAlpha"},
                                                   {"blur", "Percentage"},
                                                   {"blurExponent", "PositiveReal"}};
    sdktest::expectMemberRows(qix::findClass("DropShadowLayerRendererEffect"), shadowEffectRows, elementMembers);

    const auto border = makeEffect<kavel::BorderLayerRendererEffect>("BorderLayerRendererEffect");
    const auto edges = makeEffect<kavel::FrameEdgesLayerRendererEffect>("FrameEdgesLayerRendererEffect");
    const auto shadow = makeEffect<kavel::DropShadowLayerRendererEffect>("DropShadowLayerRendererEffect");
    ASSERT_NE(border.get(), nullptr);
    ASSERT_NE(edges.get(), nullptr);
    ASSERT_NE(shadow.get(), nullptr);
    expectCopiedMembers("BorderLayerRendererEffect", elementMembers + 1, "BorderEdgesGeometry", 0, *border,
                        border->getEmbeddedObject());
    expectCopiedMembers("FrameEdgesLayerRendererEffect", elementMembers, "SoftEdgesTexture", 0, *edges,
                        edges->getEmbeddedObject());
    expectCopiedMembers("DropShadowLayerRendererEffect", elementMembers + 1, "DropShadowTexture", 1, *shadow,
                        shadow->getEmbeddedObject());
    EXPECT_EQ(border->getVariableByName("thickness"), &border->getGeometry().thickness);
    EXPECT_EQ(border->getGeometry().thickness.getOwner(), border.get()) << "edits of it are the effect's";
}

TEST_F(EffectRegistry, TheDeclaredDefaultsAndTheOpacityName)
{
    const auto border = makeEffect<kavel::BorderLayerRendererEffect>("BorderLayerRendererEffect");
    const auto edges = makeEffect<kavel::FrameEdgesLayerRendererEffect>("FrameEdgesLayerRendererEffect");
    const auto shadow = makeEffect<kavel::DropShadowLayerRendererEffect>("DropShadowLayerRendererEffect");
    ASSERT_NE(border.get(), nullptr);
    ASSERT_NE(edges.get(), nullptr);
    ASSERT_NE(shadow.get(), nullptr);

    EXPECT_EQ(border->color.alpha.getValue(), 1.0);
    EXPECT_EQ(border->color.green.getValue(), 1.0);
    EXPECT_EQ(border->getGeometry().thickness.link.getValue(), qix::FrameSidesLink::all);
    EXPECT_EQ(border->getGeometry().centering.getValue(), 0.0);
    EXPECT_EQ(border->getGeometry().targetMatrix.getMatrix(), glm::mat3(1.0f));

    kavel::SoftEdgesTexture& soft = edges->getEmbeddedObject();
    EXPECT_FALSE(soft.innerSoft.isNonZero());
    EXPECT_FALSE(soft.outerSoft.isNonZero());
    EXPECT_EQ(soft.innerSoft.exponent.getValue(), 2.0);
    EXPECT_EQ(soft.outerSoft.centralBrightness.getValue(), 0.5);
    EXPECT_EQ(soft.softDithering.getValue(), 0.0);
    EXPECT_EQ(soft.color.alpha.getValue(), 1.0);
    EXPECT_EQ(soft.color.red.getValue(), 0.0);

    EXPECT_NEAR(shadow->placement.angle.getValue(), M_PI / 4.0, 1e-9);
    EXPECT_NEAR(shadow->placement.distance.getValue(), 0.2, 1e-12);
    EXPECT_EQ(shadow->placement.scale.getWidthValue(), 1.0);
    EXPECT_TRUE(shadow->placement.hasFlag(qix::Object::PropagateChildrenChanges));
    kavel::DropShadowTexture& block = shadow->getEmbeddedObject();
    EXPECT_NEAR(block.color.alpha.getValue(), 0.4, 1e-12);
    EXPECT_NEAR(block.blur.getValue(), 0.26, 1e-12);
    EXPECT_NEAR(block.blurExponent.getValue(), 1.59, 1e-12);
    EXPECT_EQ(shadow->getVariableByName("opacity"), &block.color.alpha);
    EXPECT_EQ(shadow->getVariableByName("blur"), &block.blur);
    EXPECT_EQ(shadow->getVariableByName("placement"), &shadow->placement);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
