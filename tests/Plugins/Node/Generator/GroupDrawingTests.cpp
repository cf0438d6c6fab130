// Group and reference generators drawn for real on Mesa: a node of a
// composition whose generator groups two planes, or refers to a plane held
// elsewhere in the composition, compared with the planes' corners projected
// on the CPU.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "Plugins/PluginTestSupport.h"

#include <Plugins/Node/Generator/GroupNodeGenerator.h>
#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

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
using Quad = std::array<glm::vec2, 4>;

// Draws its node's triangles, both faces, in opaque white.
class WhiteGroupTestUser : public kavel::NodeUser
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

    QIX_CLASS(WhiteGroupTestUser, NodeUser)
};

class GroupDrawingTestLibrary : public qix::Library
{
public:
    GroupDrawingTestLibrary() { declare<WhiteGroupTestUser>(); }
    ~GroupDrawingTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "GroupDrawingTest"; }
};

class GroupDrawing : public elementtest::ElementTest
{
protected:
    static constexpr int side = 128;

    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new GroupDrawingTestLibrary());
        plugintest::addPlugin(top, &kavel::createNodeLibrary);
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        compo = nullptr;
        ElementTest::TearDown();
    }

    // A 1 x 1 plane generator at that x.
    static kavel::PlaneNodeGenerator* makePlaneAt(float x)
    {
        auto* plane = new kavel::PlaneNodeGenerator();
        auto* placed = new kavel::PositionOrientation3dPlacement();
        placed->setPosition({x, 0.0f, 0.0f});
        plane->placement.set(placed, false);
        return plane;
    }

    // A composition of side x side over a transparent background holding a
    // node of that generator, drawn by a white user.
    kavel::Node* addNode(kavel::NodeGenerator* generator)
    {
        auto* node = new kavel::Node();
        node->setGenerator(generator);
        node->users.append(new WhiteGroupTestUser(), false);
        compo->renderables.append(node, false);
        return node;
    }

    void makeCompo()
    {
        compo = new kavel::Compo();
        compo->processor.resolution.setResolution(side, side);
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
    }

    void start() { ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true)); }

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

    // The corners of the 1 x 1 plane at that x through the composition's
    // camera, in pixels from the bottom left, in turning order. The camera's
    // projection answers target coordinates: the unit square, y downward.
    Quad projectedPlaneAt(float x)
    {
        glm::mat4 projection(1.0f);
        glm::mat4 view(1.0f);
        compo->computeCameraMatrices(projection, view);
        const glm::vec4 corners[] = {{x - 0.5f, 0.0f, -0.5f, 1.0f},
                                     {x + 0.5f, 0.0f, -0.5f, 1.0f},
                                     {x + 0.5f, 0.0f, 0.5f, 1.0f},
                                     {x - 0.5f, 0.0f, 0.5f, 1.0f}};
        Quad projected{};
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

    // The picture is white inside the quadrilaterals and clear outside them,
    // the edges left to the rasterizer; answers the number of white pixels.
    int expectPictureOf(const std::vector<glm::vec4>& pixels, const std::vector<Quad>& quads)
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
                float inside = -1e9f;
                for (const Quad& quad : quads)
                    inside =
                        std::max(inside, insideBy(quad, {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}));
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

TEST_F(GroupDrawing, AGroupOfTwoPlanesCoversBothOfTheirProjectionsAndOnlyTheActiveOne)
{
    makeCompo();
    auto* group = new kavel::GroupNodeGenerator();
    kavel::PlaneNodeGenerator* left = makePlaneAt(-1.0f);
    kavel::PlaneNodeGenerator* right = makePlaneAt(1.0f);
    group->generators.append(left, false);
    group->generators.append(right, false);
    addNode(group);
    start();

    const Quad leftQuad = projectedPlaneAt(-1.0f);
    const Quad rightQuad = projectedPlaneAt(1.0f);
    const int both = expectPictureOf(readCompo(), {leftQuad, rightQuad});
    EXPECT_GT(both, side * side / 40) << "the planes are in view";

    left->activation.setValue(qix::ActivationState::inactive);
    const int one = expectPictureOf(readCompo(), {rightQuad});
    EXPECT_GT(one, both / 4);
    EXPECT_LT(one, both);
}

// A node holds a plane without drawing it; a second node refers to it.
TEST_F(GroupDrawing, AReferenceDrawsItsTargetSharedOrThroughItsPrivateCopy)
{
    for (const bool shared : {true, false})
    {
        SCOPED_TRACE(shared ? "shared" : "private copy");
        makeCompo();
        auto* holder = new kavel::Node();
        holder->setGenerator(makePlaneAt(1.0f));
        compo->renderables.append(holder, false);
        auto* reference = new kavel::ReferenceNodeGenerator();
        reference->referencer.shared.setValue(shared, false);
        reference->referencer.address.setInternalElement(&holder->generator);
        addNode(reference);
        start();
        ASSERT_EQ(reference->referencer.address.getTarget(), holder->generator.get());

        EXPECT_GT(expectPictureOf(readCompo(), {projectedPlaneAt(1.0f)}), side * side / 100);
        if (!shared)
        {
            auto* copy = qix::Object::castTo<kavel::NodeGenerator>(reference->referencer.getCopy());
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(copy, holder->generator.get());
        }
        task->space.clearRootElement();
        compo = nullptr;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
