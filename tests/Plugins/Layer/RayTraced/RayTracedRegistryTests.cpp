#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/RayTraced/LayerRayTracedLibrary.h>
#include <Plugins/Layer/RayTraced/ShaderRayTracedRenderable.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow rayTracedRows[] = {{"CustomShaderRayTracedTexture", "RayTracedTexture"},
                                               {"ShaderRayTracedRenderable", "RayTracedRenderable"},
                                               {"SkyboxTexture", "RayTracedTexture"},
                                               {"SkyboxRenderable", "RayTracedRenderable"},
                                               {"VolumetricLightTexture", "RayTracedTexture"},
                                               {"VolumetricLightRenderable", "RayTracedRenderable"},
                                               {"VolumetricNoiseTexture", "RayTracedTexture"},
                                               {"VolumetricNoiseRenderable", "RayTracedRenderable"}};

class RayTracedRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* rayTraced() { return layerplugintest::layerModule("RayTraced"); }
};

TEST_F(RayTracedRegistry, ItDeclaresTheEightClassesInOrderAndRemovesThemWithThePlugin)
{
    ASSERT_NE(rayTraced(), nullptr);
    EXPECT_EQ(rayTraced()->getName(), "RayTraced");
    sdktest::expectCatalogueRows(*rayTraced(), rayTracedRows);
    layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
    for (const sdktest::CatalogueRow& row : rayTracedRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(RayTracedRegistry, EveryClassMatchesItsDeclaration)
{
    ASSERT_NE(rayTraced(), nullptr);
    // The cloud's texture owns its noise, an element: it equals no other one.
    declarationtest::expectEveryClassMatchesItsDeclaration(*rayTraced(),
                                                           {"VolumetricNoiseTexture", "VolumetricNoiseRenderable"});
}

TEST_F(RayTracedRegistry, TheShaderRenderableShowsItsTexturesSourceAsImage)
{
    const sdktest::MemberRow rows[] = {{"image", "ShaderSourceCode"},
                                       {"dynamicVariables", "CustomShaderDynamicVariableVector"},
                                       {"depthTest", "Boolean"},
                                       {"depthWrite", "Boolean"}};
    qix::Class* c = qix::findClass("ShaderRayTracedRenderable");
    ASSERT_NE(c, nullptr);
    sdktest::expectMemberRows(c, rows, c->getNumVariables() - 4);

    const qix::Ref<kavel::ShaderRayTracedRenderable> renderable(
        qix::Object::castTo<kavel::ShaderRayTracedRenderable>(c->createObject()));
    ASSERT_NE(renderable.get(), nullptr);
    EXPECT_EQ(renderable->getVariableByName("image"), &renderable->texture.sourceCode);
    EXPECT_EQ(renderable->texture.sourceCode.getOwner(), renderable.get());
    EXPECT_EQ(renderable->texture.getDynamicVariables(), &renderable->dynamicVariables);
    EXPECT_EQ(renderable->texture.sourceCode.getValue(), kavel::ShaderRayTracedRenderable::getDefaultImage());
    EXPECT_TRUE(renderable->texture.sourceCode.getValue().contains("for (int i = 0; i < 64; ++i)"));
    EXPECT_TRUE(renderable->depthTest.getValue());
    EXPECT_TRUE(renderable->depthWrite.getValue());
    EXPECT_TRUE(renderable->writesDepth());

    // Loaded as the member "image", the text is the texture's source.
    const juce::String program = "vec4 main(vec3 origin, vec3 direction, ivec2 pixel, out vec3 hit) "
                                 "{ hit = origin; return vec4(1.0); }";
    ASSERT_TRUE(layerplugintest::loadText(*renderable, "{image = \"" + program + "\", depthWrite = False}"));
    EXPECT_EQ(renderable->texture.sourceCode.getValue(), program);
    EXPECT_EQ(renderable->texture.getCustomSourceCode(), program);
    EXPECT_FALSE(renderable->writesDepth());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
