#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <KavelSDK/Tool/NoiseFunction.h>

#include <Plugins/Tool/Function/Noise/NoiseFunctions.h>
#include <Plugins/Tool/Function/Noise/ToolFunctionNoiseLibrary.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow noiseRows[] = {{"PerlinNoiseFunction", "NoiseFunction"},
                                           {"SimplexNoiseFunction", "NoiseFunction"},
                                           {"VoronoiNoiseQuality", "Enumeration"},
                                           {"VoronoiNoiseFunction", "NoiseFunction", true},
                                           {"CobblestoneVoronoiNoiseFunction", "VoronoiNoiseFunction"},
                                           {"ChiseledVoronoiNoiseFunction", "VoronoiNoiseFunction"},
                                           {"CellVoronoiNoiseFunction", "VoronoiNoiseFunction"},
                                           {"FracturedCellVoronoiNoiseFunction", "VoronoiNoiseFunction"}};

class NoiseRegistry : public toolplugintest::ToolPluginTest
{
};

TEST_F(NoiseRegistry, ItDeclaresItsClassesInOrderEachNoiseWithItsSourceAndNothingElse)
{
    qix::Library* noises = toolplugintest::toolModule("Function/Noise");
    ASSERT_NE(noises, nullptr);
    EXPECT_EQ(noises->getName(), "Noise");
    EXPECT_EQ(noises->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*noises, noiseRows);
    EXPECT_EQ(kavel::PerlinNoiseFunction::getStaticClass(), qix::findClass("PerlinNoiseFunction"));
    EXPECT_EQ(kavel::VoronoiNoiseQuality::getStaticClass(), qix::findClass("VoronoiNoiseQuality"));
    for (const sdktest::CatalogueRow& row : noiseRows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getVersion(), 0);
        const juce::String source = c->getTextAttribute("shaderSourceCode");
        const juce::String origin = c->getTextAttribute("shaderSourceCodeOrigin");
        if (juce::String(row.name) == "VoronoiNoiseQuality")
        {
            EXPECT_EQ(c->getAttribute("shaderSourceCode"), nullptr);
            EXPECT_EQ(c->getAttribute("shaderSourceCodeOrigin"), nullptr);
            continue;
        }
        EXPECT_EQ(c->getAttribute("friendlyName"), nullptr) << "no friendly name of its own";
        EXPECT_EQ(origin, "Plugins/Tool/Function/Noise/" + juce::String(row.name) + ".kglsl");
        // The struct bears the class's name and derives from the interface
        // of its base.
        const juce::String base = c->getBaseClass()->getName();
        EXPECT_TRUE(source.contains(juce::String(row.abstract ? "interface " : "struct ") + row.name + " : " + base))
            << source;
        EXPECT_TRUE(source.contains("#include \"" + base + ".kglsl\"")) << source;
    }
}

TEST_F(NoiseRegistry, TheQualityIsFastThenHighThen4DAndAVoronoiNoiseStartsAtHigh)
{
    auto* c = dynamic_cast<qix::EnumerationClass*>(qix::findClass("VoronoiNoiseQuality"));
    ASSERT_NE(c, nullptr);
    struct Row
    {
        const char* name;
        const char* display;
    };
    const Row rows[] = {{"noise3DFast", "3D Noise Fast"}, {"noise3DHQ", "3D Noise HQ"}, {"noise4D", "4D Noise"}};
    ASSERT_EQ(c->getNumElements(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(c->getElementName(i), rows[i].name);
        EXPECT_EQ(c->getElementValue(i), i);
        EXPECT_EQ(c->getElementDisplayText(i), rows[i].display);
    }
    kavel::VoronoiNoiseQuality quality;
    EXPECT_EQ(quality.getValue(), kavel::VoronoiNoiseQuality::noise3DFast);

    qix::Class* voronoi = qix::findClass("VoronoiNoiseFunction");
    sdktest::expectMemberRows(voronoi,
                              std::vector<sdktest::MemberRow>{{"quality", "VoronoiNoiseQuality"},
                                                              {"jitter", "Percentage"},
                                                              {"animationDirection", "Direction3d"}},
                              voronoi->getBaseClass()->getNumVariables());
    const sdktest::MemberAttributeRow attributes[] = {
        {"VoronoiNoiseFunction", "quality", "default", "\"noise3DHQ\""},
        {"VoronoiNoiseFunction", "jitter", "default", "1.0"},
        {"VoronoiNoiseFunction", "animationDirection", "default", "{theta=0.0, phi=0.0}"},
    };
    sdktest::expectMemberAttributes(attributes);
    for (const char* name : {"PerlinNoiseFunction", "SimplexNoiseFunction"})
        EXPECT_EQ(qix::findClass(name)->getNumVariables(), qix::findClass("NoiseFunction")->getNumVariables()) << name;
    const auto cell = toolplugintest::makeByName<kavel::VoronoiNoiseFunction>("CellVoronoiNoiseFunction");
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ(cell->quality.getValue(), kavel::VoronoiNoiseQuality::noise3DHQ);
    EXPECT_EQ(cell->jitter.getValue(), 1.0);
    EXPECT_EQ(cell->animationDirection.theta.getValue(), 0.0);
    EXPECT_EQ(cell->animationDirection.phi.getValue(), 0.0);
}

TEST_F(NoiseRegistry, TheAnimationDirectionIsEditableOnlyWithTheThreeDimensionalQualities)
{
    const auto noise = toolplugintest::makeByName<kavel::VoronoiNoiseFunction>("CobblestoneVoronoiNoiseFunction");
    ASSERT_NE(noise.get(), nullptr);
    struct Row
    {
        int32_t quality;
        bool directionEditable;
    };
    const Row rows[] = {{kavel::VoronoiNoiseQuality::noise4D, false},
                        {kavel::VoronoiNoiseQuality::noise3DFast, true},
                        {kavel::VoronoiNoiseQuality::noise4D, false},
                        {kavel::VoronoiNoiseQuality::noise3DHQ, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.quality);
        noise->quality.setValue(row.quality);
        EXPECT_EQ(noise->animationDirection.isEditable(), row.directionEditable);
        EXPECT_TRUE(noise->quality.isEditable());
        EXPECT_TRUE(noise->jitter.isEditable());
    }
}

TEST_F(NoiseRegistry, AProcessedNoiseStartsWithAPerlinNoiseWhileThePlugInIsLoaded)
{
    qix::Ref<kavel::ProcessedNoiseFunction> processed(new kavel::ProcessedNoiseFunction());
    ASSERT_TRUE(processed->function.isSet());
    EXPECT_EQ(processed->function->getClass(), qix::findClass("PerlinNoiseFunction"));
}

TEST_F(NoiseRegistry, TakingThePlugInDownUndeclaresTheClassesLastFirstAndKeepsTheBases)
{
    const juce::StringArray names =
        sdktest::recordDeinitialisation([] { toolplugintest::removeToolPlugin(qix::TopLevelLibrary::getInstance()); });
    sdktest::expectDeinitialisedInReverse(names, noiseRows);
    for (const sdktest::CatalogueRow& row : noiseRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::PerlinNoiseFunction::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::FracturedCellVoronoiNoiseFunction::getStaticClass(), nullptr);
    EXPECT_NE(qix::findClass("NoiseFunction"), nullptr);
    EXPECT_NE(qix::findClass("ProcessedNoiseFunction"), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
