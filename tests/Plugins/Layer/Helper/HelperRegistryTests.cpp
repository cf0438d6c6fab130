// The helper registry: its two classes in order, their members, the way
// they go, and the older name of the axis handle.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Helper/EllipseHelpers.h>
#include <Plugins/Layer/Helper/LayerHelperLibrary.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The framework declares the 2D point helper between the point helper and
// the axis handle.
const sdktest::CatalogueRow helperRows[] = {{"Ellipse2dPointHelper", "Point2dHelper"},
                                            {"EllipseEditionHelper", "Helper(Ellipse)"}};

const sdktest::MemberRow editionMembers[] = {{"left", "Ellipse2dPointHelper"},
                                             {"right", "Ellipse2dPointHelper"},
                                             {"top", "Ellipse2dPointHelper"},
                                             {"bottom", "Ellipse2dPointHelper"},
                                             {"isShiftPressed", "Boolean"}};

const sdktest::MemberRow handleMembers[] = {{"localPosition", "Vector2d"}};

class HelperRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* helpers() { return layerplugintest::layerModule("Helper"); }

    static int numBaseVariables(const char* className)
    {
        qix::Class* c = qix::findClass(className);
        return c != nullptr && c->getBaseClass() != nullptr ? c->getBaseClass()->getNumVariables() : -1;
    }
};

TEST_F(HelperRegistry, ItDeclaresTheHandleThenTheEditorAndNothingResolvesOnceThePluginIsGone)
{
    ASSERT_NE(helpers(), nullptr);
    EXPECT_EQ(helpers()->getName(), "Helper");
    sdktest::expectCatalogueRows(*helpers(), helperRows);
    EXPECT_TRUE(qix::findClass("Ellipse2dPointHelper")->inheritsFrom(qix::findClass("PointHelper")));
    EXPECT_EQ(qix::findClass("EllipseEditionHelper")->getClassAttribute("target"), qix::findClass("Ellipse"));
    sdktest::expectMemberRows(qix::findClass("EllipseEditionHelper"), editionMembers,
                              numBaseVariables("EllipseEditionHelper"));
    sdktest::expectMemberRows(qix::findClass("Ellipse2dPointHelper"), handleMembers,
                              numBaseVariables("Ellipse2dPointHelper"));

    layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
    for (const sdktest::CatalogueRow& row : helperRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

TEST_F(HelperRegistry, EveryClassMatchesItsDeclaration)
{
    ASSERT_NE(helpers(), nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*helpers());
}

TEST_F(HelperRegistry, AStoredEllipse2DPointHelperLoadsAsTheAxisHandle)
{
    qix::OwnedPointer<kavel::PointHelper> holder;
    ASSERT_TRUE(layerplugintest::loadText(holder, "=> 'Ellipse2DPointHelper {localPosition = {x = 0, y = -1}}"));
    auto* handle = dynamic_cast<kavel::Ellipse2dPointHelper*>(holder.get());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->getClassName(), "Ellipse2dPointHelper");
    EXPECT_EQ(handle->localPosition.getVector(), glm::vec2(0.0f, -1.0f));
    EXPECT_EQ(handle->name.getValue(), "Ellipse Handle");
}

// The registry on its own, over the SDK's modules.
class StandaloneHelperRegistry : public sdktest::SdkTest
{
};

TEST_F(StandaloneHelperRegistry, DestroyingItUndeclaresTheEditorThenTheHandle)
{
    std::unique_ptr<qix::Library> registry(kavel::createLayerHelperLibrary());
    ASSERT_NE(registry, nullptr);
    registry->initialize();
    ASSERT_NE(qix::findClass("EllipseEditionHelper"), nullptr);
    // As the plug-in root removes it: its classes de-initialised, then the registry deleted.
    const juce::StringArray names = sdktest::recordDeinitialisation([&] {
        registry->deinitialize();
        registry.reset();
    });
    sdktest::expectDeinitialisedInReverse(names, helperRows);
    for (const sdktest::CatalogueRow& row : helperRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_NE(qix::findClass("PointHelper"), nullptr) << "the framework's classes stay";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
