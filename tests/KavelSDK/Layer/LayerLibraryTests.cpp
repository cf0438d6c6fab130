#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using LayerLibrary = sdktest::SdkTest;

const sdktest::CatalogueRow layerRows[] = {{"LayerGenerator", "AnnotatedElement", true},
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
