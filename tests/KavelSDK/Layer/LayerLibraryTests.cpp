#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using LayerLibrary = sdktest::SdkTest;

const sdktest::CatalogueRow layerRows[] = {{"FullMaskTexture", "Texture"},
                                           {"LayerGenerator", "AnnotatedElement", true},
                                           {"FragmentModifier", "AnnotatedElement", true}};

TEST_F(LayerLibrary, DeclaresTheAbstractLayerGeneratorOnAnnotatedElement)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Layer");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Layer");
    sdktest::expectCatalogueRows(*library, layerRows);
    EXPECT_EQ(kavel::LayerGenerator::getStaticClass(), qix::findClass("LayerGenerator"));
    EXPECT_EQ(kavel::LayerGenerator::getStaticClass()->getLibrary(), library);
}

TEST_F(LayerLibrary, TheFragmentModifierInterfaceIsItsOwnSourceWithOneFunction)
{
    qix::Class* c = kavel::FragmentModifier::getStaticClass();
    ASSERT_EQ(c, qix::findClass("FragmentModifier"));
    EXPECT_EQ(c->getNumVariables(), qix::findClass("AnnotatedElement")->getNumVariables());
    EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), "KavelSDK/Layer/FragmentModifier.kglsl");
    const juce::String source = c->getTextAttribute("shaderSourceCode");
    EXPECT_TRUE(source.startsWith("// Fragment Modifier interface"));
    EXPECT_TRUE(source.contains("interface FragmentModifier"));
    EXPECT_TRUE(source.contains("void modifyFragment(inout FragmentAttributes attributes);"));
}

// The mask that is the same everywhere: a texture of one opacity, cheap to
// look up, whose factory makes it fully opaque.
TEST_F(LayerLibrary, TheFullMaskTextureIsATextureOfOneDynamicOpacity)
{
    qix::Class* c = kavel::FullMaskTexture::getStaticClass();
    ASSERT_EQ(c, qix::findClass("FullMaskTexture"));
    const int inherited = qix::findClass("Texture")->getNumVariables();
    const sdktest::MemberRow members[] = {{"opacity", "Percentage"}};
    sdktest::expectMemberRows(c, members, inherited);
    const sdktest::MemberAttributeRow memberAttributes[] = {{"FullMaskTexture", "opacity", "default", "1.0"},
                                                            {"FullMaskTexture", "opacity", "dynamic", "True"}};
    sdktest::expectMemberAttributes(memberAttributes);
    const sdktest::ClassAttributeRow classAttributes[] = {
        {"FullMaskTexture", "baseLookupCost", "0.1"},
        {"FullMaskTexture", "shaderSourceCodeOrigin", "\"KavelSDK/Layer/FullMaskTexture.kglsl\""}};
    sdktest::expectClassAttributes(classAttributes);
    const juce::String source = c->getTextAttribute("shaderSourceCode");
    EXPECT_TRUE(source.startsWith("// Full mask"));
    EXPECT_TRUE(source.contains("#include \"Texture.kglsl\""));
    EXPECT_TRUE(source.contains("struct FullMaskTexture : Texture"));

    const qix::Ref<qix::Object> made(c->createObject());
    auto* mask = dynamic_cast<kavel::FullMaskTexture*>(made.get());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->opacity.getValue(), 1.0);
    EXPECT_EQ(mask->opacity.getOwner(), mask);
    EXPECT_DOUBLE_EQ(mask->getLookupCost(), 0.1);
}

TEST_F(LayerLibrary, EveryClassMatchesItsDeclaration)
{
    const qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Layer");
    ASSERT_NE(library, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}

TEST_F(LayerLibrary, NothingResolvesOnceTheModulesAreGone)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    EXPECT_EQ(qix::findClass("LayerGenerator"), nullptr);
    EXPECT_EQ(kavel::FragmentModifier::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::LayerGenerator::getStaticClass(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
