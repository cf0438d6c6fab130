// The answers of the renderer interface's own slots, of the renderer that
// draws nothing, and the state they share between renderers.

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <graphics/ShaderSourceCode.h>
#include <graphics/TransformFeedback.h>

#include <qix/containers/Buffer.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Implements the abstract slots only, so that every other slot answers as
// the interface's base does.
class SlotTestBareRenderer : public kavel::GraphicsRenderer
{
public:
    glm::ivec2 getTargetResolution() const override { return {7, 5}; }
    void setCamera(const glm::mat4&, const glm::mat4&, kavel::Camera*) override {}
    kavel::Camera* getCamera() const override { return nullptr; }
    bool isInsideCamera() const override { return false; }
    void pushLightShaders(const std::vector<kavel::LightShader*>&) override {}
    void popLightShaders(int) override {}
    void getLightShaders(bool, std::vector<kavel::LightShader*>&) const override {}
    glm::mat4 getModelToWindowMatrix() const override { return glm::mat4(2.0f); }
    kavel::GraphicsStandardResources* getStandardResources() override { return nullptr; }
    void flipFrontFace() override {}
    bool isFrontFaceClockwise() const override { return true; }
    void beginGroup(int, int) override {}
    void endGroup() override {}
    bool beginUniformColorDraw(const glm::vec4&) override { return false; }
    void endColorDraw() override {}
    void addHelper(kavel::Element&) override {}
    void addHelpersFrom(kavel::HelpersHost*) override {}
    void clearHelpers() override {}
    const std::vector<kavel::HelperRecord>& getHelpers() const override { return helpers; }

    std::vector<kavel::HelperRecord> helpers;
};

class SlotTestColorShader : public kavel::FragmentColorShader
{
};

class SlotTestVertexShader : public graphics::VertexShader
{
};

class SlotTestFragmentShader : public graphics::FragmentShader
{
};

// What a renderer answers, slot by slot, as text.
struct SlotTestAnswer
{
    const char* slot;
    std::function<juce::String(kavel::GraphicsRenderer&)> ask;
};

juce::String slotTestMatrixText(const glm::mat4& m)
{
    return m == glm::mat4(1.0f) ? juce::String("identity") : juce::String("not identity");
}

juce::String slotTestFlag(bool b)
{
    return b ? "true" : "false";
}

const std::vector<SlotTestAnswer>& slotTestQueries()
{
    static const std::vector<SlotTestAnswer> queries = {
        {"getGraphicsContext", [](auto& r) { return slotTestFlag(r.getGraphicsContext() == nullptr); }},
        {"getFrameBufferRenderer", [](auto& r) { return slotTestFlag(r.getFrameBufferRenderer() == nullptr); }},
        {"getWindowMatrix", [](auto& r) { return slotTestMatrixText(r.getWindowMatrix()); }},
        {"getProjectionMatrix", [](auto& r) { return slotTestMatrixText(r.getProjectionMatrix()); }},
        {"getViewMatrix", [](auto& r) { return slotTestMatrixText(r.getViewMatrix()); }},
        {"getModelMatrix", [](auto& r) { return slotTestMatrixText(r.getModelMatrix()); }},
        {"isDrawing", [](auto& r) { return slotTestFlag(r.isDrawing()); }},
        {"pushTransformFeedback",
         [](auto& r) {
             graphics::TransformFeedback capture;
             return slotTestFlag(r.pushTransformFeedback(capture, 0));
         }},
        {"beginDraw",
         [](auto& r) {
             SlotTestColorShader shader;
             return slotTestFlag(r.beginDraw(shader, nullptr));
         }},
        {"bindShaderChain",
         [](auto& r) {
             SlotTestVertexShader vertex;
             SlotTestFragmentShader fragment;
             return slotTestFlag(r.bindShaderChain(vertex, nullptr, fragment));
         }},
    };
    return queries;
}

// Calls every slot whose base or dummy answer is to ignore the call.
void slotTestCallEveryIgnoredSlot(kavel::GraphicsRenderer& r)
{
    const glm::mat4 m(3.0f);
    const glm::vec3 p(1.0f, 2.0f, 3.0f);
    graphics::TransformFeedback capture;
    qix::BufferArray arrays;
    qix::UInt32Buffer indices;
    SlotTestColorShader colorShader;
    SlotTestFragmentShader fragmentShader;

    r.setFrameBufferRenderer(nullptr);
    r.pushWindowMatrix(m);
    r.enterCamera();
    r.advanceDrawDepth();
    r.pushModelMatrix(m);
    r.pushDepthState(true, false);
    r.pushBlendingMode(5);
    r.beginDraw(colorShader, nullptr);
    r.drawPoint(p, 4.0f);
    r.drawDisc(p, 2.0f);
    r.drawLine(p, -p);
    r.drawArc(p, p, -p, 0.0f, 1.0f);
    r.drawQuad();
    r.drawTriangle(p, p, -p);
    r.drawArrays(arrays, 6, 0, 3, 1);
    r.drawElements(arrays, 6, indices, 1);
    r.drawTransformFeedback(capture, 6, 1);
    r.drawFullScreen(fragmentShader);
    r.endDraw();
    r.popTransformFeedback();
    r.popBlendingMode();
    r.popDepthState();
    r.popModelMatrix();
    r.leaveCamera();
    r.popWindowMatrix();
}

TEST(RendererSlots, BaseAnswersOfEveryNonAbstractSlotAndIgnoresTheRest)
{
    SlotTestBareRenderer renderer;
    const std::map<juce::String, juce::String> expected = {
        {"getGraphicsContext", "true"},  {"getFrameBufferRenderer", "true"},
        {"getWindowMatrix", "identity"}, {"getProjectionMatrix", "identity"},
        {"getViewMatrix", "identity"},   {"getModelMatrix", "identity"},
        {"isDrawing", "true"},           {"pushTransformFeedback", "false"},
        {"beginDraw", "true"},           {"bindShaderChain", "false"}};
    for (int round = 0; round < 2; ++round)
    {
        // The second round asks again after every ignored slot was called.
        for (const auto& q : slotTestQueries())
            EXPECT_EQ(q.ask(renderer), expected.at(q.slot)) << q.slot << " round " << round;
        slotTestCallEveryIgnoredSlot(renderer);
    }
}

TEST(RendererSlots, DummyAnswersAndAcceptsEveryPushPopAndDraw)
{
    kavel::DummyGraphicsRenderer renderer;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        for (const auto& q : slotTestQueries())
        {
            const juce::String expected =
                juce::String(q.slot) == "pushTransformFeedback" || juce::String(q.slot) == "bindShaderChain"
                    ? "false"
                    : (juce::String(q.slot).endsWith("Matrix") ? "identity" : "true");
            EXPECT_EQ(q.ask(renderer), expected) << q.slot;
        }
        EXPECT_TRUE(renderer.isInsideCamera());
        EXPECT_EQ(renderer.getTargetResolution(), glm::ivec2(0, 0));
        EXPECT_EQ(renderer.getModelToWindowMatrix(), glm::mat4(1.0f));
        EXPECT_EQ(renderer.getCamera(), nullptr);
        EXPECT_FALSE(renderer.isFrontFaceClockwise());
        EXPECT_TRUE(renderer.getHelpers().empty());

        slotTestCallEveryIgnoredSlot(renderer);
        renderer.setCamera(glm::mat4(2.0f), glm::mat4(3.0f), nullptr);
        renderer.pushLightShaders({nullptr});
        renderer.popLightShaders(1);
        renderer.flipFrontFace();
        renderer.beginGroup(1, 3);
        renderer.endGroup();
        renderer.clearHelpers();
        renderer.addHelpersFrom(&renderer);
        renderer.pushMatrices({glm::mat4(2.0f), glm::mat4(2.0f), glm::mat4(2.0f), glm::mat4(2.0f), true});
        renderer.drawArrow(glm::vec3(0.0f), glm::vec3(1.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        renderer.drawDashedLine(glm::vec3(0.0f), glm::vec3(1.0f), 0.1f, 0.1f);
    }
}

TEST(RendererSlots, DummyLeavesTheLightListAsItIs)
{
    kavel::DummyGraphicsRenderer renderer;
    auto* marker = reinterpret_cast<kavel::LightShader*>(&renderer);
    std::vector<kavel::LightShader*> lights{marker};
    renderer.pushLightShaders({nullptr, nullptr});
    renderer.getLightShaders(true, lights);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0], marker);
}

TEST(RendererSlots, DummiesShareOneEmptyHelperListAndOneStandardResources)
{
    kavel::DummyGraphicsRenderer first;
    auto* second = new kavel::DummyGraphicsRenderer();
    EXPECT_EQ(&first.getHelpers(), &second->getHelpers());

    kavel::GraphicsStandardResources* resources = first.getStandardResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(second->getStandardResources(), resources);
    delete second;
    EXPECT_EQ(first.getStandardResources(), resources) << "the resources outlive the dummy that made them";

    kavel::DummyGraphicsRenderer::releaseSharedStandardResources();
    kavel::DummyGraphicsRenderer::releaseSharedStandardResources();
    EXPECT_NE(first.getStandardResources(), nullptr) << "made again on the next request";
    kavel::DummyGraphicsRenderer::releaseSharedStandardResources();
}

TEST(RendererSlots, DummiesOnTwoThreadsAtOnceGetTheSameStandardResources)
{
    for (int round = 0; round < 20; ++round)
    {
        kavel::GraphicsStandardResources* seen[2] = {nullptr, nullptr};
        std::thread other([&] {
            kavel::DummyGraphicsRenderer r;
            seen[1] = r.getStandardResources();
        });
        kavel::DummyGraphicsRenderer r;
        seen[0] = r.getStandardResources();
        other.join();
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]);
        kavel::DummyGraphicsRenderer::releaseSharedStandardResources();
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
