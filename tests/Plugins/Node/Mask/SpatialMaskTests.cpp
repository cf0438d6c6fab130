// The linear, sphere, cylinder and box masks: their values and derivatives
// read back from the vertex stage on Mesa against the formulas on the CPU
// (the derivatives also against steps of the value), their placements, the
// members they derive, their older documents and the helpers they draw.

#include "KavelSDK/Type/RecordingRenderer.h"
#include "Plugins/Node/Mask/NodeMaskTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <qix/core/View.h>
#include <qix/state/ObjectSpace.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using vertexprobetest::ProbeRun;
using vertexprobetest::ProbeVertex;

constexpr float tolerance = 1e-5f;

// A raw triple on the CPU: the mask's value at a point with its tangent and
// bitangent.
using CpuMask = std::function<glm::vec3(const glm::vec3& p, const glm::vec3& t, const glm::vec3& b)>;

float powDerivativeOnCpu(float e, float u, float du)
{
    if (e == 1.0f)
        return du;
    return u > 0.0f ? e * du * std::pow(u, e - 1.0f) : 0.0f;
}

glm::vec3 linearOnCpu(const glm::vec3& begin, const glm::vec3& end, const glm::vec3& p, const glm::vec3& t,
                      const glm::vec3& b)
{
    const float l = glm::length(end - begin);
    if (l == 0.0f)
        return glm::vec3(0.0f);
    const glm::vec3 dir = (end - begin) / l;
    return {glm::clamp(glm::dot(p - begin, dir) / l, 0.0f, 1.0f), glm::dot(t, dir) / l, glm::dot(b, dir) / l};
}

glm::vec3 sphereOnCpu(const glm::vec3& c, float r, float e, const glm::vec3& p, const glm::vec3& t, const glm::vec3& b)
{
    const glm::vec3 l = p - c;
    const float d = glm::length(l);
    if (d > r)
        return glm::vec3(0.0f);
    if (d == 0.0f)
        return {1.0f, 0.0f, 0.0f};
    const float k = 1.0f - d / r;
    return {std::pow(k, e), powDerivativeOnCpu(e, k, -glm::dot(t, l) / (d * r)),
            powDerivativeOnCpu(e, k, -glm::dot(b, l) / (d * r))};
}

float sdCappedCylinderOnCpu(const glm::vec3& p, const glm::vec3& c)
{
    const glm::vec2 d =
        glm::abs(glm::vec2(glm::length(glm::vec2(p.x, p.z)), p.y)) - glm::vec2(c.x, c.y) + glm::vec2(c.z);
    return std::min(std::max(d.x, d.y), 0.0f) + glm::length(glm::max(d, glm::vec2(0.0f))) - c.z;
}

float sdRoundedRectangleOnCpu(const glm::vec2& p, const glm::vec2& bounds, float r)
{
    const glm::vec2 q = glm::abs(p) - (bounds - glm::vec2(r));
    return (std::min(q.x, q.y) > 0.0f ? glm::length(q) : std::max(q.x, q.y)) - r;
}

float sdRoundedBoxOnCpu(const glm::vec3& p, const glm::vec3& h, float r)
{
    return std::max({sdRoundedRectangleOnCpu({p.x, p.y}, {h.x, h.y}, r),
                     sdRoundedRectangleOnCpu({p.x, p.z}, {h.x, h.z}, r),
                     sdRoundedRectangleOnCpu({p.y, p.z}, {h.y, h.z}, r)});
}

// A signed-distance volume's triple: u = d / z0 inside, steps of 0.01 along
// the local tangent and bitangent; p, t and b already in the volume's frame.
glm::vec3 volumeOnCpu(const std::function<float(const glm::vec3&)>& sd, float z0, float e, const glm::vec3& p,
                      const glm::vec3& t, const glm::vec3& b)
{
    const float d = sd(p);
    if (d > 0.0f || z0 >= 0.0f)
        return glm::vec3(0.0f);
    const float u = d / z0;
    const float ut = (sd(p + 0.01f * t) / z0 - u) / 0.01f;
    const float ub = (sd(p + 0.01f * b) / z0 - u) / 0.01f;
    return {std::pow(u, e), powDerivativeOnCpu(e, u, ut), powDerivativeOnCpu(e, u, ub)};
}

// Writes down the model matrices pushed and the geometry draws, on top of
// what the recording renderer notes.
class HelperDrawTestRecorder : public typetest::RecordingRenderer
{
public:
    void pushModelMatrix(const glm::mat4& m) override
    {
        pushedModels.push_back(m);
        RecordingRenderer::pushModelMatrix(m);
    }
    void drawElements(qix::BufferArray&, int32_t primitiveType, qix::Buffer&, int instanceCount) override
    {
        passCalls.add("drawElements " + juce::String(primitiveType) + " x" + juce::String(instanceCount));
    }

    std::vector<glm::mat4> pushedModels;
};

// Notes for each change of the watched member whether it came inside a
// volatile edit of its space.
class VolatileWriteTestLog : public qix::View
{
public:
    explicit VolatileWriteTestLog(qix::Object& watched) : variable(watched) { observe(&variable, false); }
    ~VolatileWriteTestLog() override { unobserveAll(); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override
    {
        const qix::ObjectSpace* space = variable.getSpace();
        writes.push_back(space != nullptr && space->isInsideVolatileTransaction());
    }
    qix::Object& variable;
    std::vector<bool> writes;
};

class SpatialMasks : public nodemasktest::NodeMaskTest
{
protected:
    static ProbeVertex vertexAt(const glm::vec3& p, const glm::vec3& t = {1.0f, 0.0f, 0.0f},
                                const glm::vec3& b = {0.0f, 0.0f, 1.0f})
    {
        ProbeVertex v;
        v.position = p;
        v.tangent = t;
        v.bitangent = b;
        return v;
    }

    // The raw triples of the mask at the vertices against the CPU's, and the
    // derivatives against steps of the CPU value where the value is not
    // clamped away.
    void expectRawTriples(kavel::VertexMask& mask, const std::vector<ProbeVertex>& vertices, const CpuMask& cpu,
                          const std::vector<std::string>& names, bool stepDerivatives = true)
    {
        ProbeRun raw;
        raw.tripleMode = 2;
        const std::vector<glm::vec3> got = probe(mask, vertices, raw);
        std::vector<glm::vec3> expected;
        for (const ProbeVertex& v : vertices)
            expected.push_back(cpu(v.position, v.tangent, v.bitangent));
        vertexprobetest::expectTriples(got, expected, names, tolerance);
        if (!stepDerivatives || got.size() != vertices.size())
            return;
        constexpr float h = 1e-3f;
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            const ProbeVertex& v = vertices[i];
            const float x = cpu(v.position, v.tangent, v.bitangent).x;
            const float xt = cpu(v.position + h * v.tangent, v.tangent, v.bitangent).x;
            const float xb = cpu(v.position + h * v.bitangent, v.tangent, v.bitangent).x;
            EXPECT_NEAR(got[i].y, (xt - x) / h, 1e-3f * 4.0f) << names[i] << ": a step along the tangent";
            EXPECT_NEAR(got[i].z, (xb - x) / h, 1e-3f * 4.0f) << names[i] << ": a step along the bitangent";
        }
    }

    static kavel::PositionOrientation3dPlacement* placed(qix::OwnedPointer<kavel::Placement3d>& placement)
    {
        return dynamic_cast<kavel::PositionOrientation3dPlacement*>(placement.get());
    }
};

TEST_F(SpatialMasks, TheLinearMaskRampsAlongItsSegment)
{
    auto* mask = make<kavel::LinearVertexMask>("LinearVertexMask");
    EXPECT_EQ(mask->segment.begin.getVector(), glm::vec3(0.0f));
    EXPECT_EQ(mask->segment.end.getVector(), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const std::vector<ProbeVertex> along = {vertexAt({0.0f, 0.25f, 0.0f}, up), vertexAt({0.3f, -1.0f, 0.2f}, up),
                                            vertexAt({0.0f, 3.0f, -4.0f}, up)};
    const glm::vec3 expected[] = {{0.25f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    ProbeRun raw;
    raw.tripleMode = 2;
    vertexprobetest::expectTriples(probe(*mask, along, raw), {expected[0], expected[1], expected[2]},
                                   {"y 0.25", "y -1, clamped, its slope kept", "y 3, clamped, its slope kept"});

    // A slanted segment: the formula, and steps of it inside the ramp.
    mask->segment.begin.setVector({1.0f, -0.5f, 0.25f}, true);
    mask->segment.end.setVector({2.0f, 1.5f, -1.75f}, true);
    const glm::vec3 begin = mask->segment.begin.getVector();
    const glm::vec3 end = mask->segment.end.getVector();
    expectRawTriples(
        *mask,
        {vertexAt({1.2f, 0.1f, 0.0f}, {0.5f, 1.0f, 0.25f}, {-1.0f, 0.0f, 2.0f}),
         vertexAt({1.6f, 0.4f, -0.5f}, {0.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 1.0f})},
        [&](const glm::vec3& p, const glm::vec3& t, const glm::vec3& b) { return linearOnCpu(begin, end, p, t, b); },
        {"first", "second"});

    // No length: nothing, and no NaN.
    mask->segment.end.setVector(begin, true);
    vertexprobetest::expectTriples(probe(*mask, along, raw), {glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)},
                                   {"a", "b", "c"});
    vertexprobetest::expectTriples(probe(*mask, along), {glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)},
                                   {"composited a", "composited b", "composited c"});
}

TEST_F(SpatialMasks, OlderLinearMasksKeptTheirEndsAsTheirOwn)
{
    auto* mask = make<kavel::LinearVertexMask>("LinearVertexMask");
    ASSERT_TRUE(plugintest::loadText(*mask, "{begin = {x = 1.0, y = 2.0}, end = {z = -3.0}, opacity = 0.5}"));
    EXPECT_EQ(mask->segment.begin.getVector(), glm::vec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(mask->segment.end.getVector(), glm::vec3(0.0f, 1.0f, -3.0f)) << "y not stored, kept";
    EXPECT_DOUBLE_EQ(mask->opacity.getValue(), 0.5);
    auto* current = make<kavel::LinearVertexMask>("LinearVertexMask");
    ASSERT_TRUE(plugintest::loadText(*current, "{segment = {begin = {x = 4.0}}}"));
    EXPECT_EQ(current->segment.begin.getVector(), glm::vec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(current->segment.end.getVector(), glm::vec3(0.0f, 1.0f, 0.0f)) << "the default end kept";
}

TEST_F(SpatialMasks, TheSphereMaskFadesFromItsCentreToItsSurface)
{
    auto* mask = make<kavel::SphereVertexMask>("SphereVertexMask");
    EXPECT_DOUBLE_EQ(mask->sphere.radius.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(mask->exponent.getValue(), 1.0);
    mask->sphere.radius.setValue(2.0, true);
    const std::vector<ProbeVertex> vertices = {
        vertexAt({1.0f, 0.0f, 0.0f}),
        vertexAt({0.0f, 0.0f, 0.0f}),
        vertexAt({0.0f, 2.5f, 0.0f}),
        vertexAt({0.3f, -0.6f, 0.8f}, {0.5f, 1.0f, 0.0f}, {0.0f, -1.0f, 2.0f}),
        vertexAt({-1.2f, 0.4f, 0.5f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}),
    };
    const std::vector<std::string> names = {"distance 1", "the centre", "distance 2.5", "inside", "near the surface"};
    ProbeRun raw;
    raw.tripleMode = 2;
    const std::vector<glm::vec3> got = probe(*mask, vertices, raw);
    ASSERT_EQ(got.size(), vertices.size());
    EXPECT_NEAR(got[0].x, 0.5f, tolerance);
    EXPECT_EQ(got[1], glm::vec3(1.0f, 0.0f, 0.0f)) << "the centre, with no slope";
    EXPECT_EQ(got[2], glm::vec3(0.0f));
    for (float e : {1.0f, 2.0f, 3.5f})
    {
        SCOPED_TRACE("exponent " + std::to_string(e));
        mask->exponent.setValue(e, true);
        // The centre has no slope: its steps are left out.
        std::vector<ProbeVertex> stepped = vertices;
        stepped.erase(stepped.begin() + 1);
        std::vector<std::string> steppedNames = names;
        steppedNames.erase(steppedNames.begin() + 1);
        expectRawTriples(
            *mask, stepped,
            [e](const glm::vec3& p, const glm::vec3& t, const glm::vec3& b) {
                return sphereOnCpu(glm::vec3(0.0f), 2.0f, e, p, t, b);
            },
            steppedNames);
    }
    mask->exponent.setValue(2.0, true);
    EXPECT_NEAR(probe(*mask, {vertices[0]}, raw).at(0).x, 0.25f, tolerance) << "squared";

    // Moved and resized.
    mask->sphere.center.setVector({5.0f, 0.0f, 0.0f}, true);
    mask->sphere.radius.setValue(1.0, true);
    mask->exponent.setValue(1.0, true);
    const std::vector<glm::vec3> moved = probe(*mask, {vertexAt({5.5f, 0.0f, 0.0f}), vertexAt({0.5f, 0.0f, 0.0f})});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NEAR(moved[0].x, 0.5f, tolerance);
    EXPECT_EQ(moved[1].x, 0.0f);
}

TEST_F(SpatialMasks, TheCylinderMaskFillsItsPlacedCylinder)
{
    auto* mask = make<kavel::CylinderVertexMask>("CylinderVertexMask");
    EXPECT_DOUBLE_EQ(mask->radius.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(mask->height.getValue(), 2.0);
    EXPECT_DOUBLE_EQ(mask->capsulify.getValue(), 0.0);
    ASSERT_NE(placed(mask->placement), nullptr);
    EXPECT_TRUE(mask->matrix.isIdentity());
    const auto cylinder = [&](const glm::mat4& toLocal, float radius, float height, float capsulify, float e) {
        return [=](const glm::vec3& p, const glm::vec3& t, const glm::vec3& b) {
            const glm::vec3 c(radius, height * 0.5f, capsulify * radius);
            const auto sd = [c](const glm::vec3& q) { return sdCappedCylinderOnCpu(q, c); };
            const glm::vec3 q = glm::vec3(toLocal * glm::vec4(p, 1.0f)) - glm::vec3(0.0f, height * 0.5f, 0.0f);
            return volumeOnCpu(sd, sd(glm::vec3(0.0f, height * 0.25f, 0.0f)), e, q,
                               glm::vec3(toLocal * glm::vec4(t, 0.0f)), glm::vec3(toLocal * glm::vec4(b, 0.0f)));
        };
    };
    ProbeRun raw;
    raw.tripleMode = 2;
    const auto atDefaults = cylinder(glm::mat4(1.0f), 1.0f, 2.0f, 0.0f, 1.0f);
    const std::vector<ProbeVertex> defaults = {vertexAt({0.0f, 1.0f, 0.0f}), vertexAt({0.75f, 1.0f, 0.0f}),
                                               vertexAt({0.0f, 2.5f, 0.0f})};
    const std::vector<glm::vec3> got = probe(*mask, defaults, raw);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0].x, 2.0f, tolerance) << "the axis, raw 2";
    EXPECT_NEAR(got[1].x, 0.5f, tolerance) << "0.75 out";
    EXPECT_EQ(got[2], glm::vec3(0.0f)) << "above";
    expectRawTriples(*mask, defaults, atDefaults, {"the axis", "0.75 out", "above"}, false);
    EXPECT_NEAR(probe(*mask, {defaults[0]}).at(0).x, 1.0f, tolerance) << "the axis, clamped";

    const std::vector<ProbeVertex> inside = {
        vertexAt({0.3f, 0.4f, -0.2f}, {1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}),
        vertexAt({-0.5f, 1.7f, 0.4f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}),
        vertexAt({0.9f, 1.9f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}),
    };
    // Steps of 0.01 are the mask's own: its slopes are checked against the
    // formula, not against finer steps.
    expectRawTriples(*mask, inside, cylinder(glm::mat4(1.0f), 1.0f, 2.0f, 0.0f, 1.0f), {"a", "b", "near the rim"},
                     false);
    mask->exponent.setValue(2.0, true);
    expectRawTriples(*mask, inside, cylinder(glm::mat4(1.0f), 1.0f, 2.0f, 0.0f, 2.0f), {"a", "b", "near the rim"},
                     false);
    mask->exponent.setValue(1.0, true);

    // Rounded into a capsule, the rim's corner leaves the region.
    ASSERT_GT(probe(*mask, {inside[2]}, raw).at(0).x, 0.0f);
    mask->capsulify.setValue(1.0, true);
    EXPECT_EQ(probe(*mask, {inside[2]}, raw).at(0), glm::vec3(0.0f)) << "the rim's corner, rounded off";
    mask->height.setValue(4.0, true);
    expectRawTriples(*mask, inside, cylinder(glm::mat4(1.0f), 1.0f, 4.0f, 1.0f, 1.0f), {"a", "b", "c"}, false);
    mask->capsulify.setValue(0.0, true);
    mask->height.setValue(2.0, true);

    // Moved by (5, 0, 0), and turned: the region goes with the placement.
    kavel::PositionOrientation3dPlacement* placement = placed(mask->placement);
    ASSERT_NE(placement, nullptr);
    placement->position.setVector({5.0f, 0.0f, 0.0f}, true);
    vertexprobetest::expectTriples(
        probe(*mask, {vertexAt({5.75f, 1.0f, 0.0f}), vertexAt({0.75f, 1.0f, 0.0f})}, raw),
        {atDefaults({0.75f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}), glm::vec3(0.0f)},
        {"0.75 out of the moved axis", "where the axis was"});
    placement->orientation.z.setValue(0.6, true);
    const glm::mat4 toLocal = glm::inverse(placement->getMatrix());
    expectRawTriples(*mask, {vertexAt({5.2f, 0.9f, 0.1f}, {1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f})},
                     cylinder(toLocal, 1.0f, 2.0f, 0.0f, 1.0f), {"turned"}, false);

    // No radius: no inside, and no NaN.
    mask->radius.setValue(0.0, true);
    EXPECT_EQ(probe(*mask, {vertexAt({5.0f, 1.0f, 0.0f})}, raw).at(0), glm::vec3(0.0f));
}

TEST_F(SpatialMasks, TheBoxMaskFillsItsPlacedBoxWithRoundedEdges)
{
    auto* mask = make<kavel::BoxVertexMask>("BoxVertexMask");
    EXPECT_EQ(glm::vec3(mask->size.getValues()), glm::vec3(1.0f));
    EXPECT_DOUBLE_EQ(mask->roudnessRadius.getValue(), 0.0);
    const auto box = [](const glm::mat4& toLocal, const glm::vec3& size, float r, float e) {
        return [=](const glm::vec3& p, const glm::vec3& t, const glm::vec3& b) {
            const glm::vec3 h = size * 0.5f;
            const auto sd = [h, r](const glm::vec3& q) { return sdRoundedBoxOnCpu(q, h, r); };
            return volumeOnCpu(sd, sd(glm::vec3(0.0f)), e, glm::vec3(toLocal * glm::vec4(p, 1.0f)),
                               glm::vec3(toLocal * glm::vec4(t, 0.0f)), glm::vec3(toLocal * glm::vec4(b, 0.0f)));
        };
    };
    ProbeRun raw;
    raw.tripleMode = 2;
    const std::vector<ProbeVertex> defaults = {vertexAt({0.0f, 0.0f, 0.0f}), vertexAt({0.25f, 0.0f, 0.0f}),
                                               vertexAt({0.6f, 0.0f, 0.0f})};
    const std::vector<glm::vec3> got = probe(*mask, defaults, raw);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0].x, 1.0f, tolerance) << "the centre";
    EXPECT_NEAR(got[1].x, 0.5f, tolerance) << "(0.25, 0, 0)";
    EXPECT_EQ(got[2], glm::vec3(0.0f)) << "(0.6, 0, 0)";
    const auto atDefaults = box(glm::mat4(1.0f), glm::vec3(1.0f), 0.0f, 1.0f);
    expectRawTriples(*mask, defaults, atDefaults, {"the centre", "(0.25, 0, 0)", "(0.6, 0, 0)"}, false);
    mask->size.setSize(2.0, 4.0, 6.0);
    mask->roudness.setValue(0.5, true);
    EXPECT_DOUBLE_EQ(mask->roudnessRadius.getValue(), 0.5);
    const std::vector<ProbeVertex> inside = {
        vertexAt({0.3f, 0.4f, -0.2f}, {1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}),
        vertexAt({-0.9f, 1.85f, 2.8f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}),
        vertexAt({0.7f, -1.6f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}),
    };
    expectRawTriples(*mask, inside, box(glm::mat4(1.0f), {2.0f, 4.0f, 6.0f}, 0.5f, 1.0f),
                     {"a", "a rounded corner", "c"}, false);
    // A corner point that a sharp box keeps, the rounded one leaves out.
    const ProbeVertex corner = vertexAt({0.95f, 1.95f, 0.0f});
    EXPECT_EQ(probe(*mask, {corner}, raw).at(0), glm::vec3(0.0f));
    mask->roudness.setValue(0.0, true);
    EXPECT_GT(probe(*mask, {corner}, raw).at(0).x, 0.0f);
    mask->exponent.setValue(2.0, true);
    expectRawTriples(*mask, inside, box(glm::mat4(1.0f), {2.0f, 4.0f, 6.0f}, 0.0f, 2.0f), {"a", "b", "c"}, false);
    mask->exponent.setValue(1.0, true);
    mask->size.setSize(1.0, 1.0, 1.0);

    // Moved by (5, 0, 0): the region goes with it.
    kavel::PositionOrientation3dPlacement* placement = placed(mask->placement);
    ASSERT_NE(placement, nullptr);
    placement->position.setVector({5.0f, 0.0f, 0.0f}, true);
    vertexprobetest::expectTriples(
        probe(*mask, {vertexAt({5.25f, 0.0f, 0.0f}), vertexAt({0.0f, 0.0f, 0.0f})}, raw),
        {atDefaults({0.25f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}), glm::vec3(0.0f)},
        {"moved", "where it was"});

    // A flat box has no inside, and gives no NaN.
    mask->size.setSize(1.0, 0.0, 1.0);
    EXPECT_EQ(probe(*mask, {vertexAt({5.0f, 0.0f, 0.0f})}, raw).at(0), glm::vec3(0.0f));
}

TEST_F(SpatialMasks, TheBoxAndCylinderDeriveTheirMatricesAndRounding)
{
    auto* cylinder = make<kavel::CylinderVertexMask>("CylinderVertexMask");
    EXPECT_EQ(cylinder->getHelperGeometry().precision.x.getValue(), 20);
    EXPECT_EQ(cylinder->getHelperGeometry().precision.y.getValue(), 1);
    EXPECT_FALSE(cylinder->getHelperGeometry().precision.uniform.getValue());
    EXPECT_DOUBLE_EQ(cylinder->getHelperGeometry().height.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(cylinder->getHelperGeometry().getTopRadius(), 1.0);
    EXPECT_DOUBLE_EQ(cylinder->getHelperGeometry().getBottomRadius(), 1.0);
    EXPECT_EQ(cylinder->getHelperScale(), glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 1.0f)));
    cylinder->radius.setValue(0.5, true);
    cylinder->height.setValue(3.0, true);
    EXPECT_EQ(cylinder->getHelperScale(), glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 3.0f, 0.5f)));
    auto* cylinderPlacement = placed(cylinder->placement);
    ASSERT_NE(cylinderPlacement, nullptr);
    cylinderPlacement->position.setVector({1.0f, 2.0f, 3.0f}, true);
    EXPECT_EQ(cylinder->matrix.getMatrix(), glm::inverse(cylinderPlacement->getMatrix()));
    cylinder->placement.set(nullptr, true);
    EXPECT_TRUE(cylinder->matrix.isIdentity()) << "no placement";

    auto* box = make<kavel::BoxVertexMask>("BoxVertexMask");
    EXPECT_EQ(box->getHelperGeometry().precision.x.getValue(), 1);
    EXPECT_EQ(box->getHelperGeometry().precision.z.getValue(), 1);
    box->size.setSize(2.0, 4.0, 6.0);
    EXPECT_EQ(box->getHelperScale(), glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 4.0f, 6.0f)));
    auto* boxPlacement = placed(box->placement);
    ASSERT_NE(boxPlacement, nullptr);
    boxPlacement->orientation.y.setValue(0.4, true);
    boxPlacement->position.setVector({5.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(box->matrix.getMatrix(), glm::inverse(boxPlacement->getMatrix()));

    // The rounding radius forms no undo step of its own.
    historytest::HistorySpace space("box mask");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* held = static_cast<kavel::BoxVertexMask*>(qix::findClass("BoxVertexMask")->createObject());
    space.setRootObject(held, true);
    space.enableTransactions(&sink);
    {
        VolatileWriteTestLog log(held->roudnessRadius);
        held->size.setSize(2.0, 4.0, 6.0);
        held->roudness.setValue(0.5, true);
        EXPECT_DOUBLE_EQ(held->roudnessRadius.getValue(), 0.5);
        held->roudness.setValue(1.0, true);
        EXPECT_DOUBLE_EQ(held->roudnessRadius.getValue(), 1.0);
        ASSERT_FALSE(log.writes.empty());
        EXPECT_EQ(std::count(log.writes.begin(), log.writes.end(), false), 0) << "every write a volatile one";
    }
    program->rendering()->removeObjectSpace(&space);

    // Loaded: the derived members follow what was stored.
    auto* loaded = make<kavel::BoxVertexMask>("BoxVertexMask");
    ASSERT_TRUE(plugintest::loadText(*loaded, "{size = {x = 4, y = 2, z = 8}, roudness = 0.5, "
                                              "placement = => 'PositionOrientation3dPlacement {position = {x = 2}}}"));
    EXPECT_DOUBLE_EQ(loaded->roudnessRadius.getValue(), 0.5);
    EXPECT_EQ(loaded->getHelperScale(), glm::scale(glm::mat4(1.0f), glm::vec3(4.0f, 2.0f, 8.0f)));
    EXPECT_EQ(loaded->matrix.getMatrix(), glm::translate(glm::mat4(1.0f), glm::vec3(-2.0f, 0.0f, 0.0f)));
    auto* loadedCylinder = make<kavel::CylinderVertexMask>("CylinderVertexMask");
    ASSERT_TRUE(plugintest::loadText(*loadedCylinder, "{radius = 3, placement = => 'PositionOrientation3dPlacement "
                                                      "{position = {y = -1}}}"));
    EXPECT_EQ(loadedCylinder->getHelperScale(), glm::scale(glm::mat4(1.0f), glm::vec3(3.0f, 2.0f, 3.0f)));
    EXPECT_EQ(loadedCylinder->matrix.getMatrix(), glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
}

TEST_F(SpatialMasks, SelectedVolumesDrawTheirOutlinesInTheirColourLabel)
{
    auto* box = make<kavel::BoxVertexMask>("BoxVertexMask");
    box->size.setSize(2.0, 4.0, 6.0);
    placed(box->placement)->position.setVector({5.0f, 0.0f, 0.0f}, true);
    box->colorLabel.setRGB(1.0, 0.5, 0.0);
    auto* cylinder = make<kavel::CylinderVertexMask>("CylinderVertexMask");
    cylinder->radius.setValue(0.5, true);
    auto* sphere = make<kavel::SphereVertexMask>("SphereVertexMask");
    sphere->sphere.center.setVector({1.0f, 2.0f, 3.0f}, true);
    sphere->sphere.radius.setValue(2.0, true);

    // Unselected: nothing of their own (the placement draws no helper).
    for (kavel::VertexMask* mask : std::initializer_list<kavel::VertexMask*>{box, cylinder, sphere})
    {
        HelperDrawTestRecorder renderer;
        mask->renderBuiltinHelpers(renderer, false);
        EXPECT_TRUE(renderer.calls.isEmpty()) << mask->getClassName();
        EXPECT_TRUE(renderer.passCalls.isEmpty()) << mask->getClassName();
    }

    {
        HelperDrawTestRecorder renderer;
        box->renderBuiltinHelpers(renderer, true);
        EXPECT_EQ(renderer.calls.joinIntoString("|"), "begin 1 0.5 0 1|end");
        ASSERT_EQ(renderer.pushedModels.size(), 1u);
        EXPECT_EQ(renderer.pushedModels[0], glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 0.0f, 0.0f))
                                                * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 4.0f, 6.0f)));
        ASSERT_GE(renderer.passCalls.size(), 4);
        EXPECT_EQ(renderer.passCalls[0], "pushModel (5,0,0)");
        EXPECT_EQ(renderer.passCalls[1], "beginDraw");
        EXPECT_TRUE(renderer.passCalls[2].startsWith("drawElements")) << renderer.passCalls.joinIntoString("|");
        EXPECT_EQ(renderer.passCalls[renderer.passCalls.size() - 2], "endDraw");
        EXPECT_EQ(renderer.passCalls[renderer.passCalls.size() - 1], "popModel");
    }
    {
        HelperDrawTestRecorder renderer;
        cylinder->renderBuiltinHelpers(renderer, true);
        EXPECT_EQ(renderer.calls.joinIntoString("|"), "begin 1 1 1 1|end") << "white without a label colour";
        ASSERT_EQ(renderer.pushedModels.size(), 1u);
        EXPECT_EQ(renderer.pushedModels[0], glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 2.0f, 0.5f)));
        EXPECT_GE(renderer.passCalls.size(), 4);
        cylinder->placement.set(nullptr, true);
        HelperDrawTestRecorder unplaced;
        cylinder->renderBuiltinHelpers(unplaced, true);
        ASSERT_EQ(unplaced.pushedModels.size(), 1u);
        EXPECT_EQ(unplaced.pushedModels[0], cylinder->getHelperScale()) << "the helper scale alone";
    }
    {
        HelperDrawTestRecorder renderer;
        sphere->renderBuiltinHelpers(renderer, true);
        EXPECT_EQ(renderer.calls.joinIntoString("|"), "begin 1 1 1 1|point (0,0,0) 5|end");
        ASSERT_EQ(renderer.pushedModels.size(), 1u);
        EXPECT_EQ(renderer.pushedModels[0], sphere->sphere.getMatrix());
        EXPECT_EQ(renderer.passCalls.joinIntoString("|"),
                  "pushModel (1,2,3)|beginDraw|drawElements 7 x1|endDraw|popModel");
    }
    // Nothing when the colour draw cannot begin.
    for (kavel::VertexMask* mask : std::initializer_list<kavel::VertexMask*>{box, cylinder, sphere})
    {
        HelperDrawTestRecorder renderer;
        renderer.canBegin = false;
        mask->renderBuiltinHelpers(renderer, true);
        EXPECT_EQ(renderer.calls.size(), 1) << mask->getClassName();
        EXPECT_TRUE(renderer.passCalls.isEmpty()) << mask->getClassName();
    }

    // The linear mask's segment draws its own.
    auto* linear = make<kavel::LinearVertexMask>("LinearVertexMask");
    HelperDrawTestRecorder renderer;
    linear->renderBuiltinHelpers(renderer, true);
    EXPECT_EQ(renderer.calls.joinIntoString("|"),
              "begin 1 1 1 1|line (0,0,0) (0,1,0)|point (0,0,0) 3|point (0,1,0) 3|end");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
