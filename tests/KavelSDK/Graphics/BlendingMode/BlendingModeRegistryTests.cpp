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

// The four native techniques whose blend shaders exist make instances; the
// other 24 wait for their formulas (and multiply for its second colour), so
// they make none. The day a formula lands, its row changes here.
const BlendingModeRegistryRow techniqueRows[] = {
    {"NormalBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/NormalBlendingModeTechnique"},
    {"LinearDodgeBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/LinearDodgeBlendingModeTechnique"},
    {"ScreenBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/ScreenBlendingModeTechnique"},
    {"MultiplyBlendingModeTechnique", "NativeBlendingModeTechnique", true, nullptr},
    {"DissolveBlendingModeTechnique", "NativeBlendingModeTechnique", false,
     "BlendingMode/Technique/DissolveBlendingModeTechnique"},
    {"DarkenBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"ColorBurnBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"LinearBurnBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"DarkerColorBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"LightenBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"ColorDodgeBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"LighterColorBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"OverlayBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"SoftLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"HardLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"VividLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"LinearLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"PinLightBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"HardMixBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"DifferenceBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"ExclusionBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"SubtractBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"DivideBlendingModeTechnique", "PerComponentBlendingModeTechnique", true, nullptr},
    {"HueBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"SaturationBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"ColorBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"LuminosityBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
    {"AlphaBlendingModeTechnique", "ShaderBlendingModeTechnique", true, nullptr},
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
