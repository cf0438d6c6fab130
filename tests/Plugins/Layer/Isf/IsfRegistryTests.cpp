#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Isf/IsfFileContent.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class IsfRegistry : public layerplugintest::LayerPluginTest
{
};

const sdktest::CatalogueRow isfRows[] = {
    {"IsfEvent", "Trigger"},
    {"IsfEnumerationElement", "Object"},
    {"IsfEnumeration", "ConfigurableString"},
    {"IsfEnumerationDynamicVariable", "DynamicVariable(IsfEnumeration)"},
    {"IsfVector2d", "Vector2d"},
    {"IsfCanvas2dPosition", "Canvas2dPosition"},
    {"IsfPixelsCanvas2dPosition", "Canvas2dPosition"},
    {"IsfShaderType", "Enumeration"},
    {"IsfFileContent", "Object"},
    {"IsfFile", "DataFile"},
    {"IsfFileFormat", "FileFormat(IsfFileContent)"},
    {"IsfVertexShader", "VertexShader"},
    {"IsfFragmentShader", "FragmentShader"},
    {"IsfRenderer", "Object"},
};

TEST_F(IsfRegistry, DeclaresItsFourteenClassesInOrderAndNoneResolvesAfterTearDown)
{
    qix::Library* isf = layerplugintest::layerModule("Isf");
    ASSERT_NE(isf, nullptr);
    sdktest::expectCatalogueRows(*isf, isfRows);

    layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
    for (const sdktest::CatalogueRow& row : isfRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(IsfRegistry, EveryClassMatchesItsDeclarationAndANewShaderTypeIsUnknown)
{
    qix::Library* isf = layerplugintest::layerModule("Isf");
    ASSERT_NE(isf, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*isf, {}, {}, {"IsfEnumerationDynamicVariable"});
    const kavel::IsfShaderType type;
    EXPECT_EQ(type.getValue(), kavel::IsfShaderType::unknown);
    EXPECT_EQ(type.toString(), "unknown");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
