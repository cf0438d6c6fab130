// A node renderer drawn for real on Mesa: a 2 x 2 m plane node in a
// composition, its test renderer holding one layer-based diffuse component
// over a generator of 2 x 2 texels, lit by one test point light, read back
// and compared with the diffuse term computed here; and the three component
// sources through the validator in a lit chain.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Node/LightTestSupport.h"
#include "KavelSDK/Node/NodeRendererTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/ReadScale.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/SurfaceComponent.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/Vector.h>

#include <kglsl/ProgramSignature.h>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A picture of 2 x 2 texels, uploaded by the test.
class TwoByTwoTestGenerator : public kavel::LayerGenerator
{
public:
    TwoByTwoTestGenerator() { picture.setOwner(this); }

    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return glm::vec2(2.0f); }

    kavel::OwnedImageTexture picture;

    QIX_CLASS(TwoByTwoTestGenerator, LayerGenerator)
};

// Its map is the one uniform direction map.
class UniformTestDirectional : public kavel::DirectionalMap
{
    QIX_CLASS(UniformTestDirectional, DirectionalMap, .abstract = false,
              .attributes = {{"shaderSourceCode", "\"#include \\\"DirectionalMap.kglsl\\\"\n"
                                                  "struct UniformTestDirectional : DirectionalMap {\n"
                                                  "  vec4 compute(vec3 direction, float scale) { return vec4(1.0); "
                                                  "} };\n\""}})
};

class DrawingTestLibrary : public renderertest::RendererTestLibrary
{
public:
    DrawingTestLibrary()
    {
        declare<lighttest::PointTestLightShader>();
        declare<lighttest::PointTestLight>();
        declare<TwoByTwoTestGenerator>();
        declare<UniformTestDirectional>();
    }
    juce::String getName() const override { return "NodeRendererDrawingTest"; }
};

// The texels, (column, row) with row 0 the image's first.
const glm::vec3 texels[2][2] = {{{0.9f, 0.2f, 0.1f}, {0.2f, 0.3f, 0.9f}}, {{0.1f, 0.8f, 0.3f}, {0.7f, 0.7f, 0.2f}}};
const glm::vec3 reflectance(0.8f, 0.6f, 0.4f);
const glm::vec3 lightPosition(0.3f, 1.5f, 0.8f);
constexpr float grey = 0.5f;

class NodeRendererOnMesa : public elementtest::ElementTest
{
protected:
    static constexpr int side = 128;

    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new DrawingTestLibrary()); }

    void SetUp() override
    {
        ElementTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        gpu = dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
        ASSERT_NE(gpu, nullptr);
    }

    void TearDown() override
    {
        if (generator != nullptr)
            generator->picture.releaseImage();
        task->space.clearRootElement();
        compo = nullptr;
        ElementTest::TearDown();
    }

    // The composition over grey: the plane node, drawn by the test renderer
    // with its diffuse component, and the point light.
    void makeCompo()
    {
        compo = new kavel::Compo();
        compo->processor.resolution.setResolution(side, side);
        compo->background.setValue(grey, grey, grey, 1.0);
        auto* light = qix::Object::castTo<lighttest::PointTestLight>(qix::findClass("PointTestLight")->createObject());
        compo->renderables.append(light, false);
        kavel::Placement3d* placement = light->placement.get();
        auto* position = placement != nullptr
                             ? dynamic_cast<graphics::Vector3d*>(placement->getVariableByName("position"))
                             : nullptr;
        ASSERT_NE(position, nullptr);
        position->setVector(lightPosition, false);

        node = new kavel::Node();
        auto* plane = new kavel::PlaneNodeGenerator();
        plane->size.setSize(2.0, 2.0, false);
        node->setGenerator(plane);
        renderer = qix::Object::castTo<renderertest::ComponentsTestRenderer>(
            qix::findClass("ComponentsTestRenderer")->createObject());
        renderer->depthBuffer.alphaThreshold.setValue(0.0, false);
        component = qix::Object::castTo<kavel::LayerBasedSurfaceComponent>(
            qix::findClass("LayerBasedSurfaceComponent(DiffuseTestComponentShader)")->createObject());
        generator = new TwoByTwoTestGenerator();
        component->map.set(generator, false);
        renderer->components.append(component, false);
        node->users.append(renderer, false);
        compo->renderables.append(node, false);
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));

        auto* diffuse = qix::Object::castTo<renderertest::DiffuseTestComponentShader>(component->getShader());
        ASSERT_NE(diffuse, nullptr);
        diffuse->reflectance.setVector(reflectance, false);
        juce::Image image(juce::Image::ARGB, 2, 2, false);
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
            {
                const glm::vec3 t = texels[x][y];
                image.setPixelAt(x, y, juce::Colour::fromFloatRGBA(t.r, t.g, t.b, 1.0f));
            }
        generator->picture.sampler.samplingParameters.anisotropy.setValue(1, false);
        generator->picture.sampler.samplingParameters.minificationFilter.setValue(false, false);
        generator->picture.sampler.samplingParameters.magnificationFilter.setValue(false, false);
        generator->picture.setImage(*gpu, image);
    }

    // The composition's picture of the next frame, rows from the bottom,
    // read as an output presents it at its own size: with anisotropy 1. The
    // composition's sampler asks for 16, and llvmpipe's anisotropic filter
    // averages a footprint wider than a pixel even at that scale, which
    // would mix each pixel with its neighbours by up to a third.
    std::vector<glm::vec4> readCompo()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
        gpu->resetRenderState();
        kavel::Texture* texture = compo->updateTexture();
        if (texture == nullptr)
            return {};
        const bool sameScale = kavel::textureDrawMagnifiesOrKeepsScale(*texture, glm::mat4(1.0f), glm::vec2(side));
        EXPECT_TRUE(sameScale) << "the picture is read at its own size";
        const kavel::ScopedMagnifiedReads reads(gpu, sameScale);
        return offscreentest::drawFrame(
            *gpu, side, side, glm::vec4(0.0f), [texture](kavel::GraphicsRenderer& r) { r.drawTexture(texture, 1.0); },
            graphics::PixelType::hdr32Bits);
    }

    // Where the pixel's ray, from the bottom row up, meets the plane, in
    // node coordinates; none off the plane or within a tenth of its edges.
    std::optional<glm::vec3> planeAt(int x, int y) const
    {
        const glm::mat4 inverse = glm::inverse(projection * view);
        // The camera's projection answers target coordinates: the unit square, y downward.
        const glm::vec2 target((x + 0.5f) / side, 1.0f - (y + 0.5f) / side);
        const glm::vec4 nearPoint = inverse * glm::vec4(target, -1.0f, 1.0f);
        const glm::vec4 farPoint = inverse * glm::vec4(target, 1.0f, 1.0f);
        const glm::vec3 origin = glm::vec3(nearPoint) / nearPoint.w;
        const glm::vec3 direction = glm::vec3(farPoint) / farPoint.w - origin;
        if (std::abs(direction.y) < 1e-6f)
            return std::nullopt;
        const glm::vec3 hit = origin - (origin.y / direction.y) * direction;
        if (std::abs(hit.x) > 0.9f || std::abs(hit.z) > 0.9f)
            return std::nullopt;
        return hit;
    }

    glm::vec3 eye() const { return glm::vec3(glm::inverse(view)[3]); }

    // The diffuse term at the plane point with the texture tiled by the scale:
    // texture u along x, v along z, each texel half of it.
    std::optional<glm::vec3> expectedAt(const glm::vec3& p, const glm::vec2& scale) const
    {
        const glm::vec2 texel = glm::vec2((p.x + 1.0f) * 0.5f, (p.z + 1.0f) * 0.5f) * scale * 2.0f;
        const glm::vec2 within = texel - glm::floor(texel);
        // Away from the texels' borders, where nearest sampling is unambiguous.
        if (within.x < 0.15f || within.x > 0.85f || within.y < 0.15f || within.y > 0.85f)
            return std::nullopt;
        const auto column = static_cast<int>(std::floor(texel.x)) % 2;
        const auto row = static_cast<int>(std::floor(texel.y)) % 2;
        const glm::vec3 normal(0.0f, eye().y > 0.0f ? 1.0f : -1.0f, 0.0f);
        const float lit = std::clamp(glm::dot(glm::normalize(lightPosition - p), normal), 0.0f, 1.0f);
        return reflectance * texels[column][row] * lit;
    }

    // Each pixel on the plane, away from texel borders, against the reference
    // made of the diffuse term at that point.
    void expectPlane(const std::vector<glm::vec4>& pixels, const glm::vec2& scale,
                     const std::function<glm::vec3(const glm::vec3&)>& over)
    {
        ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
        int compared = 0;
        int mismatches = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const auto p = planeAt(x, y);
                const auto diffuse = p.has_value() ? expectedAt(*p, scale) : std::nullopt;
                if (!diffuse.has_value())
                    continue;
                ++compared;
                const glm::vec3 expected = over(*diffuse);
                const glm::vec4 actual = pixels[static_cast<size_t>(y * side + x)];
                for (int k = 0; k < 3; ++k)
                    if (!(std::abs(actual[k] - expected[k]) <= 2.0f / 255.0f) && ++mismatches <= 4)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << actual[k]
                                      << " instead of " << expected[k];
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(compared, side * side / 100) << "the plane is in view";
    }

    graphics::GLGraphicsContext* gpu = nullptr;
    qix::Ref<kavel::Compo> compo;
    kavel::Node* node = nullptr;
    renderertest::ComponentsTestRenderer* renderer = nullptr;
    kavel::LayerBasedSurfaceComponent* component = nullptr;
    TwoByTwoTestGenerator* generator = nullptr;
    glm::mat4 projection{1.0f};
    glm::mat4 view{1.0f};
};

TEST_F(NodeRendererOnMesa, ATexturedPlaneLitByAPointLightMatchesTheDiffuseTermAndItsBlending)
{
    makeCompo();
    ASSERT_FALSE(HasFatalFailure());
    compo->computeCameraMatrices(projection, view);
    ASSERT_GT(std::abs(eye().y), 0.1f) << "the camera sees the plane from one side";
    struct Case
    {
        const char* name;
        glm::vec2 scale;
        int64_t blendingMode;
        std::function<glm::vec3(const glm::vec3&)> over;
    };
    const Case cases[] = {
        {"the texels once, normal blending",
         {1.0f, 1.0f},
         kavel::BlendingMode::normal,
         [](const glm::vec3& d) { return d; }},
        {"scale (2, 3): twice across, three times up",
         {2.0f, 3.0f},
         kavel::BlendingMode::normal,
         [](const glm::vec3& d) { return d; }},
        {"multiply over grey",
         {1.0f, 1.0f},
         kavel::BlendingMode::multiply,
         [](const glm::vec3& d) { return d * grey; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* scale = dynamic_cast<kavel::Size2d*>(component->getVariableByName("scale"));
        ASSERT_NE(scale, nullptr);
        scale->linked.setValue(false, true);
        scale->setSize(c.scale.x, c.scale.y, true);
        renderer->blendingMode.setValue(c.blendingMode);
        expectPlane(readCompo(), c.scale, c.over);
    }

    renderer->activation.setValue(qix::ActivationState::inactive);
    const std::vector<glm::vec4> without = readCompo();
    ASSERT_EQ(without.size(), static_cast<size_t>(side * side));
    EXPECT_TRUE(std::all_of(without.begin(), without.end(), [](const glm::vec4& p) {
        return std::abs(p.r - grey) < 0.01f && std::abs(p.g - grey) < 0.01f && std::abs(p.b - grey) < 0.01f;
    })) << "a disabled renderer draws nothing";
}

TEST_F(NodeRendererOnMesa, TheComponentSourcesPassTheValidatorInALitChain)
{
    for (const char* name :
         {"SurfaceComponentShader", "LayerBasedSurfaceComponentShader", "DirectionalMapBasedSurfaceComponentShader"})
    {
        SCOPED_TRACE(name);
        const juce::String unit = juce::String(name) + ".kglsl";
        EXPECT_NE(gpu->getShaderLibrary()->getCompiledUnit(unit.toStdString()), nullptr);
    }
    kavel::FullVertexMask full;
    renderertest::DiffuseTestComponentShader diffuse;
    kavel::OwnedImageTexture texture;
    texture.setImage(*gpu, juce::Image(juce::Image::ARGB, 2, 2, true));
    diffuse.texture.set(&texture, false);
    renderertest::PlainTestComponentShader plain;
    renderertest::MapTestComponentShader mapped;
    UniformTestDirectional directional;
    mapped.map.set(&directional, false);
    lighttest::PointTestLightShader light;
    renderertest::ComponentsTestColorShader surface;
    for (kavel::SurfaceComponentShader* part :
         {static_cast<kavel::SurfaceComponentShader*>(&diffuse), static_cast<kavel::SurfaceComponentShader*>(&plain),
          static_cast<kavel::SurfaceComponentShader*>(&mapped)})
    {
        part->mask.set(&full, false);
        surface.components.add(part, false, false);
    }
    surface.lights.add(&light, false, false);
    kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
    kavel::GraphicsRendererGlobals globals;
    kavel::StraightBlendFragmentShader blend;
    blend.colorShader.set(&surface, false);
    const juce::String vertexText = sdkshadertest::generateStage(*gpu, vertexStage, kglsl::VertexStage, &globals);
    const juce::String fragmentText = sdkshadertest::generateStage(*gpu, blend, kglsl::FragmentStage, &globals);
    blend.colorShader.set(nullptr, false);
    ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty())
        << (reported.empty() ? juce::String() : reported.back());
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    EXPECT_TRUE(fragmentText.contains("computeWithWrapModes")) << fragmentText;
    texture.releaseImage();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
