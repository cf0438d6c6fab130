// A displaced plane drawn for real on Mesa: a node of a composition whose
// 10 x 10 plane is pushed along its normal under a mask rising along x,
// compared with the displaced corners projected on the CPU.

#include "Plugins/Node/Modifier/Distort/DistortTestSupport.h"

#include <Plugins/Node/Modifier/Distort/DisplaceNodeModifier.h>

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeUser.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <glm/glm.hpp>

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
using Quad = std::array<glm::vec2, 4>;

// Draws its node's triangles, both faces, in opaque white.
class WhiteDistortTestUser : public kavel::NodeUser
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

    QIX_CLASS(WhiteDistortTestUser, NodeUser)
};

class DistortDrawingTestLibrary : public qix::Library
{
public:
    DistortDrawingTestLibrary() { declare<WhiteDistortTestUser>(); }
    ~DistortDrawingTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "DistortDrawingTest"; }
};

class DistortDrawing : public distorttest::DistortOnMesa
{
protected:
    static constexpr int side = 128;

    void addLibraries(qix::TopLevelLibrary& top) override
    {
        DistortOnMesa::addLibraries(top);
        top.addSubLibrary(new DistortDrawingTestLibrary());
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        compo = nullptr;
        DistortOnMesa::TearDown();
    }

    // The composition's picture of the next frame, rows from the bottom.
    std::vector<glm::vec4> readCompo()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
        gpu().resetRenderState();
        kavel::Texture* texture = compo->updateTexture();
        if (texture == nullptr)
            return {};
        return offscreentest::drawFrame(
            gpu(), side, side, glm::vec4(0.0f),
            [texture](kavel::GraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); },
            graphics::PixelType::clamped8Bits);
    }

    // The points through the composition's camera, in pixels from the bottom
    // left. The camera's projection answers target coordinates: the unit
    // square, y downward.
    Quad project(const std::array<glm::vec3, 4>& corners)
    {
        glm::mat4 projection(1.0f);
        glm::mat4 view(1.0f);
        compo->computeCameraMatrices(projection, view);
        Quad projected{};
        for (size_t i = 0; i < 4; ++i)
        {
            const glm::vec4 image = projection * view * glm::vec4(corners[i], 1.0f);
            const glm::vec2 target = glm::vec2(image) / image.w;
            projected[i] = glm::vec2(target.x, 1.0f - target.y) * static_cast<float>(side);
        }
        return projected;
    }

    // How far the point lies inside the convex quadrilateral, in pixels
    // (negative outside), whichever way its corners turn.
    static float insideBy(const Quad& quad, const glm::vec2& p)
    {
        float turn = 0.0f;
        for (size_t i = 0; i < 4; ++i)
            turn += (quad[(i + 1) % 4].x - quad[i].x) * (quad[(i + 1) % 4].y + quad[i].y);
        const float orientation = turn < 0.0f ? 1.0f : -1.0f;
        float nearest = 1e9f;
        for (size_t i = 0; i < 4; ++i)
        {
            const glm::vec2 a = quad[i];
            const glm::vec2 edge = quad[(i + 1) % 4] - a;
            const float cross = edge.x * (p.y - a.y) - edge.y * (p.x - a.x);
            nearest = std::min(nearest, orientation * cross / glm::length(edge));
        }
        return nearest;
    }

    // White inside the quadrilateral and clear outside it, the edges left
    // to the rasterizer; answers the number of white pixels.
    int expectPictureOf(const std::vector<glm::vec4>& pixels, const Quad& quad)
    {
        EXPECT_EQ(pixels.size(), static_cast<size_t>(side * side));
        if (pixels.size() != static_cast<size_t>(side * side))
            return 0;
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
                if ((inside > edge && !white) || (inside < -edge && !clear))
                    if (wrong++ == 0)
                        firstWrong = juce::String(x) + ", " + juce::String(y) + " (inside by " + juce::String(inside)
                                     + ") alpha " + juce::String(p.a);
            }
        EXPECT_EQ(wrong, 0) << "first at " << firstWrong;
        return covered;
    }

    qix::Ref<kavel::Compo> compo;
};

TEST_F(DistortDrawing, APlaneDisplacedUnderARisingMaskCoversTheProjectionOfItsDisplacedVertices)
{
    compo = new kavel::Compo();
    compo->processor.resolution.setResolution(side, side);
    compo->background.setValue(0.0, 0.0, 0.0, 0.0);
    auto* plane = new kavel::PlaneNodeGenerator();
    auto* displace = make<kavel::DisplaceNodeModifier>("DisplaceNodeModifier");
    ASSERT_NE(displace, nullptr);
    auto* hosted = dynamic_cast<kavel::DisplaceVertexModifier*>(displace->getShader());
    ASSERT_NE(hosted, nullptr);
    hosted->distance.setValue(0.5, false);
    // 1 at the plane's left edge to 0 at its right edge: the displaced grid
    // stays one flat quadrilateral, tilted towards the camera (rising the
    // other way, it would be seen edge on).
    auto* mask = make<distorttest::SlopeTestVertexMask>("SlopeTestVertexMask");
    mask->base.setValue(0.5, false);
    mask->slope.setValue(-1.0, false);
    displace->masks.append(mask, false);
    plane->modifiers.append(displace, false);
    auto* node = new kavel::Node();
    node->setGenerator(plane);
    node->users.append(new WhiteDistortTestUser(), false);
    compo->renderables.append(node, false);
    ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));

    const Quad flat = project({glm::vec3(-0.5f, 0.0f, -0.5f), glm::vec3(0.5f, 0.0f, -0.5f), glm::vec3(0.5f, 0.0f, 0.5f),
                               glm::vec3(-0.5f, 0.0f, 0.5f)});
    const Quad displaced = project({glm::vec3(-0.5f, 0.5f, -0.5f), glm::vec3(0.5f, 0.0f, -0.5f),
                                    glm::vec3(0.5f, 0.0f, 0.5f), glm::vec3(-0.5f, 0.5f, 0.5f)});
    const int covered = expectPictureOf(readCompo(), displaced);
    EXPECT_GT(covered, side * side / 100) << "the plane is in view";
    // The displacement shows: the flat plane's picture differs.
    int differing = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            differing += (insideBy(flat, p) > 2.0f) != (insideBy(displaced, p) > 2.0f) ? 1 : 0;
        }
    EXPECT_GT(differing, side * side / 100);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
