#include "GraphicsTestSupport.h"

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsWindow.h>

#include <qix/containers/MemoryBlockDescription.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;

namespace
{
// Counts the virtual steps the guarded ones call.
class CountingOutput : public GraphicsOutput
{
public:
    std::pair<int32_t, int32_t> getSize() const override { return {1, 1}; }
    bool create(qix::ExecutionContext& context) override
    {
        ++creates;
        if (!succeed)
            context.error("no output");
        return succeed;
    }
    void destroy(qix::ExecutionContext&) override { ++destroys; }
    void renderFrame(GraphicsContext&) override { ++renders; }

    bool succeed = true;
    int creates = 0, destroys = 0, renders = 0;
};

class CountingCallback : public GraphicsOutputCallback
{
public:
    void render(GraphicsContext&, GraphicsOutput& output) override
    {
        ++renders;
        target = &output;
    }
    int renders = 0;
    GraphicsOutput* target = nullptr;
};

using Outputs = graphicstest::GraphicsTest;

// Only the callback is ever reached through the context; the window passes
// it along without calling it.
GraphicsContext& someContext()
{
    return *reinterpret_cast<GraphicsContext*>(alignof(GraphicsContext));
}

TEST_F(Outputs, EnsureCreatedCreatesOnceAndDestroyIfCreatedDestroysOnce)
{
    CountingOutput output;
    qix::ExecutionContext context;
    output.destroyIfCreated(&context);
    EXPECT_EQ(output.destroys, 0);
    output.ensureCreated(&context);
    output.ensureCreated(&context);
    EXPECT_EQ(output.creates, 1);
    EXPECT_TRUE(output.isCreated());
    output.destroyIfCreated(&context);
    output.destroyIfCreated(&context);
    EXPECT_EQ(output.destroys, 1);
    EXPECT_FALSE(output.isCreated());
}

TEST_F(Outputs, AFailedCreateStillRendersAndIsTriedAgain)
{
    CountingOutput output;
    output.succeed = false;
    output.ensureCreatedAndRender(someContext());
    output.ensureCreatedAndRender(someContext());
    EXPECT_EQ(output.creates, 2);
    EXPECT_EQ(output.renders, 2);
    EXPECT_FALSE(output.isCreated());
    output.succeed = true;
    output.ensureCreatedAndRender(someContext());
    output.ensureCreatedAndRender(someContext());
    EXPECT_EQ(output.creates, 3);
    EXPECT_EQ(output.renders, 4);
}

TEST_F(Outputs, DetachingACreatedOutputDestroysItOnce)
{
    CountingOutput output;
    qix::ExecutionContext context;
    output.ensureCreated(&context);
    output.detachVariables();
    output.detachVariables();
    EXPECT_EQ(output.destroys, 1);
}

TEST_F(Outputs, APlainWindowOpensNothingAndRendersThroughItsCallback)
{
    auto window = make<GraphicsWindow>("GraphicsWindow");
    ASSERT_TRUE(window);
    qix::ExecutionContext context;
    EXPECT_FALSE(window->create(context));
    EXPECT_EQ(window->getNativeWindowHandle(), 0u);
    EXPECT_EQ(window->getNativeContext(), nullptr);
    window->renderFrame(someContext()); // without a callback: nothing
    auto* callback = new CountingCallback();
    window->callback.set(callback, false);
    window->renderFrame(someContext());
    EXPECT_EQ(callback->renders, 1);
    EXPECT_EQ(callback->target, window.get());
    window->configuration.bounds.size.width.setValue(640, false);
    window->configuration.bounds.size.height.setValue(360, false);
    EXPECT_EQ(window->getSize(), std::make_pair(640, 360));
}

TEST_F(Outputs, APlainWindowDescribesAFixedBufferLayout)
{
    auto window = make<GraphicsWindow>("GraphicsWindow");
    window->configuration.name.setValue("Main", false);
    window->configuration.bounds.size.width.setValue(10, false);
    window->configuration.bounds.size.height.setValue(2, false);
    window->configuration.graphicsDeviceParameters.multiSampling.setValue(4, false);
    window->configuration.graphicsDeviceParameters.depthBufferBits.setValue(24, false);
    qix::MemoryBlockDescription description;
    window->describeMemory(description);
    EXPECT_EQ(description.identifier.getValue(), "Main");
    std::vector<std::pair<std::string, uint64_t>> children;
    for (int i = 0; i < description.subBlocks.size(); ++i)
        children.emplace_back(description.subBlocks[i]->identifier.getValue().toStdString(),
                              description.subBlocks[i]->sizeInBytes.getValue());
    EXPECT_EQ(children, (std::vector<std::pair<std::string, uint64_t>>{{"Front Buffer", 80},
                                                                       {"Back Buffer", 80},
                                                                       {"Multisample Buffer", 320},
                                                                       {"Depth Buffer", 240},
                                                                       {"Aux. Buffer 1", 80},
                                                                       {"Aux. Buffer 2", 80},
                                                                       {"Aux. Buffer 3", 80},
                                                                       {"Aux. Buffer 4", 80}}));
    EXPECT_EQ(description.sizeInBytes.getValue(), 1040u);
}

TEST_F(Outputs, ThePixelFormatRequestFollowsTheDeviceParameters)
{
    GraphicsDeviceParameters parameters;
    parameters.colorDepthBits.setValue(10, false);
    parameters.alphaDepthBits.setValue(2, false);
    parameters.depthBufferBits.setValue(24, false);
    parameters.multiSampling.setValue(4, false);
    parameters.swapExchange.setValue(false, false);
    const auto request = makePixelFormatRequest(parameters);
    EXPECT_EQ(request.redBits, 10);
    EXPECT_EQ(request.greenBits, 10);
    EXPECT_EQ(request.blueBits, 10);
    EXPECT_EQ(request.alphaBits, 2);
    EXPECT_EQ(request.depthBits, 24);
    EXPECT_EQ(request.stencilBits, 0);
    EXPECT_EQ(request.accumulationRedBits + request.accumulationAlphaBits, 0);
    EXPECT_EQ(request.multiSamplingLevel, 4);
    EXPECT_FALSE(request.swapExchange);
}

TEST_F(Outputs, WithoutAServiceThereIsNoGraphicsContext)
{
    EXPECT_EQ(getGraphicsContext(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
