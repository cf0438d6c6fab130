// The texture road of the renderer interface: which geometry a transform
// draws, where helpers are recorded, when the standard transformed texture
// stands in for the texture; then the same drawn for real and read back.

#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Graphics/WrapModes.h>

#include <graphics/GraphicsEnumerations.h>

#include <glm/mat3x3.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using offscreentest::Rgba;

// Records what the helpers ask of the renderer.
class TextureDrawingRecorder : public kavel::DummyGraphicsRenderer
{
public:
    bool beginDraw(kavel::FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader) override
    {
        ++begins;
        shader = &colorShader;
        EXPECT_EQ(geometryShader, nullptr);
        return acceptDraw;
    }
    void endDraw() override { ++ends; }
    void drawQuad() override { ++quads; }
    void pushWindowMatrix(const glm::mat4& matrix) override
    {
        windows.push_back(matrix);
        pushedWindows.push_back(matrix);
        ++windowPushes;
    }
    void popWindowMatrix() override { windows.pop_back(); }
    void pushVertexModifier(kavel::VertexModifier& modifier) override { modifiers.push_back(&modifier); }
    void popVertexModifier() override { modifiers.pop_back(); }
    void drawElements(qix::BufferArray& arrays, int32_t primitiveType, qix::Buffer&, int instanceCount) override
    {
        elementDraws.push_back({&arrays, primitiveType, instanceCount, modifiers.size()});
    }
    void addHelpersFrom(kavel::HelpersHost* other) override
    {
        helperSources.push_back(other);
        helperWindows.push_back(windows.empty() ? glm::mat4(1.0f) : windows.back());
    }

    struct ElementDraw
    {
        qix::BufferArray* arrays;
        int32_t primitiveType;
        int instances;
        size_t modifiersPushed;
    };

    bool acceptDraw = true;
    int begins = 0, ends = 0, quads = 0, windowPushes = 0;
    kavel::FragmentColorShader* shader = nullptr;
    std::vector<glm::mat4> windows;
    std::vector<glm::mat4> pushedWindows;
    std::vector<kavel::VertexModifier*> modifiers;
    std::vector<ElementDraw> elementDraws;
    std::vector<kavel::HelpersHost*> helperSources;
    std::vector<glm::mat4> helperWindows;
};

// A geometry that cannot be prepared, and counts the renders asked all the same.
class TextureDrawingUnpreparedGeometry : public kavel::DummyGeometry
{
public:
    bool prepareRender(kavel::GraphicsRenderer&, int32_t, bool, juce::String& message) override
    {
        message = "not prepared";
        return false;
    }
    bool render(kavel::GraphicsRenderer&, int32_t, int) override
    {
        ++renders;
        return true;
    }
    int renders = 0;
};

using TextureDrawingRoad = sdktest::SdkTest;

const glm::mat3 halfSize(glm::vec3(0.5f, 0.0f, 0.0f), glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));

TEST_F(TextureDrawingRoad, EachKindOfTransformDrawsItsGeometry)
{
    kavel::Homogeneous2dTransform homogeneous(halfSize);
    kavel::Bilerp2dTransform bilinear({0.0f, 0.0f}, {1.0f, 0.0f}, {0.6f, 1.0f}, {0.0f, 1.0f});
    struct Case
    {
        kavel::Transform2d* transform;
        int quads, windowPushes;
        bool grid;
    };
    const Case cases[] = {{nullptr, 1, 0, false}, {&homogeneous, 1, 1, false}, {&bilinear, 0, 0, true}};
    for (const Case& c : cases)
    {
        TextureDrawingRecorder renderer;
        kavel::GraphicsStandardResources& resources = *renderer.getStandardResources();
        renderer.drawTransformGeometry(c.transform);
        EXPECT_EQ(renderer.quads, c.quads);
        EXPECT_EQ(renderer.windowPushes, c.windowPushes);
        EXPECT_TRUE(renderer.windows.empty() && renderer.modifiers.empty()) << "every push popped";
        if (c.transform == &homogeneous)
        {
            EXPECT_EQ(renderer.pushedWindows.at(0), homogeneous.getHomogeneousMatrix());
        }
        if (c.grid)
        {
            ASSERT_FALSE(renderer.elementDraws.empty());
            for (const auto& draw : renderer.elementDraws)
            {
                EXPECT_EQ(draw.arrays, &resources.grid100Geometry.getBufferArray());
                EXPECT_EQ(draw.instances, 1);
                EXPECT_EQ(draw.modifiersPushed, 1u) << "under the transform's vertex modifier";
                EXPECT_EQ(kavel::GeometryPrimitive::getGeometryType(draw.primitiveType),
                          graphics::GeometryType::triangles);
            }
            EXPECT_EQ(resources.transform2dVertexModifier.transform.get(), &bilinear);
        }
        else
            EXPECT_TRUE(renderer.elementDraws.empty());
    }
}

TEST_F(TextureDrawingRoad, TheHomogeneousMatrixPlacesTheQuadAndTheHelpers)
{
    kavel::Homogeneous2dTransform homogeneous(halfSize);
    TextureDrawingRecorder renderer;
    kavel::GraphicsStandardResources& resources = *renderer.getStandardResources();
    kavel::UniformTexture texture;
    renderer.drawTextureOnTransform(&texture, &homogeneous, 0.25);
    EXPECT_EQ(renderer.begins, 1);
    EXPECT_EQ(renderer.ends, 1);
    EXPECT_EQ(renderer.shader, &resources.textureShader);
    EXPECT_EQ(resources.textureShader.texture.get(), &texture);
    EXPECT_DOUBLE_EQ(resources.textureShader.opacity.getValue(), 0.25);
    ASSERT_EQ(renderer.helperSources.size(), 1u);
    EXPECT_EQ(renderer.helperSources[0], &texture);
    EXPECT_EQ(renderer.helperWindows[0], homogeneous.getHomogeneousMatrix());
    EXPECT_EQ(renderer.windowPushes, 2) << "the quad, then the helpers";
}

// The helpers come along even when the draw cannot begin.
TEST_F(TextureDrawingRoad, HelpersAreCollectedWhenTheDrawCannotBegin)
{
    kavel::Homogeneous2dTransform homogeneous(halfSize);
    kavel::UniformTexture texture;
    for (const bool onTransform : {false, true})
    {
        TextureDrawingRecorder renderer;
        renderer.acceptDraw = false;
        if (onTransform)
            renderer.drawTextureOnTransform(&texture, &homogeneous, 1.0);
        else
            renderer.drawTexture(&texture, 1.0);
        EXPECT_EQ(renderer.begins, 1);
        EXPECT_EQ(renderer.ends, 0);
        EXPECT_EQ(renderer.quads, 0);
        ASSERT_EQ(renderer.helperSources.size(), 1u);
        EXPECT_EQ(renderer.helperSources[0], &texture);
    }
    TextureDrawingRecorder renderer;
    renderer.drawTexture(nullptr, 1.0);
    ASSERT_EQ(renderer.helperSources.size(), 1u);
    EXPECT_EQ(renderer.helperSources[0], nullptr);
}

// Default wrap modes draw the transformed quad; any other draws the whole
// target with the standard transformed texture at full opacity.
TEST_F(TextureDrawingRoad, NonDefaultWrapModesCoverTheWholeTargetWithTheTransformedTexture)
{
    kavel::Homogeneous2dTransform homogeneous(halfSize);
    kavel::UniformTexture texture;
    kavel::FrameWrapModes wrapModes;
    {
        TextureDrawingRecorder renderer;
        renderer.drawTransformedTexture(&texture, &homogeneous, 0.5, wrapModes);
        kavel::GraphicsStandardResources& resources = *renderer.getStandardResources();
        EXPECT_EQ(resources.textureShader.texture.get(), &texture);
        EXPECT_DOUBLE_EQ(resources.textureShader.opacity.getValue(), 0.5);
        EXPECT_EQ(renderer.windowPushes, 2);
    }
    wrapModes.setAll(kavel::FrameWrapMode::black);
    TextureDrawingRecorder renderer;
    renderer.drawTransformedTexture(&texture, &homogeneous, 0.5, wrapModes);
    kavel::GraphicsStandardResources& resources = *renderer.getStandardResources();
    EXPECT_EQ(resources.textureShader.texture.get(), &resources.textureWithOpacity);
    EXPECT_DOUBLE_EQ(resources.textureShader.opacity.getValue(), 1.0);
    EXPECT_EQ(resources.textureWithOpacity.texture.get(), &resources.modifyPositionTexture);
    EXPECT_EQ(renderer.quads, 1);
    EXPECT_EQ(renderer.windowPushes, 0) << "the whole target";
}

TEST_F(TextureDrawingRoad, AGeometryThatCannotBePreparedIsNotDrawn)
{
    TextureDrawingRecorder renderer;
    TextureDrawingUnpreparedGeometry geometry;
    renderer.drawGeometry(renderer.getStandardResources()->uniformColorShader, geometry,
                          graphics::GeometryType::triangles);
    kavel::UniformTexture texture;
    renderer.drawGeometryWithTexture(&texture, geometry, graphics::GeometryType::triangles, 1.0);
    EXPECT_EQ(renderer.begins, 0);
    EXPECT_EQ(geometry.renders, 0);

    // Prepared, it draws once between beginDraw and endDraw.
    kavel::GraphicsStandardResources& resources = *renderer.getStandardResources();
    renderer.drawGeometryWithTexture(&texture, resources.grid4Geometry, graphics::GeometryType::triangles, 0.75);
    EXPECT_EQ(renderer.begins, 1);
    EXPECT_EQ(renderer.ends, 1);
    EXPECT_EQ(renderer.shader, &resources.textureShader);
    EXPECT_DOUBLE_EQ(resources.textureShader.opacity.getValue(), 0.75);
    ASSERT_FALSE(renderer.elementDraws.empty());
    EXPECT_EQ(renderer.elementDraws[0].arrays, &resources.grid4Geometry.getBufferArray());
}

// --- drawn for real -----------------------------------------------------------------------------------------------

using TextureDrawingOnTarget = offscreentest::OffscreenDrawingTest;

constexpr int side = 64;

TEST_F(TextureDrawingOnTarget, TransformsPlaceTheTextureWhereTheyMapTheUnitSquare)
{
    kavel::OwnedImageTexture image;
    offscreentest::setPatternImage(image, *context, side, side);
    kavel::Homogeneous2dTransform homogeneous(halfSize);
    // The right edge leans in to x = 0.5 at the bottom.
    kavel::Bilerp2dTransform bilinear({0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}, {0.0f, 1.0f});
    kavel::FrameWrapModes wrapModes;
    struct Case
    {
        const char* name;
        kavel::Transform2d* transform;
        std::function<int(double x, double y)> covered; // 1 inside, 0 outside, -1 near the edge
    };
    const auto away = [](double distance) { return std::abs(distance) < 1.5 / side ? -1 : distance < 0 ? 1 : 0; };
    const Case cases[] = {
        {"none", nullptr, [](double, double) { return 1; }},
        {"homogeneous", &homogeneous, [&](double x, double y) { return away(std::max(x, y) - 0.5); }},
        {"bilinear", &bilinear, [&](double x, double y) { return away(x - (1.0 - 0.5 * y)); }},
    };
    for (const Case& c : cases)
    {
        kavel::FrameBufferRenderer& fbr = makeTarget(side, side);
        ASSERT_TRUE(beginFrame());
        fbr.renderer->drawTransformedTexture(&image, c.transform, 1.0, wrapModes);
        fbr.endRender(1);
        const std::vector<Rgba> pixels = readBack(fbr.outputTextures.at(0).get());
        ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
        int mismatches = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const int inside = c.covered((x + 0.5) / side, (y + 0.5) / side);
                const int alpha = pixels[static_cast<size_t>(y * side + x)][3];
                if (inside >= 0 && alpha != (inside != 0 ? 255 : 0) && ++mismatches <= 4)
                    ADD_FAILURE() << c.name << ": alpha " << alpha << " at " << x << "," << y;
            }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
    // Untransformed, the texture lands texel for texel.
    {
        kavel::FrameBufferRenderer& fbr = makeTarget(side, side);
        ASSERT_TRUE(beginFrame());
        fbr.renderer->drawTransformedTexture(&image, nullptr, 1.0, wrapModes);
        fbr.endRender(1);
        expectPixels(readBack(fbr.outputTextures.at(0).get()), side, offscreentest::patternAt);
    }
    image.releaseImage();
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// Black wrap modes fill the target around the transformed texture; a
// transform within 1e-9 of the identity samples the texture directly.
TEST_F(TextureDrawingOnTarget, WrapModesFillTheTargetAndAnIdentityTransformSamplesDirectly)
{
    kavel::OwnedImageTexture image;
    offscreentest::setPatternImage(image, *context, side, side);
    kavel::FrameWrapModes wrapModes;
    wrapModes.setAll(kavel::FrameWrapMode::black);

    kavel::Homogeneous2dTransform homogeneous(halfSize);
    kavel::FrameBufferRenderer& fbr = makeTarget(side, side);
    ASSERT_TRUE(beginFrame());
    fbr.renderer->drawTransformedTexture(&image, &homogeneous, 1.0, wrapModes);
    fbr.endRender(1);
    const std::vector<Rgba> pixels = readBack(fbr.outputTextures.at(0).get());
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const Rgba& p = pixels[static_cast<size_t>(y * side + x)];
            ASSERT_EQ(p[3], 255) << "covered at " << x << "," << y;
            if (x >= side / 2 + 2 || y >= side / 2 + 2)
            {
                ASSERT_EQ(p, (Rgba{0, 0, 0, 255})) << "black outside at " << x << "," << y;
            }
        }

    glm::mat3 nearIdentity(1.0f);
    nearIdentity[2][0] = 1.0e-12f;
    kavel::Homogeneous2dTransform almost(nearIdentity);
    kavel::FrameBufferRenderer& direct = makeTarget(side, side);
    ASSERT_TRUE(beginFrame());
    direct.renderer->drawTransformedTexture(&image, &almost, 1.0, wrapModes);
    EXPECT_NE(resources().textureWithOpacity.texture.get(), &resources().modifyPositionTexture);
    EXPECT_EQ(resources().textureWithOpacity.texture.get(), &image);
    direct.endRender(1);
    expectPixels(readBack(direct.outputTextures.at(0).get()), side, offscreentest::patternAt);
    image.releaseImage();
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// The grid's rows are strips cut by the restart index: drawn as triangles
// inside a rectangle, nothing lands outside it and nothing inside is missed.
TEST_F(TextureDrawingOnTarget, AGridDrawnAsTrianglesLeavesNoStrayTriangle)
{
    kavel::FrameBufferRenderer& fbr = makeTarget(side, side);
    ASSERT_TRUE(beginFrame());
    kavel::ConcreteGraphicsRenderer& renderer = *fbr.renderer;
    renderer.pushWindowMatrix(rectangle(0.25f, 0.25f, 0.75f, 0.75f));
    renderer.drawGeometry(*resources().getUniformColorShader(glm::vec4(0.0f, 1.0f, 0.0f, 1.0f)),
                          resources().grid4Geometry, graphics::GeometryType::triangles);
    renderer.popWindowMatrix();
    fbr.endRender(1);
    expectPixels(readBack(fbr.outputTextures.at(0).get()), side, [](int x, int y) {
        const bool inside = x >= side / 4 && x < 3 * side / 4 && y >= side / 4 && y < 3 * side / 4;
        return inside ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 0};
    });
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
