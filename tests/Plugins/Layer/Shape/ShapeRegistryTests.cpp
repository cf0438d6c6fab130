#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Shape/LayerShapeLibrary.h>
#include <Plugins/Layer/Shape/Shapes.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow shapeRows[] = {{"Ellipse2dShapeSdf", "Shape2dSdf"},
                                           {"Polygonal2dShapeSdf", "Shape2dSdf"},
                                           {"Ellipse2dShape", "ShaderBased2dShape(Ellipse2dShapeSdf)"}};

class ShapeRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* shapes() { return layerplugintest::layerModule("Shape"); }
};

TEST_F(ShapeRegistry, ItDeclaresTheThreeClassesInOrderEachMadeByName)
{
    ASSERT_NE(shapes(), nullptr);
    EXPECT_EQ(shapes()->getName(), "Shape");
    // Each concrete, made by name.
    sdktest::expectCatalogueRows(*shapes(), shapeRows);
    EXPECT_EQ(qix::findClass("Ellipse2dShape")->getClassAttribute("shader"), qix::findClass("Ellipse2dShapeSdf"));
    layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
    for (const sdktest::CatalogueRow& row : shapeRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(ShapeRegistry, EveryClassMatchesItsDeclaration)
{
    ASSERT_NE(shapes(), nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*shapes());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
