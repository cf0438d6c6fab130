// The sky box drawn under a camera with a map of the tests' own that answers
// each looked-up direction as a colour: what it shows, when it draws
// nothing, its depth state and its friendly name.

#include "Plugins/Layer/RayTraced/RayTracedTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/RayTraced/SkyboxRenderable.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using raytracedtest::Frame;
using raytracedtest::Shot;

class SkyboxRenderables : public raytracedtest::RayTracedTest
{
protected:
    void SetUp() override
    {
        RayTracedTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        sky = make<kavel::SkyboxRenderable>("SkyboxRenderable");
        ASSERT_NE(sky.get(), nullptr);
        generator = qix::Object::castTo<raytracedtest::SkyTestMapGenerator>(sky->map.get());
        ASSERT_NE(generator, nullptr) << "the default generator";
        generator->map.rotationMatrix.setMatrix(rotation);
    }

    void TearDown() override
    {
        generator = nullptr;
        sky = nullptr;
        RayTracedTest::TearDown();
    }

    // The map's turned lookup of the ray through each pixel; alpha is the
    // lookup's scale times 1000.
    static ::testing::AssertionResult showsTheSky(const Frame& frame, const Shot& shot)
    {
        int mismatches = 0;
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        for (int row = 0; row < shot.height; ++row)
            for (int x = 0; x < shot.width; ++x)
            {
                const glm::vec3 direction = rotation * rayDirection(shot, x, row);
                const glm::vec4 expected(direction * 0.5f + 0.5f, 1.0f);
                const glm::vec4 seen = frame.at(x, row);
                if (glm::distance(seen, expected) > 1e-3f && ++mismatches <= 4)
                    result << "pixel (" << x << ", " << row << ") is (" << seen.r << ", " << seen.g << ", " << seen.b
                           << ", " << seen.a << "); ";
            }
        if (mismatches == 0)
            return ::testing::AssertionSuccess();
        return result << mismatches << " pixels differ";
    }

    static Shot lookingAlong(const glm::vec3& eye, const glm::vec3& direction)
    {
        Shot shot;
        shot.view = glm::lookAt(eye, eye + direction, glm::vec3(0.0f, 1.0f, 0.0f));
        return shot;
    }

    inline static const glm::mat3 rotation =
        glm::mat3(glm::rotate(glm::mat4(1.0f), 0.6f, glm::normalize(glm::vec3(0.2f, 1.0f, 0.1f))));

    qix::Ref<kavel::SkyboxRenderable> sky;
    raytracedtest::SkyTestMapGenerator* generator = nullptr;
};

TEST_F(SkyboxRenderables, EachPixelShowsTheMapAlongItsRayWhereverTheCameraStands)
{
    const Shot first = lookingAlong(glm::vec3(0.0f), glm::vec3(0.3f, -0.2f, -1.0f));
    const Frame seen = draw(*sky, first);
    EXPECT_TRUE(showsTheSky(seen, first));
    EXPECT_EQ(sky->texture.map.get(), &generator->map);

    const Shot moved = lookingAlong(glm::vec3(40.0f, -3.0f, 12.0f), glm::vec3(0.3f, -0.2f, -1.0f));
    const Frame afterMoving = draw(*sky, moved);
    EXPECT_TRUE(showsTheSky(afterMoving, moved));
    float largest = 0.0f;
    for (size_t k = 0; k < seen.pixels.size(); ++k)
        largest = std::max(largest, glm::distance(seen.pixels[k], afterMoving.pixels[k]));
    EXPECT_LT(largest, 1e-4f) << "moving without turning changes nothing";

    const Shot turned = lookingAlong(glm::vec3(0.0f), glm::vec3(1.0f, 0.1f, -0.4f));
    const Frame afterTurning = draw(*sky, turned);
    EXPECT_TRUE(showsTheSky(afterTurning, turned));
    EXPECT_GT(glm::distance(afterTurning.at(32, 32), seen.at(32, 32)), 0.05f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(SkyboxRenderables, ItDrawsNothingWithoutAMapNorUnderAnOrthographicCameraNorInDepthOnlyPasses)
{
    struct Case
    {
        const char* what;
        bool orthographic;
        bool depthOnly;
        bool noGenerator;
        bool noMap;
        bool drawn;
    };
    const Case cases[] = {
        {"perspective camera", false, false, false, false, true},
        {"orthographic camera", true, false, false, false, false},
        {"depth-only pass", false, true, false, false, false},
        {"a generator answering no map", false, false, false, true, false},
        {"no generator", false, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        generator->answersNone = c.noMap;
        if (c.noGenerator)
        {
            generator = nullptr;
            sky->map.set(nullptr, true);
        }
        Shot shot = lookingAlong(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
        if (c.orthographic)
            shot.projection = raytracedtest::orthographicProjection();
        layertest::TestLayerInterpreter interpreter;
        interpreter.depthOnly = c.depthOnly;
        const Frame frame = draw({sky.get()}, shot, interpreter);
        EXPECT_EQ(countDrawn(frame), c.drawn ? 64 * 64 : 0);
        EXPECT_EQ(countDepthWritten(frame), 0) << "the sky writes no depth";
        EXPECT_FALSE(sky->writesDepth());
        if (generator != nullptr)
            generator->answersNone = false;
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(SkyboxRenderables, ItIsNamedAfterItsGeneratorAndFallsBackWithoutOne)
{
    EXPECT_EQ(sky->getFriendlyName(), "Skybox " + generator->getFriendlyName());
    generator->label.setValue("Dawn", true);
    EXPECT_EQ(sky->getFriendlyName(), "Skybox Dawn");
    sky->map.set(nullptr, true);
    generator = nullptr;
    EXPECT_EQ(sky->getFriendlyName(), sky->RayTracedRenderable::getDefaultFriendlyName());
    EXPECT_FALSE(sky->getFriendlyName().startsWith("Skybox "));
}

TEST_F(SkyboxRenderables, ItsProgramLinksAsGlsl)
{
    kavel::DummyGraphicsRenderer dummy;
    ASSERT_NE(sky->getRayTracedTexture(dummy), nullptr);
    kavel::TextureFragmentColorShader colour;
    colour.texture.set(&sky->texture, false);
    kavel::StraightBlendFragmentShader blend;
    blend.colorShader.set(&colour, false);
    kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
    kavel::GraphicsRendererGlobals globals;
    const juce::String vertexText = sdkshadertest::generateStage(gpu(), vertexStage, kglsl::VertexStage, &globals);
    const juce::String fragmentText = sdkshadertest::generateStage(gpu(), blend, kglsl::FragmentStage, &globals);
    ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty());
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    blend.colorShader.set(nullptr, false);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
