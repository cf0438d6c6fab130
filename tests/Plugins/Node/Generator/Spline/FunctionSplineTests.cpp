// The function spline on the CPU: the default keyframe path sampled open and
// closed, a rebuild when a key of its own function moves, a loop of one
// sample built as two, and no vertex without a function.

#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Generator/Spline/FunctionSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/SplineNodeGenerators.h>

#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Type/Position3d.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using P = graphics::PrimitiveType;
using FunctionSpline = nodeplugintest::NodePluginTest;

std::vector<uint32_t> functionRun(uint32_t count)
{
    std::vector<uint32_t> list(count);
    std::iota(list.begin(), list.end(), 0u);
    return list;
}

qix::Ref<kavel::FunctionSplineGeometry> makeFunctionSpline()
{
    return plugintest::makeByName<kavel::FunctionSplineGeometry>("FunctionSplineGeometry");
}

// The samples of the curve: those of its points primitive.
uint32_t functionSamples(kavel::FunctionSplineGeometry& g)
{
    g.ensureUpToDate();
    const auto dots = meshtest::indices(g, "Function Dots", P::points);
    return dots.size() == 1 && dots[0] == 99999 ? 0 : static_cast<uint32_t>(dots.size());
}
} // namespace

TEST_F(FunctionSpline, TheDefaultPathRunsUpTheZAxisInAHundredSteps)
{
    const qix::Ref<kavel::FunctionSplineGeometry> spline = makeFunctionSpline();
    ASSERT_TRUE(spline);
    auto* keys = qix::Object::castTo<kavel::KeyframeFunction>(spline->function.get());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->getClass(), qix::findClass("KeyframeFunction({input=Percentage,output=Position3d})"));
    EXPECT_EQ(keys->getNumKeyframes(), 2u);
    EXPECT_FALSE(spline->closed.getValue());
    ASSERT_EQ(functionSamples(*spline), 101u);
    EXPECT_EQ(spline->getNumVertices(), 103u) << "and the two ends of the open polyline";
    for (uint32_t i = 0; i <= 100; ++i)
    {
        const float u = static_cast<float>(i) * static_cast<float>(0.01);
        const glm::vec3 p = (*spline->getPositions())[i];
        EXPECT_NEAR(p.x, 0.0f, 1e-7f) << i;
        EXPECT_NEAR(p.y, 0.0f, 1e-7f) << i;
        EXPECT_NEAR(p.z, u, 1e-6f) << i;
        EXPECT_EQ((*spline->getTexCoords())[i], glm::vec2(u)) << i;
        // Up z, whose frame is the identity.
        EXPECT_NEAR(glm::length((*spline->getTangents())[i] - glm::vec3(0, 0, 1)), 0.0f, 1e-6f) << i;
        EXPECT_NEAR(glm::length((*spline->getNormals())[i] - glm::vec3(0, 1, 0)), 0.0f, 1e-6f) << i;
        EXPECT_NEAR(glm::length((*spline->getBitangents())[i] - glm::vec3(1, 0, 0)), 0.0f, 1e-6f) << i;
    }
    // The last sample is taken at the input after the one before it.
    EXPECT_NEAR((*spline->getPositions())[100].z, 1.0f, 1e-7f);
    const std::vector<std::pair<juce::String, int32_t>> order = {
        {"Function", P::lineStripAdjacency}, {"Function", P::lineStrip}, {"Function Dots", P::points}};
    EXPECT_EQ(meshtest::primitiveList(*spline), order);
    EXPECT_EQ(meshtest::indices(*spline, "Function", P::lineStrip), functionRun(101));
}

TEST_F(FunctionSpline, AClosedPathLeavesOutOneSampleAndLoops)
{
    const qix::Ref<kavel::FunctionSplineGeometry> spline = makeFunctionSpline();
    spline->closed.setValue(true, true);
    ASSERT_EQ(functionSamples(*spline), 100u);
    EXPECT_EQ(spline->getNumVertices(), 100u) << "a loop adds no ends";
    const auto step = static_cast<float>(1.0 / 99.0);
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ((*spline->getTexCoords())[i], glm::vec2(static_cast<float>(i) * step)) << i;
    EXPECT_NEAR((*spline->getPositions())[99].z, 1.0f, 1e-6f);
    const auto strip = meshtest::indices(*spline, "Function", P::lineStrip);
    EXPECT_EQ(strip, functionRun(100));
    const auto adjacency = meshtest::indices(*spline, "Function", P::lineStripAdjacency);
    ASSERT_EQ(adjacency.size(), 102u);
    EXPECT_EQ(adjacency.front(), 98u) << "closed: before the first, the second to last";
    EXPECT_EQ(adjacency.back(), 1u);
    EXPECT_EQ(meshtest::indices(*spline, "Function Dots", P::points), functionRun(100));
}

TEST_F(FunctionSpline, AClosedPathOfOneSampleIsBuiltWithTwo)
{
    const qix::Ref<kavel::FunctionSplineGeometry> spline = makeFunctionSpline();
    spline->closed.setValue(true, true);
    spline->precision.setValue(1, true);
    ASSERT_EQ(functionSamples(*spline), 2u);
    for (uint32_t i = 0; i < 2; ++i)
        for (const glm::vec3& v : {(*spline->getPositions())[i], (*spline->getTangents())[i],
                                   (*spline->getNormals())[i], (*spline->getBitangents())[i]})
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
    EXPECT_EQ((*spline->getPositions())[0], glm::vec3(0.0f));
    EXPECT_EQ((*spline->getPositions())[1], glm::vec3(0.0f, 0.0f, 1.0f));
    // Open, one segment is two samples too.
    spline->closed.setValue(false, true);
    EXPECT_EQ(functionSamples(*spline), 2u);
}

TEST_F(FunctionSpline, MovingAKeyOfItsFunctionRebuildsTheCurveThroughTheGenerator)
{
    const qix::Ref<kavel::FunctionSplineNodeGenerator> generator =
        plugintest::makeByName<kavel::FunctionSplineNodeGenerator>("FunctionSplineNodeGenerator");
    ASSERT_TRUE(generator);
    auto* spline = qix::Object::castTo<kavel::FunctionSplineGeometry>(generator->getGeometryObject(true));
    ASSERT_NE(spline, nullptr);
    ASSERT_EQ(functionSamples(*spline), 101u);
    EXPECT_NEAR(glm::length((*spline->getPositions())[100] - glm::vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-6f);
    auto* keys = qix::Object::castTo<kavel::KeyframeFunction>(spline->function.get());
    ASSERT_NE(keys, nullptr);
    kavel::Keyframe* last = keys->getKeyframe(keys->findKeyAt(1.0));
    ASSERT_NE(last, nullptr);
    auto* value = qix::Object::castTo<kavel::Position3d>(last->getKeyValue());
    ASSERT_NE(value, nullptr);
    value->setVector({2.0f, 0.0f, 1.0f}, true);
    functionSamples(*spline);
    EXPECT_NEAR(glm::length((*spline->getPositions())[100] - glm::vec3(2.0f, 0.0f, 1.0f)), 0.0f, 1e-6f)
        << "rebuilt from the moved key";
    const glm::vec3 t = (*spline->getTangents())[50];
    EXPECT_NEAR(glm::length(t - glm::normalize(glm::vec3(2, 0, 1))), 0.0f, 1e-5f);
}

TEST_F(FunctionSpline, WithoutAFunctionThereIsNoVertexAndTwoEmptyPrimitives)
{
    const qix::Ref<kavel::FunctionSplineGeometry> spline = makeFunctionSpline();
    spline->function.set(nullptr, true);
    EXPECT_EQ(functionSamples(*spline), 0u);
    EXPECT_EQ(spline->getNumVertices(), 0u);
    EXPECT_EQ(meshtest::indices(*spline, "Function", P::lineStrip), std::vector<uint32_t>{});
    EXPECT_EQ(meshtest::indices(*spline, "Function Dots", P::points), std::vector<uint32_t>{});
    EXPECT_EQ(meshtest::primitiveList(*spline).size(), 3u);
    EXPECT_EQ(spline->getPathLength(), 0.0);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
