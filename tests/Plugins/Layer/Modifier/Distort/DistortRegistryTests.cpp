#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Layer/Modifier/Distort/DeclaredDistortClasses.h>
#include <Plugins/Layer/Modifier/Distort/LayerModifierDistortLibrary.h>
#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow distortRows[] = {
    {"Transform2dLayerModifier", "PositionLayerModifier"},
    {"Flip2dTransform", "Transform2d"},
    {"FlipLayerModifier", "ShaderPositionLayerModifier(Flip2dTransform)"},
    {"Kaleidoscope2dTransform", "Transform2d"},
    {"KaleidoscopeLayerModifier", "ShaderPositionLayerModifier(Kaleidoscope2dTransform)"},
    {"Scroll2dTransform", "Transform2d"},
    {"ScrollLayerModifier", "ShaderPositionLayerModifier(Scroll2dTransform)"},
    {"Swirl2dTransform", "Transform2d"},
    {"SwirlLayerModifier", "ShaderPositionLayerModifier(Swirl2dTransform)"},
    {"DisplacementMapType", "Enumeration"},
    {"Displace2dTransform", "Transform2d"},
    {"DisplaceLayerModifier", "ShaderPositionLayerModifier(Displace2dTransform)"},
    {"PolarCoordinates2dTransform", "Transform2d"},
    {"PolarCoordinatesLayerModifier", "ShaderPositionLayerModifier(PolarCoordinates2dTransform)"},
    {"Droste2dTransform", "Transform2d"},
    {"DrosteLayerModifier", "ShaderPositionLayerModifier(Droste2dTransform)"}};

class DistortRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* distort()
    {
        qix::Library* modifiers = layerplugintest::layerModule("Modifier");
        return modifiers != nullptr ? modifiers->findSubLibrary("Distort") : nullptr;
    }
};

TEST_F(DistortRegistry, ItDeclaresItsSixteenClassesInOrderEachMatchingItsDeclaration)
{
    qix::Library* library = distort();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Distort");
    sdktest::expectCatalogueRows(*library, distortRows);
    // Its parametric placement, like every such placement, never equals
    // another instance, nor does the displacement's noise; their states are
    // compared all the same.
    declarationtest::expectEveryClassMatchesItsDeclaration(*library,
                                                           {"Transform2dLayerModifier", "DisplaceLayerModifier"});
    EXPECT_EQ(kavel::Transform2dLayerModifier::getStaticClass(), qix::findClass("Transform2dLayerModifier"));
    EXPECT_EQ(kavel::DrosteLayerModifier::getStaticClass(), qix::findClass("DrosteLayerModifier"));
}

TEST_F(DistortRegistry, EachTransformModifierHostsItsTransformAndTheFlipAndScrollHideTheirWrapModes)
{
    struct Case
    {
        const char* modifier;
        const char* transform;
        bool wrapModesVisible;
    };
    const Case cases[] = {{"FlipLayerModifier", "Flip2dTransform", false},
                          {"KaleidoscopeLayerModifier", "Kaleidoscope2dTransform", true},
                          {"ScrollLayerModifier", "Scroll2dTransform", false},
                          {"SwirlLayerModifier", "Swirl2dTransform", true},
                          {"DisplaceLayerModifier", "Displace2dTransform", true},
                          {"PolarCoordinatesLayerModifier", "PolarCoordinates2dTransform", true},
                          {"DrosteLayerModifier", "Droste2dTransform", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.modifier);
        qix::Class* modifierClass = qix::findClass(c.modifier);
        ASSERT_NE(modifierClass, nullptr);
        EXPECT_EQ(modifierClass->getClassAttribute("shader"), qix::findClass(c.transform));
        const qix::VariableSignature* wrapModes = modifierClass->findVariableDeclaration("wrapModes");
        ASSERT_NE(wrapModes, nullptr);
        EXPECT_EQ(wrapModes->attributes.getBoolean("visible", true), c.wrapModesVisible);
        // Hidden, they keep their default and still apply.
        const auto made = layerplugintest::makeByName<kavel::ShaderPositionLayerModifier>(c.modifier);
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->wrapModes.top.getValue(), kavel::FrameWrapMode::repeat);
        EXPECT_EQ(made->wrapModes.right.getValue(), kavel::FrameWrapMode::repeat);
        // A plain instance makes its transform when first asked for it.
        std::unique_ptr<qix::Object> plainObject(modifierClass->createInstance());
        auto* plain = dynamic_cast<kavel::ShaderPositionLayerModifier*>(plainObject.get());
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->getShaderIfMade(), nullptr);
        EXPECT_NE(plain->getShader(), nullptr);
        EXPECT_EQ(plain->getShaderIfMade(), plain->getShader());
        auto* transform = made->getShader();
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->getClass(), qix::findClass(c.transform));
        EXPECT_EQ(made->getShader(), transform);
    }
    // The base's own declaration is untouched.
    const qix::VariableSignature* base =
        kavel::PositionLayerModifier::getStaticClass()->findVariableDeclaration("wrapModes");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->attributes.getBoolean("visible", true));
    EXPECT_TRUE(base->attributes.getBoolean("advanced", false));
}

TEST_F(DistortRegistry, TheScrollModifiersCheckWarnsThatItIsDeprecated)
{
    const auto scroll = layerplugintest::makeByName<kavel::Element>("ScrollLayerModifier");
    ASSERT_NE(scroll.get(), nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(scroll->checkValidity(status));
    EXPECT_TRUE(status.isWarning());
    EXPECT_EQ(status.getMessage(), scroll->getClass()->getFriendlyName()
                                       + " is deprecated. Use a 2D Transform with a loop on its X or Y position to "
                                         "obtain the same effect.");
    const auto flip = layerplugintest::makeByName<kavel::Element>("FlipLayerModifier");
    ASSERT_NE(flip.get(), nullptr);
    qix::SuccessStatus fine;
    EXPECT_TRUE(flip->checkValidity(fine));
}

TEST_F(DistortRegistry, TheTwoDTransformModifierIsNamedAndStartsWithADefaultParametricPlacement)
{
    EXPECT_EQ(kavel::Transform2dLayerModifier::getStaticClass()->getFriendlyName(), "2D Transform");
    const auto made = layerplugintest::makeByName<kavel::Transform2dLayerModifier>("Transform2dLayerModifier");
    ASSERT_NE(made.get(), nullptr);
    auto* placement = dynamic_cast<kavel::Parametric2dPlacement*>(made->frame.get());
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->getClass(), qix::findClass("Parametric2dPlacement"));
    EXPECT_EQ(made->getPickedObject(), made.get());
    EXPECT_TRUE(made->hasBoundingBox());
    const auto enumeration = layerplugintest::makeByName<kavel::DisplacementMapType>("DisplacementMapType");
    ASSERT_NE(enumeration.get(), nullptr);
    EXPECT_EQ(enumeration->getValue(), kavel::DisplacementMapType::heightMap);
}

// The module removed: its classes go exactly last first.
class StandaloneDistortRegistry : public layerplugintest::LayerPluginTest
{
};

TEST_F(StandaloneDistortRegistry, RemovingItUndoesItsClassesLastFirst)
{
    // The plug-in's own module, removed from its parent: a class view
    // records the order in which its classes go.
    qix::Library* modifiers = layerplugintest::layerModule("Modifier");
    ASSERT_NE(modifiers, nullptr);
    qix::Library* library = modifiers->findSubLibrary("Distort");
    ASSERT_NE(library, nullptr);
    juce::StringArray rows;
    for (qix::Class* c : library->getClasses())
        rows.add(c->getName());
    ASSERT_EQ(rows.size(), 16);
    const juce::StringArray names = sdktest::recordDeinitialisation([&] { modifiers->removeSubLibrary(library); });
    juce::StringArray seen;
    for (const juce::String& name : names)
        if (rows.contains(name))
            seen.add(name);
    juce::StringArray reversed;
    for (int i = rows.size(); --i >= 0;)
        reversed.add(rows[i]);
    EXPECT_EQ(seen.joinIntoString(" "), reversed.joinIntoString(" "));
    for (const juce::String& name : rows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(kavel::Transform2dLayerModifier::getStaticClass(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
