#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>
#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/LayerModifierLibrary.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow frameworkRows[] = {{"ColorModifier", "Object", true},
                                               {"ModifyColorTexture", "Texture"},
                                               {"ColorLayerModifier", "LayerModifier", true},
                                               {"ColorFragmentModifier", "FragmentModifier", true}};

const char* const familyNames[] = {"Color", "Distort", "Stylize", "Blur", "Utility"};

class ModifierRegistry : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* modifiers() { return layerplugintest::layerModule("Modifier"); }
};

TEST_F(ModifierRegistry, ItDeclaresTheFrameworkClassesAndGeneratorsAndCreatesTheFamiliesInOrder)
{
    qix::Library* framework = modifiers();
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(framework->getName(), "Modifier");
    sdktest::expectCatalogueRows(*framework, frameworkRows);
    EXPECT_EQ(framework->getClassGeneratorNames(), juce::StringArray({"ColorLayerModifier", "ColorFragmentModifier"}));
    ASSERT_EQ(framework->getNumSubLibraries(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(framework->getSubLibrary(i)->getName(), familyNames[i]);
    // The families still to come are named registries without classes.
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(framework->getSubLibrary(i)->getClasses().empty()) << familyNames[i];

    EXPECT_EQ(kavel::ColorModifier::getStaticClass(), qix::findClass("ColorModifier"));
    EXPECT_EQ(kavel::ColorLayerModifier::getStaticClass(), qix::findClass("ColorLayerModifier"));
    const std::unique_ptr<qix::Library> another(kavel::createLayerModifierLibrary());
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(another->getName(), "Modifier");
}

TEST_F(ModifierRegistry, GeneratedClassesAreMadeOncePerBlockAndCarryTheirBlock)
{
    qix::Class* invert = qix::findClass("ColorLayerModifier(InvertColorModifier)");
    ASSERT_NE(invert, nullptr);
    EXPECT_EQ(qix::findClass("ColorLayerModifier(InvertColorModifier)"), invert);
    EXPECT_NE(dynamic_cast<kavel::ColorLayerModifierClassGenerator::ColorLayerModifierClass*>(invert), nullptr);

    qix::Class* grayscale = qix::findClass("ColorLayerModifier(GrayscaleColorModifier)");
    ASSERT_NE(grayscale, nullptr);
    EXPECT_NE(grayscale, invert);
    EXPECT_EQ(invert->getClassAttribute("shader"), kavel::InvertColorModifier::getStaticClass());
    EXPECT_EQ(grayscale->getClassAttribute("shader"), kavel::GrayscaleColorModifier::getStaticClass());

    struct Generated
    {
        const char* expression;
        qix::Class* templateClass;
        const char* block;
    };
    const Generated generated[] = {
        {"ColorLayerModifier(InvertColorModifier)", kavel::ColorLayerModifier::getStaticClass(), "InvertColorModifier"},
        {"ColorLayerModifier(GrayscaleColorModifier)", kavel::ColorLayerModifier::getStaticClass(),
         "GrayscaleColorModifier"},
        {"ColorFragmentModifier(ExposureColorModifier)", kavel::ColorFragmentModifier::getStaticClass(),
         "ExposureColorModifier"},
        {"ColorFragmentModifier(InvertColorModifier)", kavel::ColorFragmentModifier::getStaticClass(),
         "InvertColorModifier"}};
    for (const Generated& g : generated)
    {
        SCOPED_TRACE(g.expression);
        qix::Class* c = qix::findClass(g.expression);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->isAbstract());
        EXPECT_EQ(c->getBaseClass(), g.templateClass);
        EXPECT_EQ(c->getClassAttribute("shader"), qix::findClass(g.block));
        // The factory makes the template's class, with no block made yet.
        const qix::Ref<qix::Object> made(c->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), c);
        if (auto* layer = dynamic_cast<kavel::ColorLayerModifier*>(made.get()))
            EXPECT_EQ(layer->getShaderIfMade(), nullptr);
        else if (auto* fragment = dynamic_cast<kavel::ColorFragmentModifier*>(made.get()))
            EXPECT_EQ(fragment->getShaderIfMade(), nullptr);
        else
            ADD_FAILURE() << "made " << made->getClassName();
    }
    // The templates themselves make nothing.
    EXPECT_EQ(qix::Ref<qix::Object>(kavel::ColorLayerModifier::getStaticClass()->createObject()).get(), nullptr);
    EXPECT_EQ(qix::Ref<qix::Object>(kavel::ColorFragmentModifier::getStaticClass()->createObject()).get(), nullptr);
    // A block that is no class resolves to nothing.
    EXPECT_EQ(qix::findClass("ColorLayerModifier(NoSuchColorModifier)"), nullptr);
}

// The registry on its own, over the SDK's modules: what it declares goes
// exactly last first, and nothing else.
class StandaloneModifierRegistry : public sdktest::SdkTest
{
};

TEST_F(StandaloneModifierRegistry, DestroyingItUndoesEveryStepLastFirstAndNothingElse)
{
    ASSERT_NE(qix::findClass("LayerModifier"), nullptr);
    ASSERT_EQ(qix::findClass("ColorModifier"), nullptr);
    std::unique_ptr<qix::Library> framework(kavel::createLayerModifierLibrary());
    ASSERT_NE(framework, nullptr);
    framework->initialize();
    qix::Library* colour = framework->findSubLibrary("Color");
    ASSERT_NE(colour, nullptr);
    juce::StringArray rows;
    for (const auto& row : frameworkRows)
        rows.add(row.name);
    for (qix::Class* c : colour->getClasses())
        rows.add(c->getName());
    ASSERT_EQ(rows.size(), 40);
    ASSERT_NE(qix::findClass("ColorLayerModifier(InvertColorModifier)"), nullptr);

    // The framework's classes go after the colour family's, each
    // generator's classes with it, and the SDK's stay.
    const juce::StringArray names = sdktest::recordDeinitialisation([&] { framework.reset(); });
    juce::StringArray reversed;
    for (int i = rows.size(); --i >= 0;)
        reversed.add(rows[i]);
    juce::StringArray seen;
    for (const juce::String& name : names)
        if (rows.contains(name))
            seen.add(name);
    EXPECT_EQ(seen.joinIntoString(" "), reversed.joinIntoString(" "));
    const int generatedAt = names.indexOf("ColorLayerModifier(InvertColorModifier)");
    EXPECT_GE(generatedAt, 0);
    EXPECT_LT(generatedAt, names.indexOf("ColorLayerModifier"));
    for (const juce::String& name : names)
        EXPECT_TRUE(rows.contains(name) || name.startsWith("ColorLayerModifier(")
                    || name.startsWith("ColorFragmentModifier(") || name.startsWith("Converter(")
                    || name.startsWith("OwnedPointer(") || name.startsWith("WeakPointer("))
            << name << " is not the registry's";

    for (const juce::String& name : rows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(qix::findClass("ColorLayerModifier(InvertColorModifier)"), nullptr);
    EXPECT_EQ(kavel::ColorModifier::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::InvertColorModifier::getStaticClass(), nullptr);
    EXPECT_NE(qix::findClass("LayerModifier"), nullptr);
    EXPECT_NE(qix::findClass("FragmentModifier"), nullptr);
    EXPECT_NE(qix::findClass("ShaderBasedLayerGenerator(UniformTexture)"), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
