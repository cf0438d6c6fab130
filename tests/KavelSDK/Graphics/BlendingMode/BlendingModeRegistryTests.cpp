// The blending-mode registry and its technique sub-library on the CPU: the
// rows in order with their bases, which rows make instances, the blend
// shaders' members, where each source comes from, and the teardown order.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/BlendingMode/BlendingModeTechniques.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/BlendingModeTechniques.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
struct BlendingModeRegistryRow
{
    const char* name;
    const char* base;
    bool abstract;
    // The source's path under KavelSDK/Graphics/, none for a class that
    // keeps its base's.
    const char* origin;
};

const BlendingModeRegistryRow blendingModeRows[] = {
    {"ReplaceBlendingModeTechnique", "BlendingModeTechnique", false, "BlendingMode/ReplaceBlendingModeTechnique"},
    {"NativeBlendingModeTechnique", "BlendingModeTechnique", true, nullptr},
    {"ShaderBlendingModeTechnique", "BlendingModeTechnique", true, nullptr},
    {"PerComponentBlendingModeTechnique", "ShaderBlendingModeTechnique", true,
     "BlendingMode/PerComponentBlendingModeTechnique"},
    {"BlendFragmentShader", "FragmentShader", true, "BlendingMode/BlendFragmentShader"},
    {"StraightBlendFragmentShader", "BlendFragmentShader", false, "BlendingMode/StraightBlendFragmentShader"},
    {"AlphaPremulBlendFragmentShader", "BlendFragmentShader", false, "BlendingMode/AlphaPremulBlendFragmentShader"},
    {"MultiplyBlendFragmentShader", "BlendFragmentShader", false, "BlendingMode/MultiplyBlendFragmentShader"},
    {"DissolveBlendFragmentShader", "BlendFragmentShader", false, "BlendingMode/DissolveBlendFragmentShader"},
    {"CustomBlendFragmentShader", "BlendFragmentShader", false, "BlendingMode/CustomBlendFragmentShader"},
};

// Every technique makes an instance and carries its own source; none is
// without a factory any more.
const BlendingModeRegistryRow techniqueRows[] = {
    {"NormalBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/NormalBlendingModeTechnique"},
    {"LinearDodgeBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/LinearDodgeBlendingModeTechnique"},
    {"ScreenBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/ScreenBlendingModeTechnique"},
    {"MultiplyBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/MultiplyBlendingModeTechnique"},
    {"DissolveBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/DissolveBlendingModeTechnique"},
    {"DarkenBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/DarkenBlendingModeTechnique"},
    {"ColorBurnBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/ColorBurnBlendingModeTechnique"},
    {"LinearBurnBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/LinearBurnBlendingModeTechnique"},
    {"DarkerColorBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/DarkerColorBlendingModeTechnique"},
    {"LightenBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/LightenBlendingModeTechnique"},
    {"ColorDodgeBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/ColorDodgeBlendingModeTechnique"},
    {"LighterColorBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/LighterColorBlendingModeTechnique"},
    {"OverlayBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/OverlayBlendingModeTechnique"},
    {"SoftLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/SoftLightBlendingModeTechnique"},
    {"HardLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/HardLightBlendingModeTechnique"},
    {"VividLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/VividLightBlendingModeTechnique"},
    {"LinearLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/LinearLightBlendingModeTechnique"},
    {"PinLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/PinLightBlendingModeTechnique"},
    {"HardMixBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/HardMixBlendingModeTechnique"},
    {"DifferenceBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/DifferenceBlendingModeTechnique"},
    {"ExclusionBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/ExclusionBlendingModeTechnique"},
    {"SubtractBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/SubtractBlendingModeTechnique"},
    {"DivideBlendingModeTechnique", "PerComponentBlendingModeTechnique", false,
     "BlendingMode/Technique/DivideBlendingModeTechnique"},
    {"HueBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/HueBlendingModeTechnique"},
    {"SaturationBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/SaturationBlendingModeTechnique"},
    {"ColorBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/ColorBlendingModeTechnique"},
    {"LuminosityBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/LuminosityBlendingModeTechnique"},
    {"AlphaBlendingModeTechnique", "ShaderBlendingModeTechnique", false,
     "BlendingMode/Technique/AlphaBlendingModeTechnique"},
};

class BlendingModeRegistryTest : public sdktest::SdkRootTest
{
protected:
    static qix::Library* library(const char* path)
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath(path);
    }

    template <size_t N>
    static void expectRows(const qix::Library& found, const BlendingModeRegistryRow (&rows)[N])
    {
        std::vector<sdktest::CatalogueRow> catalogue;
        for (const auto& row : rows)
            catalogue.push_back({row.name, row.base, row.abstract});
        sdktest::expectCatalogueRows(found, catalogue);
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.name);
            qix::Class* c = qix::findClass(row.name);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->getVersion(), 0);
            const juce::String source = c->getTextAttribute("shaderSourceCode");
            const juce::String baseSource = c->getBaseClass()->getTextAttribute("shaderSourceCode");
            if (row.origin == nullptr)
            {
                EXPECT_EQ(source, baseSource) << "keeps its base's source";
                continue;
            }
            EXPECT_NE(source, baseSource);
            EXPECT_TRUE(source.isNotEmpty());
            EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"),
                      "KavelSDK/Graphics/" + juce::String(row.origin) + ".kglsl");
        }
    }
};

TEST_F(BlendingModeRegistryTest, TheKindsAndShadersComeInTheirOrderThenTheTechniqueSubLibrary)
{
    qix::Library* blending = library("KavelSDK/Graphics/BlendingMode");
    ASSERT_NE(blending, nullptr);
    EXPECT_EQ(blending->getName(), "BlendingMode");
    expectRows(*blending, blendingModeRows);
    ASSERT_EQ(blending->getNumSubLibraries(), 1);
    EXPECT_EQ(blending->getSubLibrary(0)->getName(), "Technique");
    EXPECT_EQ(kavel::ReplaceBlendingModeTechnique::getStaticClass(), qix::findClass("ReplaceBlendingModeTechnique"));
    EXPECT_EQ(kavel::CustomBlendFragmentShader::getStaticClass()->getLibrary(), blending);
}

TEST_F(BlendingModeRegistryTest, TheTwentyEightTechniquesFollowTheModesOrder)
{
    qix::Library* techniques = library("KavelSDK/Graphics/BlendingMode/Technique");
    ASSERT_NE(techniques, nullptr);
    expectRows(*techniques, techniqueRows);
    EXPECT_EQ(kavel::AlphaBlendingModeTechnique::getStaticClass()->getLibrary(), techniques);
}

// As the standard resources look a technique up by its class name.
TEST_F(BlendingModeRegistryTest, EveryTechniqueFoundByItsNameMakesAnInstanceOfItsClass)
{
    for (const auto& row : techniqueRows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* found = qix::findClass(row.name);
        ASSERT_NE(found, nullptr);
        const qix::Ref<qix::Object> made(found->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), found);
        EXPECT_NE(dynamic_cast<kavel::BlendingModeTechnique*>(made.get()), nullptr);
        const bool native = juce::String(row.base) == "NativeBlendingModeTechnique";
        EXPECT_EQ(dynamic_cast<kavel::NativeBlendingModeTechnique*>(made.get()) != nullptr, native);
        EXPECT_EQ(dynamic_cast<kavel::ShaderBlendingModeTechnique*>(made.get()) != nullptr, !native);
    }
}

TEST_F(BlendingModeRegistryTest, TheBlendShadersDeclareTheirMembersAfterTheirBases)
{
    sdktest::expectMemberRows(
        qix::findClass("BlendFragmentShader"),
        {{{"colorShader", "WeakPointer(FragmentColorShader)"}, {"fragmentModifiers", "Selection(FragmentModifier)"}}});
    sdktest::expectMemberRows(
        qix::findClass("StraightBlendFragmentShader"),
        {{{"colorShader", "WeakPointer(FragmentColorShader)"}, {"fragmentModifiers", "Selection(FragmentModifier)"}}});
    sdktest::expectMemberRows(
        qix::findClass("CustomBlendFragmentShader"),
        {{{"previousTarget", "WeakPointer(Texture)"}, {"blendingMode", "WeakPointer(ShaderBlendingModeTechnique)"}}},
        2);
    for (const auto& row : techniqueRows)
        EXPECT_EQ(qix::findClass(row.name)->getNumVariables(), 0) << row.name;
}

TEST_F(BlendingModeRegistryTest, EveryClassMatchesItsDeclaration)
{
    for (const char* path : {"KavelSDK/Graphics/BlendingMode", "KavelSDK/Graphics/BlendingMode/Technique"})
    {
        SCOPED_TRACE(path);
        qix::Library* found = library(path);
        ASSERT_NE(found, nullptr);
        declarationtest::expectEveryClassMatchesItsDeclaration(*found);
    }
}

TEST_F(BlendingModeRegistryTest, TeardownRemovesTheTechniquesFirstThenTheKindsInReverse)
{
    const juce::StringArray names = sdktest::recordDeinitialisation([] {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    });
    // The 28 techniques in reverse, then the ten rows in reverse.
    juce::StringArray order;
    for (int i = 27; i >= 0; --i)
        order.add(techniqueRows[i].name);
    for (int i = 9; i >= 0; --i)
        order.add(blendingModeRows[i].name);
    juce::StringArray seen;
    for (const juce::String& name : names)
        if (order.contains(name))
            seen.add(name);
    EXPECT_EQ(seen.joinIntoString(" "), order.joinIntoString(" "));

    EXPECT_EQ(kavel::ReplaceBlendingModeTechnique::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::CustomBlendFragmentShader::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::NormalBlendingModeTechnique::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::AlphaBlendingModeTechnique::getStaticClass(), nullptr);
    EXPECT_EQ(qix::findClass("DissolveBlendingModeTechnique"), nullptr);
    // Put back for the fixture's teardown.
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
