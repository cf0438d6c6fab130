// The ray-traced renderables' 3D draw as a recording renderer sees it: the
// passes and projections they draw in, the matrices and canvas their texture
// and modifiers get, and the order of the depth state, blending mode and
// texture draw.

#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Renderable/RayTracedRenderable.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class RecordedRayTexture : public kavel::RayTracedTexture
{
    QIX_CLASS(RecordedRayTexture, RayTracedTexture, .abstract = false)
};

class RecordedRayRenderable : public kavel::RayTracedRenderable
{
public:
    RecordedRayRenderable() { texture.setOwner(this); }

    RecordedRayTexture texture;
    bool answersTexture = true;
    bool depthTest = true;
    bool depthWrite = false;
    bool withoutPerspective = true;
    glm::mat4 modelView{1.0f};

    kavel::RayTracedTexture* getRayTracedTexture(kavel::GraphicsRenderer& /*renderer*/) override
    {
        return answersTexture ? &texture : nullptr;
    }
    void getDepthState(bool& test, bool& write) const override
    {
        test = depthTest;
        write = depthWrite;
    }
    bool rendersWithoutPerspective() const override { return withoutPerspective; }
    glm::mat4 getModelViewMatrix(kavel::GraphicsRenderer& /*renderer*/) const override { return modelView; }

    QIX_CLASS(RecordedRayRenderable, RayTracedRenderable)
};

// Writes down what it was given, and answers a picture of its own or none.
class RecordedRayModifier : public kavel::LayerModifier
{
public:
    kavel::UniformTexture picture;
    bool answers = true;
    kavel::LayerTexture seen;
    glm::vec2 seenResolution{0.0f};

    kavel::Texture* modify(const kavel::LayerTexture& input) override
    {
        seen = input;
        seenResolution = input.canvas != nullptr ? input.canvas->getResolution() : glm::vec2(0.0f);
        return answers ? &picture : nullptr;
    }

    QIX_CLASS(RecordedRayModifier, LayerModifier)
};

class RayDrawTestLibrary : public qix::Library
{
public:
    RayDrawTestLibrary()
    {
        declare<RecordedRayTexture>();
        declare<RecordedRayRenderable>();
        declare<RecordedRayModifier>();
    }
    juce::String getName() const override { return "RayDrawTest"; }
};

// Answers the camera and target it is given, and writes down the depth
// states, blending modes and texture draws.
class RayDrawRecorder : public typetest::RecordingRenderer
{
public:
    glm::mat4 projection{1.0f};
    glm::mat4 view{1.0f};
    glm::ivec2 resolution{96, 54};
    const kavel::Texture* drawnTexture = nullptr;

    glm::ivec2 getTargetResolution() const override { return resolution; }
    glm::mat4 getProjectionMatrix() const override { return projection; }
    glm::mat4 getViewMatrix() const override { return view; }
    void pushDepthState(bool test, bool write) override
    {
        passCalls.add(juce::String("pushDepth ") + (test ? "test" : "-") + " " + (write ? "write" : "-"));
    }
    void popDepthState() override { passCalls.add("popDepth"); }
    void pushBlendingMode(int32_t mode) override { passCalls.add("pushBlending " + juce::String(mode)); }
    void popBlendingMode() override { passCalls.add("popBlending"); }
    bool beginDraw(kavel::FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader) override
    {
        if (auto* textured = dynamic_cast<kavel::TextureFragmentColorShader*>(&colorShader))
        {
            drawnTexture = textured->texture.get();
            passCalls.add("draw at " + text(static_cast<float>(textured->opacity.getValue())));
        }
        return RecordingRenderer::beginDraw(colorShader, geometryShader);
    }
};

const glm::mat4 perspective = glm::perspective(glm::radians(50.0f), 1.5f, 0.1f, 20.0f);

class RayTracedRenderableDraws : public renderabletest::RenderableTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new RayDrawTestLibrary()); }

    void SetUp() override
    {
        RenderableTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        renderable = new RecordedRayRenderable();
        modifier = new RecordedRayModifier();
        renderable->modifiers.append(modifier, false);
        recorder.projection = perspective;
    }

    void TearDown() override
    {
        modifier = nullptr;
        renderable = nullptr;
        RenderableTest::TearDown();
    }

    juce::String drawOnce(kavel::LayerInterpreter& interpreter)
    {
        recorder.passCalls.clear();
        renderable->render3d(recorder, interpreter);
        return recorder.passCalls.joinIntoString(", ");
    }

    juce::String drawOnce()
    {
        layertest::TestLayerInterpreter interpreter;
        return drawOnce(interpreter);
    }

    qix::Ref<RecordedRayRenderable> renderable;
    RecordedRayModifier* modifier = nullptr;
    RayDrawRecorder recorder;
};

TEST_F(RayTracedRenderableDraws, TheyDrawOnlyInPassesAndUnderProjectionsTheyAccept)
{
    const juce::String drawn = "pushDepth test -, pushBlending " + juce::String(kavel::BlendingMode::normal)
                               + ", draw at 1, beginDraw, endDraw, popBlending, popDepth";
    const glm::mat4 orthographic = glm::ortho(-3.0f, 3.0f, -2.0f, 2.0f, 0.1f, 20.0f);
    // Columns along the axes, one of them negative: still no perspective.
    const glm::mat4 mirrored = glm::scale(glm::mat4(1.0f), {1.0f, -2.0f, 0.5f});
    struct Case
    {
        const char* what;
        bool draws3d;
        bool depthOnly;
        bool depthWrite;
        bool withoutPerspective;
        glm::mat4 projection;
        bool drawn;
    };
    const Case cases[] = {
        {"a pass drawing no 3D renderer", false, false, true, true, perspective, false},
        {"a depth-only pass, no depth written", true, true, false, true, perspective, false},
        {"a depth-only pass, depth written", true, true, true, true, perspective, true},
        {"perspective", true, false, false, false, perspective, true},
        {"orthographic", true, false, false, false, orthographic, false},
        {"identity", true, false, false, false, glm::mat4(1.0f), false},
        {"axes mirrored and scaled", true, false, false, false, mirrored, false},
        {"orthographic, accepted", true, false, false, true, orthographic, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        renderable->depthWrite = c.depthWrite;
        renderable->withoutPerspective = c.withoutPerspective;
        recorder.projection = c.projection;
        layertest::TestLayerInterpreter interpreter;
        interpreter.draws3d = c.draws3d;
        interpreter.depthOnly = c.depthOnly;
        juce::String expected = drawn;
        if (c.depthWrite)
            expected = expected.replace("pushDepth test -", "pushDepth test write");
        EXPECT_EQ(drawOnce(interpreter), c.drawn ? expected : juce::String());
        EXPECT_EQ(renderable->writesDepth(), c.depthWrite);
    }
    EXPECT_TRUE(kavel::isProjectionWithoutPerspective(orthographic));
    EXPECT_FALSE(kavel::isProjectionWithoutPerspective(perspective));
}

TEST_F(RayTracedRenderableDraws, TheTextureGoesThroughTheModifiersUnderTheDepthStateWithTheBlendingAndOpacity)
{
    renderable->opacity.setValue(0.25, false);
    renderable->blendingMode.setValue(kavel::BlendingMode::multiply);
    EXPECT_EQ(drawOnce(), "pushDepth test -, pushBlending 5, draw at 0.25, beginDraw, endDraw, popBlending, popDepth");
    EXPECT_EQ(modifier->seen.texture, &renderable->texture);
    EXPECT_EQ(modifier->seen.depthMap, nullptr);
    EXPECT_EQ(modifier->seen.canvas, &renderable->canvas);
    EXPECT_EQ(modifier->seenResolution, glm::vec2(96.0f, 54.0f)) << "the target's, before the modifiers run";
    EXPECT_EQ(&renderable->outputTexture, recorder.drawnTexture);
    EXPECT_EQ(renderable->outputTexture.texture.get(), &modifier->picture);

    // No picture from the modifiers: the depth state is still given back.
    modifier->answers = false;
    EXPECT_EQ(drawOnce(), "pushDepth test -, popDepth");
    // No texture: nothing at all.
    renderable->answersTexture = false;
    EXPECT_EQ(drawOnce(), "");

    // Nothing is collected as a scene target.
    kavel::SceneTargetSet targets;
    renderable->collectSceneTargets(targets, false);
    EXPECT_TRUE(targets.empty());
}

TEST_F(RayTracedRenderableDraws, TheTextureHoldsTheInversesWrittenOnlyWhenTheyChange)
{
    recorder.view = glm::lookAt(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    renderable->modelView = recorder.view * glm::translate(glm::mat4(1.0f), {0.5f, -1.0f, 2.0f});
    drawOnce();
    const auto near = [](const glm::mat4& a, const glm::mat4& b) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (std::abs(a[c][r] - b[c][r]) > 1e-5f)
                    return false;
        return true;
    };
    EXPECT_TRUE(near(renderable->texture.inverseProjectionMatrix.getMatrix(), glm::inverse(perspective)));
    EXPECT_TRUE(near(renderable->texture.inverseModelViewMatrix.getMatrix(), glm::inverse(renderable->modelView)));

    // The base casts the rays with the renderer's view times its model.
    EXPECT_TRUE(near(renderable->RayTracedRenderable::getModelViewMatrix(recorder), recorder.view));

    struct Step
    {
        const char* what;
        float change;
        bool written;
    };
    const Step steps[] = {{"the same camera", 0.0f, false},
                          {"a change within the tolerance", 1e-6f, false},
                          {"a change beyond it", 1e-3f, true}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        const glm::mat4 projectionBefore = renderable->texture.inverseProjectionMatrix.getMatrix();
        const glm::mat4 modelViewBefore = renderable->texture.inverseModelViewMatrix.getMatrix();
        recorder.projection = glm::inverse(renderable->texture.inverseProjectionMatrix.getMatrix());
        recorder.projection[3][0] += s.change;
        renderable->modelView = glm::inverse(renderable->texture.inverseModelViewMatrix.getMatrix());
        renderable->modelView[3][1] += s.change;
        drawOnce();
        // The round trip through the inverse alone moves the last bits.
        EXPECT_EQ(renderable->texture.inverseProjectionMatrix.getMatrix() != projectionBefore, s.written);
        EXPECT_EQ(renderable->texture.inverseModelViewMatrix.getMatrix() != modelViewBefore, s.written);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
