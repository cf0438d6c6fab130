// The displace and position-noise modifiers on Mesa: vertices of varied
// frames through the vertex probe, alone and weighted by test masks through
// their node modifiers, against the same arithmetic on the CPU; the members
// the node modifiers show; the registry's rows; the sources through the
// reference compiler.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Modifier/Distort/DistortTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Node/Modifier/Distort/DisplaceNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/PositionNoiseNodeModifier.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <graphics/KglslShader.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <kglsl/ProgramSignature.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using distorttest::DriftTestNoise;
using distorttest::Frame;
using distorttest::SlopeTestVertexMask;
using vertexprobetest::ProbeVertex;

// What a mask gives the wrapped modifier at a vertex: intensity and slopes.
struct Weight
{
    float intensity = 1.0f;
    glm::vec2 slopes{0.0f};
};

Weight slopeWeight(float base, float slope, const ProbeVertex& v)
{
    const float value = glm::clamp(base + slope * v.position.x, 0.0f, 1.0f);
    return {value, {slope * v.tangent.x, slope * v.bitangent.x}};
}

Frame displaceOnCpu(const ProbeVertex& v, float distance, const Weight& w)
{
    const glm::vec3 u = glm::normalize(v.normal);
    Frame out = distorttest::frameOf(v);
    out.position += u * w.intensity * distance;
    out.tangent += w.slopes.x * distance * u;
    out.bitangent += w.slopes.y * distance * u;
    out.normal = glm::normalize(glm::cross(out.bitangent, out.tangent));
    if (glm::length(u + out.normal) < glm::length(u - out.normal))
        out.normal = -out.normal;
    return out;
}

// The processed noise over the drift noise at its defaults (scale 1 about
// the anchor 0.5, one octave, no brightness, contrast or gamma).
float processedDriftOnCpu(const glm::vec3& x, float w)
{
    const glm::vec3 q = (x - glm::vec3(0.5f)) / glm::vec3(1.0f) + glm::vec3(0.5f);
    const float noise = DriftTestNoise::at(glm::vec4(q, w));
    float y = (noise + 1.0f) * 0.5f;
    y = (y - 0.5f) * 1.0f + 0.5f;
    return 2.0f * y - 1.0f;
}

glm::vec3 offsetsOnCpu(const glm::vec3& x, float transport)
{
    const float c = 1664.51f;
    return {processedDriftOnCpu(x, transport + c), processedDriftOnCpu(x, transport + 2.0f * c),
            processedDriftOnCpu(x, transport + 3.0f * c)};
}

Frame positionNoiseOnCpu(const ProbeVertex& v, float transport, const glm::vec3& strength, const Weight& w)
{
    constexpr float step = 0.001f;
    const float i = w.intensity;
    const glm::vec3 n3 = offsetsOnCpu(v.position, transport);
    const glm::vec3 dT = i * (offsetsOnCpu(v.position + step * v.tangent, transport) - n3) / step;
    const glm::vec3 dB = i * (offsetsOnCpu(v.position + step * v.bitangent, transport) - n3) / step;
    Frame out = distorttest::frameOf(v);
    out.position += strength * (i * n3);
    out.tangent += strength * (i * (i * dT + w.slopes.x));
    out.bitangent += strength * (i * (i * dB + w.slopes.y));
    out.normal = glm::normalize(glm::cross(out.bitangent, out.tangent));
    return out;
}

class Distort : public distorttest::DistortOnMesa
{
protected:
    SlopeTestVertexMask* addSlopeMask(kavel::NodeModifier& node, double base, double slope)
    {
        auto* mask = make<SlopeTestVertexMask>("SlopeTestVertexMask");
        mask->base.setValue(base, false);
        mask->slope.setValue(slope, false);
        node.masks.append(mask, false);
        kept.pop_back(); // the node owns it now
        return mask;
    }

    kavel::DisplaceVertexModifier* hostedOf(kavel::DisplaceNodeModifier& node)
    {
        return dynamic_cast<kavel::DisplaceVertexModifier*>(node.getShader());
    }

    kavel::PositionNoiseVertexModifier* hostedOf(kavel::PositionNoiseNodeModifier& node)
    {
        return dynamic_cast<kavel::PositionNoiseVertexModifier*>(node.getShader());
    }

    kavel::PositionNoiseNodeModifier* makeDriftingNoise()
    {
        auto* node = make<kavel::PositionNoiseNodeModifier>("PositionNoiseNodeModifier");
        if (node == nullptr || hostedOf(*node) == nullptr)
            return nullptr;
        auto* drift = make<DriftTestNoise>("DriftTestNoise");
        hostedOf(*node)->noise.function.set(drift, false);
        kept.pop_back();
        return node;
    }

    juce::String generateStage(qix::Object& object, int32_t stage, bool withGeometryStage)
    {
        const auto signature = gpu().createProgramSignature(&object, stage, withGeometryStage, &globals);
        if (signature == nullptr)
            return {};
        graphics::KglslShader shader(stage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    }

    kavel::GraphicsRendererGlobals globals;
};

TEST_F(Distort, DisplacementMovesAlongTheUnitNormalBendsByTheMaskSlopeAndKeepsTheNormalsSide)
{
    auto* node = make<kavel::DisplaceNodeModifier>("DisplaceNodeModifier");
    ASSERT_NE(node, nullptr);
    kavel::DisplaceVertexModifier* hosted = hostedOf(*node);
    ASSERT_NE(hosted, nullptr);
    SlopeTestVertexMask* mask = addSlopeMask(*node, 1.0, 0.0);
    const std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    struct Case
    {
        const char* what;
        double distance;
        double base;
        double slope;
    } cases[] = {
        {"no distance", 0.0, 1.0, 0.0},
        {"a mask of 0 without slope", 1.5, 0.0, 0.0},
        {"distance 1 at weight 1: the unit normal", 1.0, 1.0, 0.0},
        {"a linear mask along x", 0.5, 0.5, 0.25},
        {"a steep linear mask, far", 3.0, 0.4, -0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        hosted->distance.setValue(c.distance, true);
        mask->base.setValue(c.base, true);
        mask->slope.setValue(c.slope, true);
        std::vector<Frame> expected;
        for (const ProbeVertex& v : vertices)
            expected.push_back(displaceOnCpu(v, static_cast<float>(c.distance),
                                             slopeWeight(static_cast<float>(c.base), static_cast<float>(c.slope), v)));
        const auto records = probe({applied(*node)}, vertices);
        distorttest::expectFrames(records, expected);
        ASSERT_EQ(records.size(), vertices.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            EXPECT_GT(glm::dot(records[i].normal, vertices[i].normal), 0.0f) << "vertex " << i;
            if (c.distance == 0.0 || c.base == 0.0)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(records[i].position[k], vertices[i].position[k]) << "vertex " << i;
        }
    }
}

TEST_F(Distort, TheDisplacedNormalIsTurnedBackWhenTheBentFrameFacesAway)
{
    ProbeVertex v;
    // A mirrored incoming frame: the rebuilt normal cross(b, t) faces away
    // and comes back.
    ProbeVertex mirrored = v;
    mirrored.normal = -v.normal;
    kavel::DisplaceVertexModifier displace;
    displace.distance.setValue(0.25, false);
    const auto records = probe({&displace}, {v, mirrored});
    distorttest::expectFrames(records, {displaceOnCpu(v, 0.25f, {}), displaceOnCpu(mirrored, 0.25f, {})});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NEAR(records[1].normal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(records[1].position.y, -0.25f, 1e-6f);
}

TEST_F(Distort, TheDisplaceMembersAreTheSmoothingThenTheHostedDistanceAndTheSmoothingSetsTheMaskStep)
{
    // Made by hand: its class's prototype would have made the block already.
    const qix::Ref<kavel::DisplaceNodeModifier> made(new kavel::DisplaceNodeModifier());
    kavel::DisplaceNodeModifier* node = made.get();
    const int base = qix::findClass("ShaderVertexNodeModifier(DisplaceVertexModifier)")->getNumVariables();
    EXPECT_EQ(node->getShaderIfMade(), nullptr);
    qix::Object* smoothing = node->getVariable(base);
    EXPECT_EQ(smoothing, &node->getApplyMaskModifier().normalsSmoothing);
    EXPECT_EQ(node->getShaderIfMade(), nullptr) << "the smoothing is no member of the block";
    ASSERT_NE(smoothing, nullptr);
    EXPECT_EQ(smoothing->getOwner(), node) << "its changes reach the node modifier";
    EXPECT_DOUBLE_EQ(kavel::getNumber(smoothing), 0.5);
    qix::Object* distance = node->getVariable(base + 1);
    ASSERT_NE(node->getShaderIfMade(), nullptr) << "made by the access";
    EXPECT_EQ(distance, &hostedOf(*node)->distance);
    EXPECT_EQ(distance->getOwner(), node);
    EXPECT_DOUBLE_EQ(kavel::getNumber(distance), 1.0);
    EXPECT_EQ(node->getVariable(base + 2), nullptr);

    // Stored and loaded as the node modifier's own members.
    kavel::setNumber(smoothing, 0.25, true);
    kavel::setNumber(distance, 2.5, true);
    const qix::StatePtr saved = qix::exportObjectToState(*node, 0);
    ASSERT_NE(saved, nullptr);
    auto* loaded = make<kavel::DisplaceNodeModifier>("DisplaceNodeModifier");
    ASSERT_NE(loaded, nullptr);
    qix::ExecutionContext context;
    loaded->loadFromState(context, *saved);
    EXPECT_DOUBLE_EQ(loaded->getApplyMaskModifier().normalsSmoothing.getValue(), 0.25);
    ASSERT_NE(hostedOf(*loaded), nullptr);
    EXPECT_DOUBLE_EQ(hostedOf(*loaded)->distance.getValue(), 2.5);

    // The mask's step is 10^(-4 + 3 h): read back as the slope the step
    // mask reports, times a distance of 100 along the unit normal.
    auto* step = make<kavel::VertexMask>("StepTestVertexMask");
    node->masks.append(step, false);
    kept.pop_back();
    kavel::setNumber(distance, 100.0, true);
    ProbeVertex v;
    for (const auto& [h, expected] : {std::pair{0.0, 1e-4}, std::pair{0.5, std::pow(10.0, -2.5)}, std::pair{1.0, 0.1}})
    {
        SCOPED_TRACE(h);
        kavel::setNumber(smoothing, h, true);
        const auto records = probe({applied(*node)}, {v});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NEAR(records[0].tangent.y / 100.0, expected, expected * 1e-4);
        EXPECT_NEAR(records[0].position.y, 50.0f, 1e-4f) << "the mask's half";
    }
}

TEST_F(Distort, PositionNoiseOffsetsEachAxisByItsOwnNoiseAndMovesTheFrameByItsDifferences)
{
    kavel::PositionNoiseNodeModifier* node = makeDriftingNoise();
    ASSERT_NE(node, nullptr);
    kavel::PositionNoiseVertexModifier* hosted = hostedOf(*node);
    const std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    const auto expectAll = [&](const std::vector<kavel::RenderedVertex>& records, float transport,
                               const glm::vec3& strength, float base, float slope) {
        std::vector<Frame> expected;
        for (const ProbeVertex& v : vertices)
            expected.push_back(positionNoiseOnCpu(
                v, transport, strength, slope == 0.0f && base == 1.0f ? Weight{} : slopeWeight(base, slope, v)));
        distorttest::expectFrames(records, expected);
    };
    {
        SCOPED_TRACE("alone, transport at 0");
        expectAll(probe({hosted}, vertices), 0.0f, glm::vec3(1.0f), 1.0f, 0.0f);
    }
    const auto atStart = probe({hosted}, vertices);
    {
        SCOPED_TRACE("transport at 2 s");
        hosted->transport.position.setValue(2.0, false);
        const auto later = probe({hosted}, vertices);
        expectAll(later, 2.0f, glm::vec3(1.0f), 1.0f, 0.0f);
        ASSERT_EQ(later.size(), atStart.size());
        for (size_t i = 0; i < later.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(later[i].position[k] - atStart[i].position[k], 2.0f * 0.0001f, 1e-5f) << i;
    }
    {
        SCOPED_TRACE("strength (1, 0, 0)");
        hosted->strength.setSize(1.0, 0.0, 0.0);
        const auto alongX = probe({hosted}, vertices);
        expectAll(alongX, 2.0f, glm::vec3(1.0f, 0.0f, 0.0f), 1.0f, 0.0f);
        ASSERT_EQ(alongX.size(), vertices.size());
        for (size_t i = 0; i < alongX.size(); ++i)
        {
            EXPECT_NE(alongX[i].position.x, vertices[i].position.x) << i;
            EXPECT_EQ(alongX[i].position.y, vertices[i].position.y) << i;
            EXPECT_EQ(alongX[i].position.z, vertices[i].position.z) << i;
            EXPECT_EQ(alongX[i].tangent.y, vertices[i].tangent.y) << i;
        }
    }
    {
        SCOPED_TRACE("weighted by a linear mask through the node modifier");
        hosted->strength.setSize(0.5, 1.5, 2.0);
        addSlopeMask(*node, 0.5, 0.4);
        expectAll(probe({applied(*node)}, vertices), 2.0f, glm::vec3(0.5f, 1.5f, 2.0f), 0.5f, 0.4f);
    }
}

TEST_F(Distort, PositionNoiseRebuildsTheNormalAsItComesWithoutTurningItBack)
{
    kavel::PositionNoiseNodeModifier* node = makeDriftingNoise();
    ASSERT_NE(node, nullptr);
    // A mirrored frame: cross(b, t) faces away from the stored normal and
    // stays so.
    ProbeVertex v;
    v.normal = {0.0f, -1.0f, 0.0f};
    const auto records = probe({hostedOf(*node)}, {v});
    distorttest::expectFrames(records, {positionNoiseOnCpu(v, 0.0f, glm::vec3(1.0f), {})});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_GT(records[0].normal.y, 0.9f);
}

TEST_F(Distort, TheRegistryDeclaresItsSeventeenClassesWithTheMembersDocumentsStore)
{
    qix::Library* distort = nodeplugintest::nodeModule("Modifier/Distort");
    ASSERT_NE(distort, nullptr);
    const sdktest::CatalogueRow rows[] = {
        {"DisplaceVertexModifier", "VertexModifier"},
        {"DisplaceNodeModifier", "ShaderVertexNodeModifier(DisplaceVertexModifier)"},
        {"PositionNoiseVertexModifier", "VertexModifier"},
        {"PositionNoiseNodeModifier", "ShaderVertexNodeModifier(PositionNoiseVertexModifier)"},
        {"SpherifyReferentialModifier", "ReferentialModifier"},
        {"SpherifyNodeModifier", "ReferentialNodeModifier(SpherifyReferentialModifier)"},
        {"SetPositionReferentialModifier", "ReferentialModifier"},
        {"SetPositionNodeModifier", "ReferentialNodeModifier(SetPositionReferentialModifier)"},
        {"QuantizeReferentialModifier", "ReferentialModifier"},
        {"QuantizeNodeModifier", "ReferentialNodeModifier(QuantizeReferentialModifier)"},
        {"Transform3dReferentialModifier", "ReferentialModifier"},
        {"Transform3dNodeModifier", "ReferentialNodeModifier(Transform3dReferentialModifier)"},
        {"TransformTrianglesGeometryShader", "GeometryShader"},
        {"TransformTrianglesGeometry", "TrianglesRenderedGeometry"},
        {"TransformTrianglesNodeModifier", "NodeModifier"},
        {"DemultiplyVertexModifier", "VertexModifier"},
        {"DemultiplyNodeModifier", "VertexNodeModifier"},
    };
    sdktest::expectCatalogueRows(*distort, rows);
    const int first = qix::findClass("AnnotatedElement")->getNumVariables();
    sdktest::expectMemberRows(qix::findClass("DisplaceNodeModifier"),
                              std::array{sdktest::MemberRow{"intensity", "Percentage"},
                                         sdktest::MemberRow{"masks", "OwnedVector(VertexMask)"},
                                         sdktest::MemberRow{"normalsSmoothing", "Percentage"},
                                         sdktest::MemberRow{"distance", "Real"}},
                              first);
    sdktest::expectMemberRows(qix::findClass("PositionNoiseNodeModifier"),
                              std::array{sdktest::MemberRow{"intensity", "Percentage"},
                                         sdktest::MemberRow{"masks", "OwnedVector(VertexMask)"},
                                         sdktest::MemberRow{"noise", "ProcessedNoiseFunction"},
                                         sdktest::MemberRow{"transport", "StandalonePlayableCueTransport"},
                                         sdktest::MemberRow{"strength", "Size3d(PositiveReal)"}},
                              first);
    const auto memberRows = [&](const char* name, std::initializer_list<sdktest::MemberRow> own) {
        SCOPED_TRACE(name);
        std::vector<sdktest::MemberRow> all{{"intensity", "Percentage"}, {"masks", "OwnedVector(VertexMask)"}};
        all.insert(all.end(), own.begin(), own.end());
        sdktest::expectMemberRows(qix::findClass(name), all, first);
    };
    memberRows("SpherifyNodeModifier", {{"sphere", "Sphere"}});
    memberRows("SetPositionNodeModifier", {{"position", "Position3d"}});
    memberRows("QuantizeNodeModifier", {{"center", "Position3d"}, {"size", "PositiveReal"}});
    memberRows("Transform3dNodeModifier", {{"normalsSmoothing", "Percentage"},
                                           {"anchor", "Anchor3d"},
                                           {"translation", "Position3d"},
                                           {"rotation", "EulerAngles"},
                                           {"scale", "Size3d(Real)"}});
    memberRows("TransformTrianglesNodeModifier", {{"anchor", "Position3d"},
                                                  {"translation", "Position3d"},
                                                  {"rotation", "EulerAngles"},
                                                  {"scale", "Size3d(Real)"},
                                                  {"flatNormals", "Boolean"},
                                                  {"extrude", "Boolean"}});
    memberRows("DemultiplyNodeModifier", {{"instances", "PositiveInteger"},
                                          {"interval", "Interval(Percentage)"},
                                          {"differentiation", "Percentage"},
                                          {"computeNormals", "Boolean"},
                                          {"noise", "ProcessedNoiseFunction"},
                                          {"transport", "StandalonePlayableCueTransport"},
                                          {"strength", "PositiveMeters"}});
    const sdktest::MemberAttributeRow attributes[] = {
        {"QuantizeNodeModifier", "size", "default", "0.1"},
        {"QuantizeNodeModifier", "center", "oftenAnimated", "True"},
        {"Transform3dNodeModifier", "normalsSmoothing", "default", "0.5"},
        {"Transform3dNodeModifier", "anchor", "advanced", "True"},
        {"Transform3dNodeModifier", "scale", "oftenAnimated", "True"},
        {"TransformTrianglesNodeModifier", "translation", "oftenAnimated", "True"},
        {"DemultiplyNodeModifier", "instances", "default", "10"},
        {"DemultiplyNodeModifier", "strength", "default", "0.1"},
        {"DemultiplyNodeModifier", "transport", "default", "{length = +oo}"},
        {"DisplaceNodeModifier", "normalsSmoothing", "default", "0.5"},
        {"DisplaceNodeModifier", "distance", "default", "1.0"},
        {"DisplaceNodeModifier", "distance", "oftenAnimated", "True"},
        {"PositionNoiseNodeModifier", "transport", "default", "{length = +oo}"},
        {"PositionNoiseNodeModifier", "strength", "default", "{linked = True}"},
    };
    sdktest::expectMemberAttributes(attributes);
    const sdktest::ClassAttributeRow classAttributes[] = {
        {"Transform3dNodeModifier", "friendlyName", "\"3D Transform\""},
        {"TransformTrianglesNodeModifier", "geometryRequirement", "\"triangles\""},
        {"TransformTrianglesGeometryShader", "inputGeometryType", "\"triangles\""},
        {"TransformTrianglesGeometryShader", "outputGeometryType", "\"triangles\""},
        {"TransformTrianglesGeometryShader", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Distort/TransformTrianglesGeometryShader.kglsl\""},
        {"DemultiplyVertexModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Distort/DemultiplyVertexModifier.kglsl\""},
        {"SpherifyReferentialModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Distort/SpherifyReferentialModifier.kglsl\""},
        {"Transform3dReferentialModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Distort/Transform3dReferentialModifier.kglsl\""},
        {"DisplaceVertexModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Distort/DisplaceVertexModifier.kglsl\""},
        {"PositionNoiseVertexModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Distort/PositionNoiseVertexModifier.kglsl\""},
    };
    sdktest::expectClassAttributes(classAttributes);

    // New node modifiers carry the defaults, the noise's transport without end.
    const auto noise = plugintest::makeByName<kavel::PositionNoiseNodeModifier>("PositionNoiseNodeModifier");
    ASSERT_NE(noise.get(), nullptr);
    kavel::PositionNoiseVertexModifier* hosted = hostedOf(*noise);
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->strength.getValues(), glm::dvec3(1.0));
    EXPECT_TRUE(hosted->strength.linked.getValue());
    EXPECT_GE(hosted->transport.length.getValue(), std::numeric_limits<double>::max());
    EXPECT_EQ(hosted->noiseShader.get(), &hosted->noise);
    EXPECT_EQ(noise->getVariable(first + 2), &hosted->noise);
    EXPECT_EQ(hosted->noise.getOwner(), noise.get());
    // Two noise modifiers' shaders point at noises of their own.
    declarationtest::expectEveryClassMatchesItsDeclaration(*distort,
                                                           {"PositionNoiseVertexModifier", "DemultiplyVertexModifier"});
}

TEST_F(Distort, EveryChainOfTheSourcesValidatesAndLinks)
{
    auto* displace = make<kavel::DisplaceNodeModifier>("DisplaceNodeModifier");
    kavel::PositionNoiseNodeModifier* noise = makeDriftingNoise();
    auto* bend = make<kavel::ReferentialNodeModifier>("ReferentialNodeModifier(SquareBendTestBlock)");
    ASSERT_TRUE(displace != nullptr && noise != nullptr && bend != nullptr);
    addSlopeMask(*displace, 0.5, 1.0);
    kavel::VertexModifier* chain[] = {applied(*displace), applied(*noise), applied(*bend)};
    kavel::ColorAttributesFragmentColorShader colour;
    kavel::StraightBlendFragmentShader blend;
    blend.colorShader.set(&colour, false);
    kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
    for (kavel::VertexModifier* m : chain)
    {
        ASSERT_NE(m, nullptr);
        vertexStage.vertexModifiers.add(m, false, true);
    }
    std::vector<std::pair<std::string, std::string>> stages;
    const juce::String vertexText = generateStage(vertexStage, kglsl::VertexStage, false);
    ASSERT_TRUE(vertexText.isNotEmpty());
    stages.emplace_back(vertexText.toStdString(), "vert");
    const juce::String fragmentText = generateStage(blend, kglsl::FragmentStage, false);
    ASSERT_TRUE(fragmentText.isNotEmpty());
    stages.emplace_back(fragmentText.toStdString(), "frag");
    const auto validation = glslangtest::validateGlsl(stages);
    EXPECT_TRUE(validation.passed) << validation.output;
    bool changed = false;
    EXPECT_TRUE(gpu().bindShaderProgram(&vertexStage, nullptr, &blend, nullptr, &globals, changed));
    EXPECT_TRUE(reportedStartingWith("error").empty());
    vertexStage.vertexModifiers.clear(false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
