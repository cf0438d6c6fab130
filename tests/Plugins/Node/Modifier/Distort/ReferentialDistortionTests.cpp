// The spherify, set-position, quantize and 3D-transform modifiers on Mesa:
// vertices of varied frames through the vertex probe, weighted by test masks
// through their node modifiers, against the same arithmetic on the CPU; the
// members the node modifiers show.

#include "Plugins/Node/Modifier/Distort/DistortReferenceMath.h"
#include "Plugins/Node/Modifier/Distort/DistortTestSupport.h"

#include <Plugins/Node/Modifier/Distort/ReferentialDistortions.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using distorttest::Frame;
using distorttest::Moved;
using distorttest::SlopeTestVertexMask;
using vertexprobetest::ProbeVertex;

// The weight a slope mask gives a vertex: its clamped value and its slopes
// along the tangent and the bitangent.
struct Weight
{
    float intensity;
    glm::vec2 slopes;
};

Weight slopeWeight(float base, float slope, const ProbeVertex& v)
{
    return {glm::clamp(base + slope * v.position.x, 0.0f, 1.0f), {slope * v.tangent.x, slope * v.bitangent.x}};
}

class ReferentialDistortion : public distorttest::DistortOnMesa
{
protected:
    template <class Block>
    Block* blockOf(kavel::ReferentialNodeModifier& node)
    {
        return dynamic_cast<Block*>(node.getShader());
    }

    SlopeTestVertexMask* addSlopeMask(kavel::NodeModifier& node, double base, double slope)
    {
        auto* mask = make<SlopeTestVertexMask>("SlopeTestVertexMask");
        mask->base.setValue(base, false);
        mask->slope.setValue(slope, false);
        node.masks.append(mask, false);
        kept.pop_back(); // the node owns it now
        return mask;
    }

    // The vertices through the node modifier, against the block on the CPU
    // at the slope mask's weights.
    void expectThroughNode(kavel::ReferentialNodeModifier& node, const distorttest::ComputeModifier& onCpu,
                           const std::vector<ProbeVertex>& vertices, float base, float slope)
    {
        std::vector<Frame> expected;
        for (const ProbeVertex& v : vertices)
        {
            const Weight w = slopeWeight(base, slope, v);
            expected.push_back(distorttest::referentialOnCpu(v, onCpu, w.intensity, w.slopes));
        }
        distorttest::expectFrames(probe({applied(node)}, vertices), expected);
    }
};

glm::vec3 spherifyOnCpu(const glm::vec3& p, const glm::vec3& c, float r)
{
    const glm::vec3 d = p - c;
    const float l = glm::length(d);
    return l == 0.0f ? p : c + d * (r / l);
}

TEST_F(ReferentialDistortion, SpherifyPullsEveryVertexButTheCentreOntoTheSphereByTheIntensity)
{
    auto* node = make<kavel::ReferentialNodeModifier>("SpherifyNodeModifier");
    ASSERT_NE(node, nullptr);
    auto* block = blockOf<kavel::SpherifyReferentialModifier>(*node);
    ASSERT_NE(block, nullptr);
    EXPECT_DOUBLE_EQ(block->sphere.radius.getValue(), 1.0);
    const glm::vec3 centre(0.1f, 0.2f, -0.1f);
    const float radius = 0.75f;
    block->sphere.center.setValues(centre.x, centre.y, centre.z);
    block->sphere.radius.setValue(radius, true);
    std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    vertices[0].position = centre;
    SlopeTestVertexMask* mask = addSlopeMask(*node, 1.0, 0.0);
    const auto onCpu = distorttest::blendedOnCpu([&](const glm::vec3& p) { return spherifyOnCpu(p, centre, radius); });
    for (const double intensity : {1.0, 0.5})
    {
        SCOPED_TRACE(intensity);
        mask->base.setValue(intensity, true);
        expectThroughNode(*node, onCpu, vertices, static_cast<float>(intensity), 0.0f);
        const auto records = probe({applied(*node)}, vertices);
        ASSERT_EQ(records.size(), vertices.size());
        EXPECT_NEAR(glm::distance(records[0].position, centre), 0.0f, 1e-6f) << "the centre stays";
        for (size_t i = 1; i < records.size(); ++i)
        {
            const float from = glm::distance(vertices[i].position, centre);
            EXPECT_NEAR(glm::distance(records[i].position, centre), intensity == 1.0 ? radius : 0.5f * (from + radius),
                        1e-5f)
                << "vertex " << i;
        }
    }
}

TEST_F(ReferentialDistortion, SetPositionMovesTowardsThePositionAndHandsTheFrameOnAsItCame)
{
    auto* node = make<kavel::ReferentialNodeModifier>("SetPositionNodeModifier");
    ASSERT_NE(node, nullptr);
    auto* block = blockOf<kavel::SetPositionReferentialModifier>(*node);
    ASSERT_NE(block, nullptr);
    const glm::vec3 target(0.4f, -0.3f, 0.8f);
    block->position.setValues(target.x, target.y, target.z);
    const std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    const distorttest::ComputeModifier onCpu = [&](float i, const glm::vec2&, const Moved& in) {
        return Moved{glm::mix(in.position, target, i), in.tangent, in.bitangent};
    };
    for (const auto& [base, slope] : {std::pair{0.5f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{0.5f, 0.5f}})
    {
        SCOPED_TRACE(std::to_string(base) + " + " + std::to_string(slope) + " x");
        node->masks.clear(false);
        addSlopeMask(*node, base, slope);
        expectThroughNode(*node, onCpu, vertices, base, slope);
    }
    // Tangent and bitangent come back as they were, lengths included.
    const auto records = probe({applied(*node)}, vertices);
    ASSERT_EQ(records.size(), vertices.size());
    for (size_t i = 0; i < records.size(); ++i)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(records[i].tangent[c], vertices[i].tangent[c]) << i;
            EXPECT_EQ(records[i].bitangent[c], vertices[i].bitangent[c]) << i;
        }
}

glm::vec3 quantizeDirectionOnCpu(const glm::vec3& v)
{
    const glm::vec3 a = glm::abs(v);
    int axis = 2;
    if (a.x > a.y)
        axis = a.x > a.z ? 0 : 2;
    else
        axis = a.y > a.z ? 1 : 2;
    glm::vec3 r(0.0f);
    r[axis] = v[axis] < 0.0f ? -1.0f : 1.0f;
    return r;
}

TEST_F(ReferentialDistortion, QuantizeTruncatesPositionsTowardTheCentreAndSnapsTheFrameToAnAxis)
{
    auto* node = make<kavel::ReferentialNodeModifier>("QuantizeNodeModifier");
    ASSERT_NE(node, nullptr);
    auto* block = blockOf<kavel::QuantizeReferentialModifier>(*node);
    ASSERT_NE(block, nullptr);
    EXPECT_DOUBLE_EQ(block->size.getValue(), 0.1);
    // The cases of the grid and of the axes, with ties between components.
    std::vector<ProbeVertex> vertices(4);
    vertices[0].position = {0.7f, -0.7f, 1.2f};
    vertices[0].tangent = {-0.2f, 0.9f, 0.9f};
    vertices[0].bitangent = {-0.9f, 0.2f, 0.1f};
    vertices[1].position = {-1.6f, 2.5f, -0.2f};
    vertices[1].tangent = {0.5f, -0.5f, 0.2f};
    vertices[1].bitangent = {0.3f, 0.3f, -0.3f};
    vertices[2].position = {0.3f, 0.0f, -2.9f};
    vertices[2].tangent = {-0.4f, 0.1f, 0.4f};
    vertices[2].bitangent = {0.6f, 0.0f, 0.2f};
    vertices[3].position = {0.05f, 0.95f, -0.45f};
    vertices[3].tangent = {0.0f, -2.0f, 1.0f};
    vertices[3].bitangent = {0.0f, 0.0f, 0.0f};
    for (ProbeVertex& v : vertices)
        v.normal = glm::vec3(0.0f, 1.0f, 0.0f);
    struct Case
    {
        const char* what;
        float size;
        glm::vec3 centre;
    } cases[] = {{"size 0 changes nothing", 0.0f, glm::vec3(0.3f)},
                 {"unit cells about the origin", 1.0f, glm::vec3(0.0f)},
                 {"cells of 0.5 about a centre", 0.5f, glm::vec3(0.25f, -0.1f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        block->size.setValue(c.size, true);
        block->center.setValues(c.centre.x, c.centre.y, c.centre.z);
        const distorttest::ComputeModifier onCpu = [&](float i, const glm::vec2&, const Moved& in) {
            if (c.size == 0.0f)
                return Moved{in.position, glm::normalize(in.tangent),
                             glm::length(in.bitangent) == 0.0f ? in.bitangent : glm::normalize(in.bitangent)};
            const glm::vec3 p = c.centre + glm::trunc((in.position - c.centre) / c.size) * c.size;
            return Moved{glm::mix(in.position, p, i),
                         glm::normalize(glm::mix(in.tangent, quantizeDirectionOnCpu(in.tangent), i)),
                         glm::normalize(glm::mix(in.bitangent, quantizeDirectionOnCpu(in.bitangent), i))};
        };
        const auto records = probe({applied(*node)}, vertices);
        ASSERT_EQ(records.size(), vertices.size());
        for (size_t k = 0; k < vertices.size(); ++k)
        {
            SCOPED_TRACE(k);
            if (c.size == 0.0f && glm::length(vertices[k].bitangent) == 0.0f)
                continue; // a zero bitangent normalises to nothing in particular
            const Frame expected = distorttest::referentialOnCpu(vertices[k], onCpu, 1.0f);
            distorttest::expectFrames({records[k]}, {expected});
        }
        if (c.size == 1.0f)
        {
            // 0.7 and -0.7 fall in the doubled cell about the centre, 1.2 in
            // the next one; the directions' ties go to the later axis.
            const auto expectAt = [](const glm::vec3& got, const glm::vec3& expected, const char* what) {
                EXPECT_LT(glm::distance(got, expected), 1e-6f) << what;
            };
            expectAt(records[0].position, {0.0f, 0.0f, 1.0f}, "0.7, -0.7, 1.2");
            expectAt(records[0].tangent, {0.0f, 0.0f, 1.0f}, "-0.2, 0.9, 0.9");
            expectAt(records[0].bitangent, {-1.0f, 0.0f, 0.0f}, "-0.9, 0.2, 0.1");
            expectAt(records[1].tangent, {0.0f, -1.0f, 0.0f}, "x and y tie: y");
            expectAt(records[1].bitangent, {0.0f, 0.0f, -1.0f}, "all three tie: z");
            expectAt(records[2].tangent, {0.0f, 0.0f, 1.0f}, "x and z tie: z");
            expectAt(records[3].bitangent, {0.0f, 0.0f, 1.0f}, "zero: +z");
        }
    }
}

TEST_F(ReferentialDistortion, TheTransformMovesAboutTheAnchorAndBendsItsFrameWithTheMask)
{
    auto* node = make<kavel::Transform3dNodeModifier>("Transform3dNodeModifier");
    ASSERT_NE(node, nullptr);
    auto* block = blockOf<kavel::Transform3dReferentialModifier>(*node);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->scale.getValues(), glm::dvec3(1.0));
    const std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    SlopeTestVertexMask* mask = addSlopeMask(*node, 1.0, 0.0);
    struct Case
    {
        const char* what;
        glm::vec3 anchor, translation, rotation, scale;
        float base, slope;
    } cases[] = {
        {"intensity 0", glm::vec3(0.2f), glm::vec3(1.0f, 2.0f, 0.0f), glm::vec3(0.3f), glm::vec3(2.0f), 0.0f, 0.0f},
        {"translation along x", glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f), 1.0f,
         0.0f},
        {"scale 2 about an anchor", glm::vec3(0.1f, -0.2f, 0.3f), glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(2.0f),
         1.0f, 0.0f},
        {"a quarter turn about y", glm::vec3(0.5f, 0.0f, 0.0f), glm::vec3(0.0f),
         glm::vec3(0.0f, glm::half_pi<float>(), 0.0f), glm::vec3(1.0f), 1.0f, 0.0f},
        {"all three under a linear mask", glm::vec3(0.1f, 0.0f, -0.2f), glm::vec3(0.3f, -0.2f, 0.5f),
         glm::vec3(0.4f, -0.7f, 0.2f), glm::vec3(1.5f, 0.5f, 2.0f), 0.5f, 0.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        block->anchor.setValues(c.anchor.x, c.anchor.y, c.anchor.z);
        block->translation.setValues(c.translation.x, c.translation.y, c.translation.z);
        block->rotation.setAngles(c.rotation);
        block->scale.setSize(c.scale);
        mask->base.setValue(c.base, true);
        mask->slope.setValue(c.slope, true);
        const distorttest::ComputeModifier onCpu = [&](float i, const glm::vec2& slopes, const Moved& in) {
            using distorttest::step;
            const auto m = [&](float k) {
                return distorttest::translationRotationScaleOnCpu(c.translation, c.rotation, c.scale, k);
            };
            const glm::vec3 l = in.position - c.anchor;
            const glm::vec3 p = distorttest::homogeneousOnCpu(m(i), l);
            const glm::vec3 pt = distorttest::homogeneousOnCpu(m(i + slopes.x * step), l + step * in.tangent);
            const glm::vec3 pb = distorttest::homogeneousOnCpu(m(i + slopes.y * step), l + step * in.bitangent);
            return Moved{p + c.anchor, (pt - p) / step, (pb - p) / step};
        };
        expectThroughNode(*node, onCpu, vertices, c.base, c.slope);
        const auto records = probe({applied(*node)}, vertices);
        ASSERT_EQ(records.size(), vertices.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            const glm::vec3 p = vertices[i].position;
            const glm::vec3 got = records[i].position;
            if (c.base == 0.0f)
                EXPECT_LT(glm::distance(got, p), 1e-6f) << i;
            else if (c.scale == glm::vec3(2.0f))
                EXPECT_NEAR(glm::distance(got, c.anchor), 2.0f * glm::distance(p, c.anchor), 1e-5f) << i;
            else if (c.translation == glm::vec3(1.0f, 0.0f, 0.0f))
                EXPECT_NEAR(glm::distance(got, p + glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-6f) << i;
            else if (c.rotation.y != 0.0f && c.rotation.x == 0.0f)
            {
                // About the vertical through the anchor: height and radius kept.
                EXPECT_NEAR(got.y, p.y, 1e-6f) << i;
                const glm::vec2 before(p.x - c.anchor.x, p.z - c.anchor.z);
                const glm::vec2 after(got.x - c.anchor.x, got.z - c.anchor.z);
                EXPECT_NEAR(glm::length(after), glm::length(before), 1e-5f) << i;
                EXPECT_NEAR(glm::dot(after, before), 0.0f, 1e-5f) << i;
            }
        }
    }
}

TEST_F(ReferentialDistortion, TheNodeModifiersShowTheSmoothingThenTheBlocksMembers)
{
    const int base = qix::findClass("ReferentialNodeModifier(Transform3dReferentialModifier)")->getNumVariables();
    const qix::Ref<kavel::Transform3dNodeModifier> made(new kavel::Transform3dNodeModifier());
    kavel::Transform3dNodeModifier* node = made.get();
    qix::Object* smoothing = node->getVariable(base);
    EXPECT_EQ(smoothing, &node->getApplyMaskModifier().normalsSmoothing);
    EXPECT_EQ(node->getShaderIfMade(), nullptr) << "the smoothing is no member of the block";
    ASSERT_NE(smoothing, nullptr);
    EXPECT_EQ(smoothing->getOwner(), node);
    EXPECT_DOUBLE_EQ(kavel::getNumber(smoothing), 0.5);
    qix::Object* anchor = node->getVariable(base + 1);
    auto* block = dynamic_cast<kavel::Transform3dReferentialModifier*>(node->getShaderIfMade());
    ASSERT_NE(block, nullptr) << "made by the access";
    EXPECT_EQ(anchor, &block->anchor);
    EXPECT_EQ(anchor->getOwner(), node);
    EXPECT_EQ(node->getVariable(base + 4), &block->scale);
    EXPECT_EQ(node->getVariable(base + 5), nullptr);

    // The other three: the block's members from the base count on.
    struct Row
    {
        const char* node;
        const char* block;
        const char* first;
    } rows[] = {{"SpherifyNodeModifier", "SpherifyReferentialModifier", "sphere"},
                {"SetPositionNodeModifier", "SetPositionReferentialModifier", "position"},
                {"QuantizeNodeModifier", "QuantizeReferentialModifier", "center"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.node);
        auto* other = make<kavel::ReferentialNodeModifier>(row.node);
        ASSERT_NE(other, nullptr);
        const int otherBase =
            qix::findClass(juce::String("ReferentialNodeModifier(") + row.block + ")")->getNumVariables();
        qix::Object* member = other->getVariable(otherBase);
        ASSERT_NE(other->getShader(), nullptr);
        EXPECT_EQ(member, other->getShader()->getVariable(0));
        EXPECT_EQ(other->getClass()->getVariableDeclaration(otherBase)->name, row.first);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
