#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Layer/LayerGenerator.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using LayerLibrary = sdktest::SdkTest;

const sdktest::CatalogueRow layerRows[] = {{"LayerGenerator", "AnnotatedElement", true}};

TEST_F(LayerLibrary, DeclaresTheAbstractLayerGeneratorOnAnnotatedElement)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Layer");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Layer");
    sdktest::expectCatalogueRows(*library, layerRows);
    EXPECT_EQ(kavel::LayerGenerator::getStaticClass(), qix::findClass("LayerGenerator"));
    EXPECT_EQ(kavel::LayerGenerator::getStaticClass()->getLibrary(), library);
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
    EXPECT_EQ(kavel::LayerGenerator::getStaticClass(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
