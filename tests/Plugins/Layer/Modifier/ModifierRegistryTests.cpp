#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>
#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>
#include <Plugins/Layer/Modifier/IsfLayerModifier.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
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
const sdktest::CatalogueRow frameworkRows[] = {{"MaskMixedTexture", "Texture"},
                                               {"ColorModifier", "Object", true},
                                               {"ModifyColorTexture", "Texture"},
                                               {"ColorLayerModifier", "LayerModifier", true},
                                               {"ColorFragmentModifier", "FragmentModifier", true},
                                               {"PositionLayerModifier", "LayerModifier", true},
                                               {"ShaderPositionLayerModifier", "PositionLayerModifier", true},
                                               {"ModifiedTexture", "Texture", true},
                                               {"PreRasterizableLayerModifier", "LayerModifier", true},
                                               {"ModifiedTextureLayerModifier", "PreRasterizableLayerModifier", true},
                                               {"SimpleModifiedTexture", "ModifiedTexture"},
                                               {"IsfLayerModifier", "PreRasterizableLayerModifier"},
                                               {"FileToIsfLayerModifier", nullptr}};

// The framework's steps in constructor order: its classes with the modules
// created between them ("*" names a module, whose classes go there).
const char* const frameworkSteps[] = {"MaskMixedTexture",
                                      "ColorModifier",
                                      "ModifyColorTexture",
                                      "ColorLayerModifier",
                                      "ColorFragmentModifier",
                                      "*Color",
                                      "PositionLayerModifier",
                                      "ShaderPositionLayerModifier",
                                      "*Distort",
                                      "ModifiedTexture",
                                      "PreRasterizableLayerModifier",
                                      "ModifiedTextureLayerModifier",
                                      "*Stylize",
                                      "*Blur",
                                      "*Utility",
                                      "SimpleModifiedTexture",
                                      "IsfLayerModifier",
                                      "FileToIsfLayerModifier"};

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
    EXPECT_EQ(framework->getClassGeneratorNames(),
              juce::StringArray({"ColorLayerModifier", "ColorFragmentModifier", "ShaderPositionLayerModifier",
                                 "ModifiedTextureLayerModifier"}));
    ASSERT_EQ(framework->getNumSubLibraries(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(framework->getSubLibrary(i)->getName(), familyNames[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(framework->getSubLibrary(i)->getClasses().empty()) << familyNames[i];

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
         "InvertColorModifier"},
        {"ShaderPositionLayerModifier(Flip2dTransform)", kavel::ShaderPositionLayerModifier::getStaticClass(),
         "Flip2dTransform"},
        {"ModifiedTextureLayerModifier(SimpleModifiedTexture)", kavel::ModifiedTextureLayerModifier::getStaticClass(),
         "SimpleModifiedTexture"}};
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
        else if (auto* position = dynamic_cast<kavel::ShaderPositionLayerModifier*>(made.get()))
            EXPECT_EQ(position->getShaderIfMade(), nullptr);
        else if (auto* modified = dynamic_cast<kavel::ModifiedTextureLayerModifier*>(made.get()))
            EXPECT_EQ(modified->getShaderIfMade(), nullptr);
        else
            ADD_FAILURE() << "made " << made->getClassName();
    }
    // The templates themselves make nothing.
    EXPECT_EQ(qix::Ref<qix::Object>(kavel::ColorLayerModifier::getStaticClass()->createObject()).get(), nullptr);
    EXPECT_EQ(qix::Ref<qix::Object>(kavel::ColorFragmentModifier::getStaticClass()->createObject()).get(), nullptr);
    EXPECT_TRUE(kavel::ShaderPositionLayerModifier::getStaticClass()->isAbstract());
    EXPECT_TRUE(kavel::ModifiedTextureLayerModifier::getStaticClass()->isAbstract());
    EXPECT_EQ(qix::Ref<qix::Object>(kavel::ShaderPositionLayerModifier::getStaticClass()->createObject()).get(),
              nullptr);
    EXPECT_EQ(qix::Ref<qix::Object>(kavel::ModifiedTextureLayerModifier::getStaticClass()->createObject()).get(),
              nullptr);
    // A block that is no class resolves to nothing.
    EXPECT_EQ(qix::findClass("ColorLayerModifier(NoSuchColorModifier)"), nullptr);
}

TEST_F(ModifierRegistry, TheIsfModifierDeclaresItsMembersAfterThoseOfItsBase)
{
    const sdktest::MemberRow rows[] = {{"fragmentShader", "ShaderSourceCode"},
                                       {"vertexShader", "ShaderSourceCode"},
                                       {"file", "FileReference(IsfFileContent)"},
                                       {"credit", "String", true},
                                       {"dynamicVariables", "CustomShaderDynamicVariableVector"},
                                       {"renderer", "IsfRenderer"}};
    sdktest::expectMemberRows(kavel::IsfLayerModifier::getStaticClass(), rows,
                              kavel::PreRasterizableLayerModifier::getStaticClass()->getNumVariables());
    EXPECT_EQ(kavel::IsfLayerModifier::getStaticClass(), qix::findClass("IsfLayerModifier"));
    EXPECT_FALSE(kavel::IsfLayerModifier::getStaticClass()->isAbstract());
    EXPECT_EQ(qix::findClass("FileToIsfLayerModifier")->getBaseClass(),
              qix::findClass("Converter({source=IsfFile, target=OwnedPointer(IsfLayerModifier)})"));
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
    juce::StringArray rows;
    for (const char* step : frameworkSteps)
    {
        if (step[0] != '*')
        {
            rows.add(step);
            continue;
        }
        qix::Library* family = framework->findSubLibrary(step + 1);
        ASSERT_NE(family, nullptr) << step;
        for (qix::Class* c : family->getClasses())
            rows.add(c->getName());
    }
    ASSERT_EQ(rows.size(), 13 + 36 + 16 + 24 + 36 + 23);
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
                    || name.startsWith("ColorFragmentModifier(") || name.startsWith("ShaderPositionLayerModifier(")
                    || name.startsWith("ModifiedTextureLayerModifier(") || name.startsWith("Converter(")
                    || name.startsWith("OwnedPointer(") || name.startsWith("WeakPointer(")
                    || name.startsWith("BlurShape1d("))
            << name << " is not the registry's";

    for (const juce::String& name : rows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(qix::findClass("ColorLayerModifier(InvertColorModifier)"), nullptr);
    EXPECT_EQ(qix::findClass("ShaderPositionLayerModifier(Flip2dTransform)"), nullptr);
    EXPECT_EQ(kavel::MaskMixedTexture::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Transform2dLayerModifier::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ColorModifier::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::InvertColorModifier::getStaticClass(), nullptr);
    EXPECT_NE(qix::findClass("LayerModifier"), nullptr);
    EXPECT_NE(qix::findClass("FragmentModifier"), nullptr);
    EXPECT_NE(qix::findClass("ShaderBasedLayerGenerator(UniformTexture)"), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
