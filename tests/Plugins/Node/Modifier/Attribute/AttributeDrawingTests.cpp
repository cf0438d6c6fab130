// An attribute modifier drawn for real on Mesa: a plane node of a
// composition tinted red by a colorize modifier weighted by the plane's
// horizontal texture coordinate, drawn in its vertex colours, compared with
// the tint of the surface point each sampled pixel shows, found on the CPU.

#include "Plugins/Node/Modifier/Attribute/AttributeTestSupport.h"

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <graphics/GraphicsEnumerations.h>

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
// Draws its node's triangles, both faces, in their vertex colours.
class VertexColourTestUser : public kavel::NodeUser
{
public:
    void render(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& interpreter, kavel::Geometry& geometry,
                double /*opacity*/) override
    {
        interpreter.drawGeometry(renderer, geometry, graphics::GeometryType::triangles, colour, nullptr,
                                 kavel::SurfaceSide::both);
    }
    bool requiresPrimitiveType(int32_t kind) const override { return kind == graphics::GeometryType::triangles; }

    QIX_CLASS(VertexColourTestUser, NodeUser)

private:
    kavel::ColorAttributesFragmentColorShader colour;
};

class AttributeDrawingTestClasses : public qix::Library
{
public:
    AttributeDrawingTestClasses() { declare<VertexColourTestUser>(); }
    ~AttributeDrawingTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "NodeModifierAttributeDrawingTest"; }
};

class AttributeDrawing : public attributetest::AttributeOnMesa
{
protected:
    static constexpr int side = 64;

    void addLibraries(qix::TopLevelLibrary& top) override
    {
        AttributeOnMesa::addLibraries(top);
        top.addSubLibrary(new AttributeDrawingTestClasses());
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        compo = nullptr;
        AttributeOnMesa::TearDown();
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

    // The camera's projection answers target coordinates: the unit square,
    // y downward; pixels count from the bottom left.
    glm::mat4 cameraMatrix()
    {
        glm::mat4 projection(1.0f);
        glm::mat4 view(1.0f);
        compo->computeCameraMatrices(projection, view);
        return projection * view;
    }

    // A point of the plane, in its own coordinates, on the picture.
    glm::vec2 pixelOf(const glm::vec3& world)
    {
        const glm::vec4 image = cameraMatrix() * placement * glm::vec4(world, 1.0f);
        const glm::vec2 target = glm::vec2(image) / image.w;
        return glm::vec2(target.x, 1.0f - target.y) * static_cast<float>(side);
    }

    // Where the ray through the pixel's point meets the plane, in the
    // plane's own coordinates (its y = 0).
    glm::vec3 surfaceAt(const glm::vec2& pixel)
    {
        const glm::mat4 inverse = glm::inverse(cameraMatrix() * placement);
        const glm::vec2 target(pixel.x / static_cast<float>(side), 1.0f - pixel.y / static_cast<float>(side));
        const auto unproject = [&](float depth) {
            const glm::vec4 p = inverse * glm::vec4(target, depth, 1.0f);
            return glm::vec3(p) / p.w;
        };
        const glm::vec3 a = unproject(0.0f);
        const glm::vec3 b = unproject(0.5f);
        return a + (b - a) * (a.y / (a.y - b.y));
    }

    qix::Ref<kavel::Compo> compo;
    glm::mat4 placement{1.0f};
};

TEST_F(AttributeDrawing, APlaneTintedAlongItsHorizontalCoordinateShowsTheGradientFromWhiteToRed)
{
    compo = new kavel::Compo();
    compo->processor.resolution.setResolution(side, side);
    compo->background.setValue(0.0, 0.0, 0.0, 0.0);
    // The plane stood up to face the camera.
    auto* plane = new kavel::PlaneNodeGenerator();
    auto* standing = new kavel::PositionOrientation3dPlacement();
    standing->orientation.setAngles({glm::half_pi<float>(), 0.0f, 0.0f});
    placement = standing->getMatrix();
    plane->placement.set(standing, false);
    ASSERT_TRUE(plugintest::loadText(*plane, "{size={width=2.0, height=2.0}}"));
    // Made here, not kept by the fixture: the composition owns them.
    const auto colorize = plugintest::makeByName<kavel::ColorizeNodeModifier>("ColorizeNodeModifier");
    ASSERT_NE(colorize.get(), nullptr);
    hosted<kavel::ColorizeVertexModifier>(*colorize)->color.setValue(1.0, 0.0, 0.0, 1.0);
    const auto horizontal = plugintest::makeByName<kavel::VertexMask>("TextureCoordinateVertexMask");
    ASSERT_NE(horizontal.get(), nullptr);
    ASSERT_TRUE(plugintest::loadText(*horizontal, "{coordinate=\"horizontal\"}"));
    colorize->masks.append(horizontal.get(), false);
    plane->modifiers.append(colorize.get(), false);
    auto* node = new kavel::Node();
    node->setGenerator(plane);
    node->users.append(new VertexColourTestUser(), false);
    compo->renderables.append(node, false);
    ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));

    const std::vector<glm::vec4> pixels = readCompo();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    int sampled = 0;
    for (float u : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
        for (float v : {0.3f, 0.5f, 0.7f})
        {
            // The pixel over that point of the 2 x 2 plane, and the point
            // its centre shows: u runs along x.
            const glm::ivec2 pixel(glm::floor(pixelOf({2.0f * u - 1.0f, 0.0f, 2.0f * v - 1.0f})));
            ASSERT_TRUE(pixel.x >= 0 && pixel.y >= 0 && pixel.x < side && pixel.y < side) << u << ", " << v;
            const glm::vec3 shown = surfaceAt(glm::vec2(pixel) + 0.5f);
            const float at = glm::clamp((shown.x + 1.0f) / 2.0f, 0.0f, 1.0f);
            const glm::vec4 expected(1.0f, 1.0f - at, 1.0f - at, 1.0f);
            expectVec(pixels[static_cast<size_t>(pixel.y * side + pixel.x)], expected,
                      "pixel " + std::to_string(pixel.x) + ", " + std::to_string(pixel.y) + " at u "
                          + std::to_string(at),
                      2.0f / 255.0f);
            ++sampled;
        }
    EXPECT_EQ(sampled, 15);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
