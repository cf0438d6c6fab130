// The depth, normal and Fresnel masks: their values read back from the
// vertex stage on Mesa under a camera and a model matrix, against the
// formulas on the CPU, and the Fresnel mask taking on its holder's world
// matrix.

#include "Plugins/Node/Mask/NodeMaskTestSupport.h"

#include <KavelSDK/Renderable/Renderable.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Number.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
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

// A renderable that holds a mask, for the Fresnel mask's holder.
class MaskHoldingTestRenderable : public kavel::Renderable
{
public:
    qix::OwnedPointer<kavel::VertexMask> mask;

    QIX_CLASS(MaskHoldingTestRenderable, Renderable, .members = {{QIX_MEMBER(mask)}})
};

class ViewMaskTestClasses : public qix::Library
{
public:
    ViewMaskTestClasses() { declare<MaskHoldingTestRenderable>(); }
    ~ViewMaskTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "ViewMaskTest"; }
};

class ViewMasks : public nodemasktest::NodeMaskTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        NodeMaskTest::addLibraries(top);
        top.addSubLibrary(new ViewMaskTestClasses());
    }

    // The raw triples under the camera's view and the model matrix.
    std::vector<glm::vec3> probeSeen(kavel::VertexMask& mask, const std::vector<ProbeVertex>& vertices,
                                     const glm::mat4& view, const glm::mat4& model)
    {
        ProbeRun run;
        run.tripleMode = 2;
        run.before = [&](kavel::GraphicsRenderer& renderer) {
            renderer.setCamera(glm::mat4(1.0f), view, nullptr);
            renderer.pushModelMatrix(model);
        };
        run.after = [](kavel::GraphicsRenderer& renderer) { renderer.popModelMatrix(); };
        return probe(mask, vertices, run);
    }

    static ProbeVertex at(const glm::vec3& p, const glm::vec3& n = {0.0f, 1.0f, 0.0f})
    {
        ProbeVertex v;
        v.position = p;
        v.normal = n;
        return v;
    }

    static float valueOf(kavel::Function& function, double x)
    {
        qix::Percentage out;
        EXPECT_TRUE(function.compute(x, out));
        return static_cast<float>(out.getValue());
    }
};

TEST_F(ViewMasks, TheDepthMaskWeighsTheDistanceFromTheCameraPlaneThroughItsFunction)
{
    auto* mask = make<kavel::DepthVertexMask>("DepthVertexMask");
    EXPECT_DOUBLE_EQ(mask->distanceInterval.getBeginValue(), 0.0);
    EXPECT_DOUBLE_EQ(mask->distanceInterval.getEndValue(), 10.0);
    ASSERT_NE(mask->function.get(), nullptr);
    ASSERT_TRUE(plugintest::loadText(
        mask->function, "=> 'ParametricScalarFunction({input=Percentage,output=Percentage}) {shape = => "
                        "'LinearRampFunctionShape void, parameters = {period=1.0, maximum=1.0, wrapMode=\"clamp\"}}"));
    mask->distanceInterval.setBounds(2.0, 12.0);
    const std::vector<ProbeVertex> vertices = {at({0.3f, 0.2f, -7.0f}), at({0.0f, 0.0f, 7.0f}), at({0.0f, 1.0f, -1.0f}),
                                               at({0.0f, 0.0f, -30.0f})};
    const float atZero = valueOf(*mask->function.get(), 0.0);
    vertexprobetest::expectTriples(
        probeSeen(*mask, vertices, glm::mat4(1.0f), glm::mat4(1.0f)),
        {{0.5f, 0.0f, 0.0f},
         {0.5f, 0.0f, 0.0f},
         {atZero, 0.0f, 0.0f},
         {valueOf(*mask->function.get(), 1.0), 0.0f, 0.0f}},
        {"7 before the camera", "7 behind it", "1 away: the function at 0", "beyond the far bound"});
    EXPECT_NEAR(atZero, 0.0f, tolerance);

    // The model-view: a model 4 behind a camera 3 away sees the origin 7 away.
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f));
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, -4.0f));
    vertexprobetest::expectTriples(probeSeen(*mask, {at({0.0f, 0.0f, 0.0f})}, view, model), {{0.5f, 0.0f, 0.0f}},
                                   {"through the model-view"});

    // Equal bounds: a step, 1 from the bound on.
    mask->distanceInterval.setBounds(5.0, 5.0);
    vertexprobetest::expectTriples(
        probeSeen(*mask, {at({0.0f, 0.0f, -4.0f}), at({0.0f, 0.0f, -5.0f}), at({0.0f, 0.0f, 6.0f})}, glm::mat4(1.0f),
                  glm::mat4(1.0f)),
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, {"before the bound", "at it", "beyond it"});

    // The default function: the brightness-contrast-gamma shape.
    auto* shaped = make<kavel::DepthVertexMask>("DepthVertexMask");
    ASSERT_NE(shaped->function.get(), nullptr);
    ASSERT_NE(shaped->function->getContentElement(), nullptr);
    EXPECT_EQ(shaped->function->getContentElement()->getClassName(), "BrightnessContrastGammaFunctionShape");
    std::vector<ProbeVertex> depths;
    std::vector<glm::vec3> expected;
    for (float d : {0.5f, 2.5f, 5.0f, 7.5f, 9.5f})
    {
        depths.push_back(at({0.0f, 0.0f, -d}));
        expected.emplace_back(valueOf(*shaped->function.get(), d / 10.0), 0.0f, 0.0f);
    }
    // The far bound and beyond keep the far value.
    for (float d : {10.0f, 14.0f})
    {
        depths.push_back(at({0.0f, 0.0f, -d}));
        expected.emplace_back(valueOf(*shaped->function.get(), 1.0), 0.0f, 0.0f);
    }
    EXPECT_GT(std::abs(expected.back().x - valueOf(*shaped->function.get(), 0.0)), 0.1f);
    vertexprobetest::expectTriples(probeSeen(*shaped, depths, glm::mat4(1.0f), glm::mat4(1.0f)), expected,
                                   {"0.5", "2.5", "5", "7.5", "9.5", "10", "14"});
}

TEST_F(ViewMasks, TheNormalMaskEasesFromTheDirectionOutToTheSpread)
{
    auto* mask = make<kavel::NormalVertexMask>("NormalVertexMask");
    EXPECT_EQ(mask->referential.getValue(), kavel::ReferentialChoice::vertex);
    EXPECT_NEAR(mask->direction.theta.getValue(), glm::half_pi<double>(), 1e-12);
    EXPECT_NEAR(mask->spread.getEndValue(), glm::pi<double>() / 6.0, 1e-12);
    EXPECT_DOUBLE_EQ(mask->exponent.getValue(), 2.0);
    mask->referential.setValue(kavel::ReferentialChoice::world);
    mask->direction.theta.setValue(0.0, true);
    ASSERT_NEAR(glm::length(mask->direction.toVector() - glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-6f);
    const auto tilted = [](float degrees) {
        const float a = glm::radians(degrees);
        return glm::vec3(std::sin(a), std::cos(a), 0.0f);
    };
    // The model turns (1, 0, 0) up and the tilts along with it.
    const glm::mat4 model = glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::mat4 back = glm::inverse(model);
    const auto local = [&](const glm::vec3& n) { return glm::vec3(back * glm::vec4(n, 0.0f)); };
    const std::vector<ProbeVertex> normals = {at({}, local(tilted(0.0f))), at({}, local(tilted(15.0f))),
                                              at({}, local(tilted(7.5f))), at({}, local(tilted(45.0f))),
                                              at({}, local(tilted(-15.0f)))};
    vertexprobetest::expectTriples(
        probeSeen(*mask, normals, glm::mat4(1.0f), model),
        {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.125f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}},
        {"up", "15 degrees", "7.5 degrees", "45 degrees", "-15 degrees"});

    mask->orientation.setValue(kavel::NormalVertexMaskMode::perpendicular);
    vertexprobetest::expectTriples(
        probeSeen(*mask, {at({}, local(tilted(90.0f))), at({}, local(tilted(45.0f))), at({}, local(tilted(75.0f)))},
                  glm::mat4(1.0f), model),
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}}, {"horizontal", "45 degrees up", "15 up"});

    // The inverse selects the facing vertices.
    mask->orientation.setValue(kavel::NormalVertexMaskMode::parallel);
    mask->inverse.setValue(true, false);
    ProbeRun composited;
    composited.before = [&](kavel::GraphicsRenderer& renderer) { renderer.pushModelMatrix(model); };
    composited.after = [](kavel::GraphicsRenderer& renderer) { renderer.popModelMatrix(); };
    vertexprobetest::expectTriples(probe(*mask, {normals[0], normals[3]}, composited),
                                   {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {"facing", "away"});
    mask->inverse.setValue(false, false);

    // The vertex frame takes the normal as stored (not normalised, the model
    // not applied); the camera frame the model-view.
    mask->referential.setValue(kavel::ReferentialChoice::vertex);
    vertexprobetest::expectTriples(
        probeSeen(*mask, {at({}, {0.0f, 1.0f, 0.0f}), at({}, {0.0f, 0.5f, 0.0f}), at({}, local(tilted(0.0f)))},
                  glm::mat4(1.0f), model),
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"stored up", "half a normal: 60 degrees", "the model ignored"});
    mask->referential.setValue(kavel::ReferentialChoice::camera);
    const glm::mat4 view = glm::inverse(model);
    vertexprobetest::expectTriples(
        probeSeen(*mask, {at({}, {0.0f, 2.0f, 0.0f}), at({}, local(tilted(15.0f)))}, view, model),
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, {"up", "the model undone by the view"});

    // Equal bounds: a step, 1 from the bound on.
    mask->referential.setValue(kavel::ReferentialChoice::world);
    mask->spread.setBounds(glm::radians(20.0), glm::radians(20.0));
    vertexprobetest::expectTriples(
        probeSeen(*mask, {at({}, local(tilted(10.0f))), at({}, local(tilted(30.0f)))}, glm::mat4(1.0f), model),
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, {"within", "beyond"});
}

TEST_F(ViewMasks, TheFresnelMaskGrowsTowardsTheSilhouettes)
{
    auto* mask = make<kavel::FresnelVertexMask>("FresnelVertexMask");
    EXPECT_DOUBLE_EQ(mask->ratio.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(mask->exponent.getValue(), 5.0);
    EXPECT_TRUE(mask->modelMatrix.isIdentity());
    // The camera 5 before the origin; the model matrix of the mask (not the
    // renderer's) moves the vertex.
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -5.0f));
    const glm::mat4 ignored = glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, 0.0f, 0.0f));
    const auto schlick = [](float ratio, float e, const glm::vec3& p, const glm::vec3& n, const glm::mat4& m) {
        const float r0 = std::pow((1.0f - ratio) / (1.0f + ratio), 2.0f);
        const glm::vec3 normal = glm::normalize(glm::vec3(m * glm::vec4(n, 0.0f)));
        const glm::vec3 incident = glm::normalize(glm::vec3(m * glm::vec4(p, 1.0f)));
        const float d = std::abs(glm::dot(incident, normal));
        return glm::vec3(r0 + (1.0f - r0) * std::pow(std::max(1.0f - d, 0.0f), e), 0.0f, 0.0f);
    };
    const std::vector<ProbeVertex> vertices = {
        at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}), at({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}),
        at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), at({1.0f, 0.5f, 0.0f}, {0.3f, 0.2f, 0.9f})};
    const std::vector<std::string> names = {"facing the camera", "across the view ray", "seen from behind",
                                            "at a slant"};
    std::vector<glm::vec3> expected;
    for (const ProbeVertex& v : vertices)
        expected.push_back(schlick(1.0f, 5.0f, v.position, v.normal, view));
    EXPECT_EQ(expected[0], glm::vec3(0.0f));
    EXPECT_EQ(expected[1], glm::vec3(1.0f, 0.0f, 0.0f));
    vertexprobetest::expectTriples(probeSeen(*mask, vertices, view, ignored), expected, names);

    const glm::mat4 model =
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, -0.5f, 1.0f)), 0.7f, glm::vec3(0.0f, 1.0f, 0.0f));
    mask->modelMatrix.setMatrix(model);
    mask->ratio.setValue(0.4, false);
    mask->exponent.setValue(3.0, false);
    expected.clear();
    for (const ProbeVertex& v : vertices)
        expected.push_back(schlick(0.4f, 3.0f, v.position, v.normal, view * model));
    vertexprobetest::expectTriples(probeSeen(*mask, vertices, view, ignored), expected, names);

    mask->ratio.setValue(0.0, false);
    vertexprobetest::expectTriples(probeSeen(*mask, vertices, view, ignored),
                                   std::vector<glm::vec3>(vertices.size(), glm::vec3(1.0f, 0.0f, 0.0f)), names);
}

TEST_F(ViewMasks, TheFresnelMaskTakesOnItsHoldersWorldMatrix)
{
    kavel::DummyGeometry geometry;
    auto* alone = make<kavel::FresnelVertexMask>("FresnelVertexMask");
    EXPECT_TRUE(alone->checkGeometry(geometry));
    EXPECT_TRUE(alone->modelMatrix.isIdentity()) << "identity when new";
    const glm::mat4 last = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    alone->modelMatrix.setMatrix(last);
    EXPECT_TRUE(alone->checkGeometry(geometry));
    EXPECT_EQ(alone->modelMatrix.getMatrix(), last) << "outside any renderable, the last one";

    qix::Ref<MaskHoldingTestRenderable> holder(new MaskHoldingTestRenderable());
    const glm::mat4 world = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, 0.0f, -2.0f)), glm::vec3(2.0f));
    holder->worldMatrix.setMatrix(world);
    auto* held = new kavel::FresnelVertexMask();
    holder->mask.set(held, false);
    EXPECT_TRUE(held->checkGeometry(geometry));
    EXPECT_EQ(held->modelMatrix.getMatrix(), world);
    holder->worldMatrix.setMatrix(glm::mat4(1.0f));
    EXPECT_TRUE(held->checkGeometry(geometry));
    EXPECT_TRUE(held->modelMatrix.isIdentity()) << "followed at every check";

    // Deeper down, inside a group of masks held by the renderable.
    auto* group = new kavel::GroupVertexMask();
    auto* nested = new kavel::FresnelVertexMask();
    group->masks.append(nested, false);
    holder->mask.set(group, false);
    holder->worldMatrix.setMatrix(world);
    EXPECT_TRUE(group->checkGeometry(geometry));
    EXPECT_EQ(nested->modelMatrix.getMatrix(), world);
    holder->mask.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
