// A node drawn for real: a plane generator's geometry through a user
// drawing it in white, inside a composition under its default camera,
// compared with the plane's corners projected on the CPU.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Draws its node's triangles, both faces, in opaque white.
class WhiteTestUser : public kavel::NodeUser
{
public:
    void render(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& interpreter, kavel::Geometry& geometry,
                double /*opacity*/) override
    {
        kavel::GraphicsStandardResources* resources = renderer.getStandardResources();
        if (resources == nullptr)
            return;
        if (kavel::FragmentColorShader* white = resources->getUniformColorShader(glm::vec4(1.0f)))
            interpreter.drawGeometry(renderer, geometry, graphics::GeometryType::triangles, *white, nullptr,
                                     kavel::SurfaceSide::both);
    }
    bool requiresPrimitiveType(int32_t kind) const override { return kind == graphics::GeometryType::triangles; }

    QIX_CLASS(WhiteTestUser, NodeUser)
};

class NodeDrawingTestLibrary : public qix::Library
{
public:
    NodeDrawingTestLibrary() { declare<WhiteTestUser>(); }
    juce::String getName() const override { return "NodeDrawingTest"; }
};

class NodeDrawing : public elementtest::ElementTest
{
protected:
    static constexpr int side = 128;

    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new NodeDrawingTestLibrary()); }

    void TearDown() override
    {
        task->space.clearRootElement();
        compo = nullptr;
        ElementTest::TearDown();
    }

    // A composition of side x side over a transparent background holding
    // one node: a plane of 2 x 2 m drawn by a white user.
    kavel::Node* makeCompoWithPlane()
    {
        compo = new kavel::Compo();
        compo->processor.resolution.setResolution(side, side);
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
        auto* node = new kavel::Node();
        auto* plane = new kavel::PlaneNodeGenerator();
        plane->size.setSize(2.0, 2.0, false);
        node->setGenerator(plane);
        node->users.append(new WhiteTestUser(), false);
        compo->renderables.append(node, false);
        EXPECT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
        return node;
    }

    // The composition's picture of the next frame, rows from the bottom.
    std::vector<glm::vec4> readCompo()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
        auto& gpu = *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
        gpu.resetRenderState();
        kavel::Texture* texture = compo->updateTexture();
        if (texture == nullptr)
            return {};
        return offscreentest::drawFrame(
            gpu, side, side, glm::vec4(0.0f),
            [texture](kavel::GraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); },
            graphics::PixelType::clamped8Bits);
    }

    // The plane's corners through the composition's camera, in pixels from
    // the bottom left, in turning order. The camera's projection answers
    // target coordinates: the unit square, y downward.
    std::array<glm::vec2, 4> projectedCorners()
    {
        glm::mat4 projection(1.0f);
        glm::mat4 view(1.0f);
        compo->computeCameraMatrices(projection, view);
        const glm::vec4 corners[] = {
            {-1.0f, 0.0f, -1.0f, 1.0f}, {1.0f, 0.0f, -1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, 1.0f, 1.0f}};
        std::array<glm::vec2, 4> projected{};
        for (size_t i = 0; i < 4; ++i)
        {
            const glm::vec4 image = projection * view * corners[i];
            const glm::vec2 target = glm::vec2(image) / image.w;
            projected[i] = glm::vec2(target.x, 1.0f - target.y) * static_cast<float>(side);
        }
        return projected;
    }

    // How far the point lies inside the convex quadrilateral, in pixels
    // (negative outside), whichever way its corners turn.
    static float insideBy(const std::array<glm::vec2, 4>& quad, const glm::vec2& p)
    {
        float turn = 0.0f;
        for (size_t i = 0; i < 4; ++i)
        {
            const glm::vec2 a = quad[i];
            const glm::vec2 b = quad[(i + 1) % 4];
            turn += (b.x - a.x) * (b.y + a.y);
        }
        const float orientation = turn < 0.0f ? 1.0f : -1.0f;
        float nearest = 1e9f;
        for (size_t i = 0; i < 4; ++i)
        {
            const glm::vec2 a = quad[i];
            const glm::vec2 edge = quad[(i + 1) % 4] - a;
            const float length = glm::length(edge);
            const float cross = edge.x * (p.y - a.y) - edge.y * (p.x - a.x);
            nearest = std::min(nearest, orientation * cross / length);
        }
        return nearest;
    }

    qix::Ref<kavel::Compo> compo;
};

TEST_F(NodeDrawing, APlaneNodeCoversThePixelsOfItsProjectedCornersAndNothingWhenInactive)
{
    kavel::Node* node = makeCompoWithPlane();
    const std::vector<glm::vec4> pixels = readCompo();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    const std::array<glm::vec2, 4> quad = projectedCorners();
    constexpr float edge = 2.0f;
    int covered = 0;
    int wrong = 0;
    juce::String firstWrong;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float inside = insideBy(quad, {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            const glm::vec4& p = pixels[static_cast<size_t>(y * side + x)];
            const bool white = p.r > 0.99f && p.g > 0.99f && p.b > 0.99f && p.a > 0.99f;
            const bool clear = p.a < 0.01f;
            covered += white ? 1 : 0;
            // The edges are left to the rasterizer and to the drawing of the
            // composition's picture for reading, which leaves a faint trace
            // up to about a pixel and a half either side of them.
            if ((inside > edge && !white) || (inside < -edge && !clear))
                if (wrong++ == 0)
                    firstWrong = juce::String(x) + ", " + juce::String(y) + " (inside by " + juce::String(inside)
                                 + ") alpha " + juce::String(p.a);
        }
    EXPECT_EQ(wrong, 0) << "first at " << firstWrong;
    EXPECT_GT(covered, side * side / 20) << "the plane is in view";

    node->activation.setValue(qix::ActivationState::inactive);
    const std::vector<glm::vec4> without = readCompo();
    ASSERT_EQ(without.size(), static_cast<size_t>(side * side));
    EXPECT_TRUE(std::all_of(without.begin(), without.end(), [](const glm::vec4& p) { return p.a < 0.01f; }));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
