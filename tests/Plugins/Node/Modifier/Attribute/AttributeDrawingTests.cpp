// Attribute modifiers drawn for real on Mesa: a plane node of a composition
// tinted red by a colorize modifier weighted by the plane's horizontal
// texture coordinate, drawn in its vertex colours, compared with the tint of
// the surface point each sampled pixel shows, found on the CPU; and a plane
// whose coordinates a UV mapping projects, drawn sampling a checker by them,
// compared with the checker cell the same projection gives on the CPU; and
// a plane coloured by a point attributes modifier's keyed colour, whose
// samples the composition's frame brings up to date.

#include "Plugins/Node/Modifier/Attribute/AttributeTestSupport.h"

#include <Plugins/Node/Modifier/Attribute/PointAttributesModifier.h>
#include <Plugins/Node/Modifier/Attribute/TextureCoordinateModifiers.h>

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <graphics/GraphicsEnumerations.h>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <gtest/gtest.h>

#include <cmath>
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

// White and black cells of a 4 x 4 checker over the unit square of the
// fragment's texture coordinates, repeated beyond it.
class CheckerTestColorShader : public kavel::FragmentColorShader
{
    QIX_CLASS(CheckerTestColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode", attributetest::shaderSourceLiteral(R"(
#include "FragmentColorShader.kglsl"
struct CheckerTestColorShader : FragmentColorShader
{
    vec4 compute(FragmentAttributes attributes)
    {
        vec2 cell = floor(attributes.coordinates[2].xy / attributes.coordinates[2].z * 4.0);
        float white = mod(cell.x + cell.y, 2.0);
        return vec4(white, white, white, 1.0);
    }
};
)")}})
};

// Draws its node's triangles, both faces, sampling the checker.
class CheckerTestUser : public kavel::NodeUser
{
public:
    void render(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& interpreter, kavel::Geometry& geometry,
                double /*opacity*/) override
    {
        interpreter.drawGeometry(renderer, geometry, graphics::GeometryType::triangles, checker, nullptr,
                                 kavel::SurfaceSide::both);
    }
    bool requiresPrimitiveType(int32_t kind) const override { return kind == graphics::GeometryType::triangles; }

    QIX_CLASS(CheckerTestUser, NodeUser)

private:
    CheckerTestColorShader checker;
};

class AttributeDrawingTestClasses : public qix::Library
{
public:
    AttributeDrawingTestClasses()
    {
        declare<VertexColourTestUser>();
        declare<CheckerTestColorShader>();
        declare<CheckerTestUser>();
    }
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

    // A 2 x 2 plane stood up to face the camera, drawn by the user through
    // the modifier, in a new composition.
    void makePlaneCompo(kavel::NodeModifier& modifier, kavel::NodeUser* user)
    {
        compo = new kavel::Compo();
        compo->processor.resolution.setResolution(side, side);
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
        auto* plane = new kavel::PlaneNodeGenerator();
        auto* standing = new kavel::PositionOrientation3dPlacement();
        standing->orientation.setAngles({glm::half_pi<float>(), 0.0f, 0.0f});
        placement = standing->getMatrix();
        plane->placement.set(standing, false);
        ASSERT_TRUE(plugintest::loadText(*plane, "{size={width=2.0, height=2.0}}"));
        plane->modifiers.append(&modifier, false);
        auto* node = new kavel::Node();
        node->setGenerator(plane);
        node->users.append(user, false);
        compo->renderables.append(node, false);
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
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

TEST_F(AttributeDrawing, APlaneColouredByAPointAttributesModifierShowsItsKeyedColourFromTheFirstFrame)
{
    const auto modifier = plugintest::makeByName<kavel::PointAttributesNodeModifier>("PointAttributesNodeModifier");
    ASSERT_NE(modifier.get(), nullptr);
    // Replaced by one colour at any selector value, dimmed to one half.
    ASSERT_TRUE(plugintest::loadText(
        *modifier, "{blendingMode=\"replace\", color = => 'KeyframeFunction({input=Percentage,output=ColorWithAlpha}) "
                   "{keyframes = {=> {position=0.0, key={red=0.8, green=0.2, blue=0.4, alpha=1.0}, "
                   "interpolator=\"default\"}, => {position=1.0, key={red=0.8, green=0.2, blue=0.4, alpha=1.0}, "
                   "interpolator=\"default\"}}}, opacity = => 'KeyframeFunction({input=Percentage,output=Percentage}) "
                   "{keyframes = {=> {position=0.0, key=0.5, interpolator=\"default\"}, => {position=1.0, key=0.5, "
                   "interpolator=\"default\"}}}}"));
    makePlaneCompo(*modifier, new VertexColourTestUser());
    const std::vector<glm::vec4> pixels = readCompo();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    const glm::ivec2 centre(glm::floor(pixelOf(glm::vec3(0.0f))));
    ASSERT_TRUE(centre.x >= 0 && centre.y >= 0 && centre.x < side && centre.y < side);
    // Drawn over transparent black at alpha one half.
    const glm::vec4 expected(0.8f * 0.5f, 0.2f * 0.5f, 0.4f * 0.5f, 0.5f);
    expectVec(pixels[static_cast<size_t>(centre.y * side + centre.x)], expected, "the plane's centre", 2.0f / 255.0f);
}

TEST_F(AttributeDrawing, APlaneTexturedThroughAUVMappingShowsTheCheckerCellsOfItsProjection)
{
    // The mapping's frustum three metres in front of the standing plane,
    // looking at it square on, so that the coordinates are affine over it.
    const auto modifier = plugintest::makeByName<kavel::UVMappingNodeModifier>("UVMappingNodeModifier");
    ASSERT_NE(modifier.get(), nullptr);
    auto* mappingPlacement = dynamic_cast<kavel::PositionOrientation3dPlacement*>(modifier->placement.get());
    ASSERT_NE(mappingPlacement, nullptr);
    mappingPlacement->position.setVector({0.2f, -0.1f, 3.0f}, false);
    makePlaneCompo(*modifier, new CheckerTestUser());
    auto* frustum = dynamic_cast<kavel::Frustum*>(modifier->mapping.get());
    ASSERT_NE(frustum, nullptr);

    const std::vector<glm::vec4> pixels = readCompo();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    const glm::mat4 toMapping =
        frustum->getProjectionMatrix(frustum->getAspectRatio()) * glm::inverse(mappingPlacement->getMatrix());
    int sampled = 0;
    // Away from the plane's edges, which cover their pixels in part.
    for (float u = 0.15f; u < 0.9f; u += 0.1f)
        for (float v = 0.15f; v < 0.9f; v += 0.1f)
        {
            const glm::ivec2 pixel(glm::floor(pixelOf({2.0f * u - 1.0f, 0.0f, 2.0f * v - 1.0f})));
            ASSERT_TRUE(pixel.x >= 0 && pixel.y >= 0 && pixel.x < side && pixel.y < side) << u << ", " << v;
            // The coordinates of the point the pixel's centre shows, and its cell.
            const glm::vec4 projected = toMapping * placement * glm::vec4(surfaceAt(glm::vec2(pixel) + 0.5f), 1.0f);
            const glm::vec2 cell = glm::vec2(projected) / projected.w * 4.0f;
            const glm::vec2 within = cell - glm::floor(cell);
            // Too near a cell's edge for one pixel to tell.
            if (glm::min(glm::min(within.x, 1.0f - within.x), glm::min(within.y, 1.0f - within.y)) < 0.1f)
                continue;
            const float white = std::fmod(std::floor(cell.x) + std::floor(cell.y), 2.0f) != 0.0f ? 1.0f : 0.0f;
            expectVec(pixels[static_cast<size_t>(pixel.y * side + pixel.x)], glm::vec4(white, white, white, 1.0f),
                      "pixel " + std::to_string(pixel.x) + ", " + std::to_string(pixel.y) + " in cell "
                          + std::to_string(cell.x) + ", " + std::to_string(cell.y),
                      2.0f / 255.0f);
            ++sampled;
        }
    EXPECT_GT(sampled, 25) << "enough pixels off the cells' edges";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
