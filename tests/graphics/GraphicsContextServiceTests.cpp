// The graphics context of the service running on the calling thread, and
// what reaches it through that lookup.

#include "GLContextTestSupport.h"

#include <graphics/GLColor2dBuffer.h>
#include <graphics/GraphicsOutput.h>

#include <qix/core/Library.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/runtime/Service.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using graphicstest::GLContextTest;

namespace
{
// Stands for the rendering service, which holds the application's context.
class ContextService : public qix::Service
{
public:
    ContextService() : qix::Service("rendering") {}

    qix::OwnedPointer<GraphicsContext> graphicsContext;

    QIX_CLASS(ContextService, qix::Service, .members = {{QIX_MEMBER(graphicsContext)}})
};

class ContextServiceLibrary : public qix::Library
{
public:
    ContextServiceLibrary()
    {
        // The context's class belongs to the graphics library's registries
        // once they list it.
        if (qix::findClass("GraphicsContext") == nullptr)
            declare<GraphicsContext>();
        declare<ContextService>();
    }
    juce::String getName() const override { return "GraphicsContextServiceTest"; }
};

TEST_F(GLContextTest, TheServiceRunningHereGivesItsContextAndOtherThreadsGetNone)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    top.addSubLibrary(new ContextServiceLibrary());
    {
        ContextService service;
        program->addService(&service);
        service.setServiceThreadToCurrent();
        auto* owned = new GLGraphicsContext(system.get(), &configuration, {});
        ASSERT_TRUE(owned->initialize(program->getExecutionContext()));
        service.graphicsContext.set(owned, false);
        EXPECT_EQ(getGraphicsContext(), owned);
        EXPECT_EQ(&getCurrentGLFunctions(*owned), gl);

        bool none = false;
        std::thread([&] { none = getGraphicsContext() == nullptr; }).join();
        EXPECT_TRUE(none);

        // An image of a GL colour buffer made here reads through the
        // service's context, on an offscreen context.
        std::unique_ptr<Color2dBuffer> buffer(
            owned->createColor2dBuffer(PixelFormat::createStandard(true), 2, 1, 8, false, BufferUsage::dynamicDraw));
        uint8_t* bytes = buffer->beginWrite();
        ASSERT_NE(bytes, nullptr);
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(10 * i);
        buffer->endWrite(bytes);
        gl->finish();
        const juce::Image image = Color2dBuffer::createJuceImage(*buffer, juce::Image::ARGB);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getPixelAt(1, 0).getAlpha(), 70);
        EXPECT_EQ(system->getNativeContextManager()->getCurrentContext(), window->getNativeContext());

        service.graphicsContext.set(nullptr, false);
        program->removeService(&service);
    }
    top.removeSubLibrary("GraphicsContextServiceTest");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
