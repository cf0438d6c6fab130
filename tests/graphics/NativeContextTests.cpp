// Native contexts, their manager and the output window on a real X server
// with Mesa (the suite runs under Xvfb); skipped without a display.

#include "GraphicsTestSupport.h"

#include <graphics/GLDebugOutput.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsContext.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/GlxGraphics.h>

#include <qix/containers/MemoryBlockDescription.h>
#include <qix/runtime/Program.h>

#include <array>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace glx = platform::glx;
using namespace graphics;

namespace
{
// An X server started without -noreset resets whenever its last client
// leaves, and refuses connections meanwhile: one connection stays open for
// the whole program.
const glx::Display& keepServerUp()
{
    static glx::Display keeper;
    return keeper;
}

class NativeContextTest : public graphicstest::GraphicsTest
{
protected:
    void SetUp() override
    {
        graphicstest::GraphicsTest::SetUp();
        if (!keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        contextConfiguration.offscreenContextPoolSize.setValue(3, false);
        context.addView(new graphicstest::Messages(errors, warnings));
    }

    void TearDown() override
    {
        closeSystem();
        glx::failNextContextCreations(0);
        glx::failNextMakeCurrents(0);
        graphicstest::GraphicsTest::TearDown();
    }

    // A created window of the system at the given bounds.
    X11GraphicsWindow* openWindow(GLXGraphicsSystem& system, int x = 10, int y = 20, int width = 64, int height = 48,
                                  bool debug = false)
    {
        X11GraphicsWindow* window = system.createWindow();
        window->configuration.name.setValue("Output 1", false);
        window->configuration.bounds.position.x.setValue(x, false);
        window->configuration.bounds.position.y.setValue(y, false);
        window->configuration.bounds.size.width.setValue(width, false);
        window->configuration.bounds.size.height.setValue(height, false);
        window->configuration.enableOutput.setValue(true, false);
        window->configuration.graphicsDeviceParameters.debugContext.setValue(debug, false);
        windows.emplace_back(window);
        return window;
    }

    GLXGraphicsSystem& makeSystem(bool windowless)
    {
        system = std::make_unique<GLXGraphicsSystem>(&contextConfiguration, windowless);
        return *system;
    }

    void closeSystem()
    {
        windows.clear();
        system.reset();
    }

    GraphicsContextConfiguration contextConfiguration;
    juce::StringArray errors, warnings;
    qix::ExecutionContext context;
    std::unique_ptr<GLXGraphicsSystem> system;
    // Destroyed before their system.
    std::vector<std::unique_ptr<X11GraphicsWindow>> windows;
};

GLXNativeGraphicsContext* windowContext(X11GraphicsWindow* window)
{
    return dynamic_cast<GLXNativeGraphicsContext*>(window->getNativeContext());
}

TEST_F(NativeContextTest, AWindowOpensBorderlessAtItsBoundsWithACoreContextOfAtLeast33)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system, 40, 30, 320, 200);
    ASSERT_TRUE(window->create(context)) << errors.joinIntoString("; ");
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(system.getMainWindow(), window);
    ASSERT_NE(window->getNativeWindowHandle(), 0u);

    int x = 0, y = 0;
    unsigned int width = 0, height = 0;
    ASSERT_TRUE(glx::getWindowGeometry(system.getDisplay(), window->getNativeWindowHandle(), x, y, width, height));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 200u);
    EXPECT_TRUE(glx::isWindowShown(system.getDisplay(), window->getNativeWindowHandle()));
    EXPECT_EQ(window->getPixelFormatDescription().colorBits, 24);
    EXPECT_EQ(window->getPixelFormatDescription().doubleBuffer, 1);

    NativeGraphicsContextManager* manager = system.getNativeContextManager();
    NativeGraphicsContextScope scope(manager, window->getNativeContext());
    ASSERT_TRUE(scope.isMadeCurrent());
    GLFunctions& gl = window->getNativeContext()->getGLFunctions();
    GLint major = 0, minor = 0, profile = 0;
    gl.getIntegerv(GL_MAJOR_VERSION, &major);
    gl.getIntegerv(GL_MINOR_VERSION, &minor);
    gl.getIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
}

TEST_F(NativeContextTest, TheWindowClearsToAColourReadBackFromTheBackBufferThenSwaps)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    NativeGraphicsContextScope scope(system.getNativeContextManager(), window->getNativeContext());
    GLFunctions& gl = window->getNativeContext()->getGLFunctions();
    // Colours 8 bits hold exactly.
    gl.clearColor(0.2f, 0.4f, 0.6f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.readBuffer(GL_BACK);
    unsigned char pixel[4] = {};
    gl.pixelStore(GLFunctions::PixelStore::alignment, true, 1);
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 51);
    EXPECT_EQ(pixel[1], 102);
    EXPECT_EQ(pixel[2], 153);
    window->getNativeContext()->swapBuffers();
    EXPECT_EQ(gl.getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(NativeContextTest, WithoutSwapControlTheIntervalReadsActiveAndCannotBeChanged)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    NativeGraphicsContextScope scope(system.getNativeContextManager(), window->getNativeContext());
    GLFunctions& gl = window->getNativeContext()->getGLFunctions();
    if (gl.hasSwapControl())
        GTEST_SKIP() << "this server has swap control";
    EXPECT_EQ(gl.getSwapInterval(), 1);
    EXPECT_FALSE(gl.setSwapInterval(0));
    NativeGraphicsContext* native = window->getNativeContext();
    EXPECT_EQ(native->getVerticalSynchronization(), VerticalSynchronizationInterval::active);
    EXPECT_TRUE(native->setVerticalSynchronization(VerticalSynchronizationInterval::active)) << "already so";
    EXPECT_FALSE(native->setVerticalSynchronization(VerticalSynchronizationInterval::none));
    EXPECT_FALSE(native->setVerticalSynchronization(7));
}

TEST_F(NativeContextTest, TheFunctionTableAnswersForMesa)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    NativeGraphicsContextScope scope(system.getNativeContextManager(), window->getNativeContext());
    GLFunctions& gl = window->getNativeContext()->getGLFunctions();
    ASSERT_NE(gl.getVersion(), nullptr);
    EXPECT_NE(juce::String(gl.getVersion()).indexOf("Mesa"), -1) << gl.getVersion();
    EXPECT_TRUE(gl.hasVersion33());
    EXPECT_TRUE(gl.hasCreateContext());
    EXPECT_TRUE(gl.hasDebugOutput());
    EXPECT_TRUE(gl.hasTextureCompressionS3tc());
    EXPECT_FALSE(gl.hasAmdGpuAssociation());
    EXPECT_FALSE(gl.hasNvxGpuMemoryInfo());
    EXPECT_FALSE(gl.isNvidia());
    EXPECT_GE(gl.getMaxTextureSize(), 4096);
    unsigned int megabytes = 0;
    EXPECT_EQ(gl.getVideoMemoryMegabytes(megabytes), gl.hasRendererQuery());
}

TEST_F(NativeContextTest, ADebugContextWritesTheDriversApiErrorsToStandardError)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system, 0, 0, 16, 16, true);
    ASSERT_TRUE(window->create(context)) << errors.joinIntoString("; ");
    EXPECT_TRUE(warnings.contains("Debug Graphics Context is On"));
    NativeGraphicsContextScope scope(system.getNativeContextManager(), window->getNativeContext());
    GLFunctions& gl = window->getNativeContext()->getGLFunctions();
    GLint flags = 0;
    gl.getIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_NE(flags & GL_CONTEXT_FLAG_DEBUG_BIT, 0);
    ::testing::internal::CaptureStderr();
    gl.enable(GLFunctions::Capability::depthTest);
    gl.getEntryPoints().Enable(0x7fff); // not a capability: an API error
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written.empty());
    gl.drainErrors();
}

TEST_F(NativeContextTest, PoolContextsComeInRoundRobinOrderAndWorkOnWorkerThreads)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
    ASSERT_TRUE(manager->hasOffscreenContexts());
    ASSERT_EQ(manager->getPoolLength(), 3u);
    for (size_t i = 0; i < 3; ++i)
        ASSERT_NE(manager->getPoolEntry(i), nullptr);
    for (size_t expected : {1u, 2u, 0u, 1u})
        EXPECT_EQ(manager->getNextOffscreenContext(), manager->getPoolEntry(expected));

    // A texture made on a worker's context is seen by the window's context.
    std::atomic<GLuint> texture{0};
    std::atomic<bool> workerCurrent{false};
    std::thread worker([&] {
        NativeGraphicsContext* pool = manager->getNextOffscreenContext();
        NativeGraphicsContextScope scope(manager, pool);
        workerCurrent =
            scope.isMadeCurrent() && manager->getCurrentContext() == pool && manager->findThreadOfContext(pool) != 0;
        GLuint name = 0;
        pool->getGLFunctions().genTextures(1, &name);
        pool->getGLFunctions().getTextureBindings(GLFunctions::TextureTarget::texture2d).bindTexture(name);
        glFinish();
        texture = name;
    });
    worker.join();
    EXPECT_TRUE(workerCurrent);
    EXPECT_EQ(manager->getCurrentContext(), nullptr) << "the worker's record is not this thread's";
    NativeGraphicsContextScope scope(manager, window->getNativeContext());
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
}

TEST_F(NativeContextTest, TwoThreadsPickingTheSamePoolContextTakeTurns)
{
    contextConfiguration.offscreenContextPoolSize.setValue(1, false);
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    NativeGraphicsContextManager* manager = system.getNativeContextManager();
    std::atomic<int> inside{0}, most{0}, made{0};
    auto work = [&] {
        for (int i = 0; i < 20; ++i)
        {
            NativeGraphicsContextScope scope(manager, manager->getNextOffscreenContext());
            if (!scope.isMadeCurrent())
                continue;
            ++made;
            const int now = ++inside;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now))
            {
            }
            glFinish();
            --inside;
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(made, 40);
    EXPECT_EQ(most, 1) << "the context's lock is held while it is current";
}

TEST_F(NativeContextTest, EachThreadIsAnsweredItsOwnRecordThroughEveryChange)
{
    // Only the records are read here: stand-in contexts that are never
    // called.
    std::array<char, 3> places{};
    auto* first = reinterpret_cast<NativeGraphicsContext*>(&places[0]);
    auto* second = reinterpret_cast<NativeGraphicsContext*>(&places[1]);
    NativeGraphicsContextManager* manager = makeSystem(true).getNativeContextManager();
    GLXGraphicsSystem otherSystem(&contextConfiguration, true);
    NativeGraphicsContextManager* other = otherSystem.getNativeContextManager();

    EXPECT_EQ(manager->getCurrentContext(), nullptr);
    manager->setCurrentContext(first);
    EXPECT_EQ(manager->getCurrentContext(), first);
    EXPECT_EQ(other->getCurrentContext(), nullptr) << "each manager keeps its own records";
    other->setCurrentContext(second);
    EXPECT_EQ(other->getCurrentContext(), second);
    EXPECT_EQ(manager->getCurrentContext(), first);

    bool workerAnswers = false;
    std::thread worker([&] {
        workerAnswers = manager->getCurrentContext() == nullptr;
        manager->setCurrentContext(second);
        workerAnswers = workerAnswers && manager->getCurrentContext() == second;
        manager->setCurrentContext(nullptr);
        workerAnswers = workerAnswers && manager->getCurrentContext() == nullptr;
    });
    worker.join();
    EXPECT_TRUE(workerAnswers);
    EXPECT_EQ(manager->getCurrentContext(), first) << "another thread's changes leave this thread's record";
    manager->setCurrentContext(second);
    EXPECT_EQ(manager->getCurrentContext(), second);
    manager->setCurrentContext(nullptr);
    EXPECT_EQ(manager->getCurrentContext(), nullptr);
    other->setCurrentContext(nullptr);

    // A manager made after one that had a record answers none, even where it
    // takes the old one's place in memory.
    manager->setCurrentContext(first);
    closeSystem();
    EXPECT_EQ(makeSystem(true).getNativeContextManager()->getCurrentContext(), nullptr);
}

TEST_F(NativeContextTest, AnEmptyPoolAnswersNone)
{
    contextConfiguration.offscreenContextPoolSize.setValue(0, false);
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
    EXPECT_FALSE(manager->hasOffscreenContexts());
    EXPECT_EQ(manager->getNextOffscreenContext(), nullptr);

    // While contexts are made again the pool is briefly empty with a size.
    contextConfiguration.offscreenContextPoolSize.setValue(2, false);
    manager->recreateContexts(context);
    EXPECT_EQ(manager->getPoolLength(), 2u);
    manager->destroyContexts();
    EXPECT_TRUE(manager->hasOffscreenContexts());
    EXPECT_EQ(manager->getNextOffscreenContext(), nullptr);
}

TEST_F(NativeContextTest, TheScopeRestoresThePreviousContext)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
    NativeGraphicsContext* windowNative = window->getNativeContext();
    NativeGraphicsContext* pool = manager->getPoolEntry(0);
    {
        NativeGraphicsContextScope outer(manager, windowNative);
        ASSERT_TRUE(outer.isMadeCurrent());
        EXPECT_FALSE(outer.wasAlreadyCurrent());
        {
            NativeGraphicsContextScope inner(manager, pool);
            EXPECT_TRUE(inner.isMadeCurrent());
            EXPECT_EQ(manager->getCurrentContext(), pool);
            {
                NativeGraphicsContextScope same(manager, pool);
                EXPECT_TRUE(same.wasAlreadyCurrent());
            }
            EXPECT_EQ(manager->getCurrentContext(), pool) << "a scope on the current context changes nothing";
            NativeGraphicsContextScope none(manager, nullptr);
            EXPECT_TRUE(none.wasAlreadyCurrent());
        }
        EXPECT_EQ(manager->getCurrentContext(), windowNative);
        EXPECT_EQ(glx::getCurrentContext(), windowContext(window)->getContext());
    }
    EXPECT_EQ(manager->getCurrentContext(), nullptr);
    EXPECT_EQ(glx::getCurrentContext(), nullptr);
}

TEST_F(NativeContextTest, ATargetThatFailsLeavesThePreviousContextCurrentAndRecorded)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
    NativeGraphicsContextScope outer(manager, window->getNativeContext());
    glx::failNextMakeCurrents(1);
    {
        NativeGraphicsContextScope inner(manager, manager->getPoolEntry(0));
        EXPECT_FALSE(inner.isMadeCurrent());
        EXPECT_EQ(manager->getCurrentContext(), window->getNativeContext());
        EXPECT_EQ(glx::getCurrentContext(), windowContext(window)->getContext());
    }
    EXPECT_EQ(glx::getCurrentContext(), windowContext(window)->getContext());
}

TEST_F(NativeContextTest, APreviousContextDestroyedMeanwhileIsRecordedAsNone)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
    NativeGraphicsContext* offscreen = manager->createOffscreenContext();
    ASSERT_NE(offscreen, nullptr);
    {
        NativeGraphicsContextScope outer(manager, offscreen);
        ASSERT_TRUE(outer.isMadeCurrent());
        {
            NativeGraphicsContextScope inner(manager, window->getNativeContext());
            EXPECT_TRUE(manager->destroyOffscreenContext(offscreen));
            EXPECT_FALSE(manager->isRegisteredContext(offscreen));
        }
        EXPECT_EQ(manager->getCurrentContext(), nullptr);
    }
    EXPECT_FALSE(manager->destroyOffscreenContext(window->getNativeContext())) << "not an offscreen context";
}

TEST_F(NativeContextTest, AnOffscreenContextCannotBeMadeCurrentWithoutAMainWindow)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
    NativeGraphicsContext* pool = manager->getPoolEntry(1);
    window->destroy(context);
    EXPECT_EQ(system.getMainWindow(), nullptr);
    EXPECT_FALSE(pool->makeCurrent());
    EXPECT_EQ(manager->createOffscreenContext(), nullptr);
}

// Creating any kind of context leaves the thread's current context as it was.
TEST_F(NativeContextTest, CreatingEachKindOfContextRestoresTheCurrentOne)
{
    glx::Display display;
    const auto config = glx::chooseFramebufferConfig(display, {});
    const glx::ContextHandle outside = glx::createContext(display, config, nullptr, {});
    const glx::DrawableHandle pbuffer = glx::createPbuffer(display, config, 1, 1);
    ASSERT_TRUE(glx::makeCurrent(display, pbuffer, outside));

    {
        GLXGraphicsSystem& system = makeSystem(false);
        X11GraphicsWindow* window = openWindow(system);
        ASSERT_TRUE(window->create(context)); // window context, main context and pool
        EXPECT_EQ(glx::getCurrentContext(), outside);
        GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
        NativeGraphicsContext* offscreen = manager->createOffscreenContext();
        ASSERT_NE(offscreen, nullptr);
        EXPECT_EQ(glx::getCurrentContext(), outside);
        manager->recreateContexts(context);
        EXPECT_EQ(glx::getCurrentContext(), outside);
        std::unique_ptr<NativeGraphicsContext> reference(manager->createReferenceContext());
        EXPECT_EQ(dynamic_cast<GLXReferenceNativeGraphicsContext*>(reference.get())->getContext(), outside);
        EXPECT_EQ(glx::getCurrentContext(), outside);
        EXPECT_TRUE(reference->makeCurrent());
        EXPECT_EQ(manager->getCurrentContext(), nullptr) << "nothing of ours was recorded on this thread";
        manager->destroyOffscreenContext(offscreen);
        reference.reset();
        closeSystem();
    }
    EXPECT_EQ(glx::getCurrentContext(), outside);
    glx::makeCurrent(display, 0, nullptr);
    glx::destroyPbuffer(display, pbuffer);
    glx::destroyContext(display, outside);
}

TEST_F(NativeContextTest, ARefusedContextIsReportedAndNotFatal)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* first = openWindow(system);
    ASSERT_TRUE(first->create(context));
    X11GraphicsWindow* second = openWindow(system);
    glx::failNextContextCreations(1);
    EXPECT_FALSE(second->create(context));
    EXPECT_TRUE(errors.contains("Cannot initialize GL context"));
    EXPECT_EQ(second->getNativeWindowHandle(), 0u) << "no window is left behind";
    EXPECT_EQ(second->getNativeContext(), nullptr);
    EXPECT_TRUE(second->create(context)) << "the next attempt is not forced to fail";
}

TEST_F(NativeContextTest, AFailedMakeCurrentAddsOneLineToAPrivateDiagnosticFile)
{
    const juce::File home = juce::File::createTempFile("kavel-data");
    ASSERT_TRUE(home.createDirectory());
    const juce::String previousHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    setenv("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
    {
        qix::Program program("Diagnostics Test");
        GLXGraphicsSystem& system = makeSystem(false);
        X11GraphicsWindow* window = openWindow(system);
        ASSERT_TRUE(window->create(context));
        const juce::File file = getMakeCurrentDiagnosticFile();
        ASSERT_EQ(file.getParentDirectory().getFileName(), "diagnostics");
        file.getSiblingFile("earlier.txt").replaceWithText("x");
        ASSERT_TRUE(file.replaceWithText("an earlier line\r\n"));
        ASSERT_EQ(chmod(file.getFullPathName().toRawUTF8(), 0600), 0);

        glx::failNextMakeCurrents(1);
        EXPECT_FALSE(window->getNativeContext()->makeCurrent());
        const juce::StringArray lines = juce::StringArray::fromLines(file.loadFileAsString().trimEnd());
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], "an earlier line");
        EXPECT_TRUE(
            lines[1].startsWith("glXMakeContextCurrent(" + juce::String(window->getNativeWindowHandle()) + ", "))
            << lines[1];
        EXPECT_TRUE(lines[1].endsWith(") error: 8")) << lines[1];

        struct stat status
        {
        };
        ASSERT_EQ(stat(file.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(file.getParentDirectory().getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);

        // A link planted at the file's place is not followed.
        const juce::File target = home.getChildFile("target.txt");
        ASSERT_TRUE(target.replaceWithText("untouched"));
        ASSERT_TRUE(file.deleteFile());
        ASSERT_EQ(symlink(target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
        glx::failNextMakeCurrents(1);
        EXPECT_FALSE(window->getNativeContext()->makeCurrent());
        EXPECT_EQ(target.loadFileAsString(), "untouched");
        closeSystem();
    }
    if (previousHome.isEmpty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

TEST_F(NativeContextTest, AWindowMadeWithANegativeSizeOpensOnePixelWide)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system, 40, 30, -5, -300);
    ASSERT_TRUE(window->create(context)) << errors.joinIntoString("; ");
    int x = 0, y = 0;
    unsigned int width = 0, height = 0;
    ASSERT_TRUE(glx::getWindowGeometry(system.getDisplay(), window->getNativeWindowHandle(), x, y, width, height));
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(height, 1u);
}

TEST_F(NativeContextTest, BoundsTitleAndVisibilityFollowTheConfiguration)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    ASSERT_TRUE(window->create(context));
    const auto handle = window->getNativeWindowHandle();
    window->configuration.bounds.size.width.setValue(0, true);
    EXPECT_EQ(window->configuration.bounds.size.width.getValue(), 1u) << "held at one pixel";
    window->configuration.bounds.position.x.setValue(7, true);
    system.getDisplay().synchronize();
    int x = 0, y = 0;
    unsigned int width = 0, height = 0;
    ASSERT_TRUE(glx::getWindowGeometry(system.getDisplay(), handle, x, y, width, height));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(width, 1u);

    window->configuration.enableOutput.setValue(false, true);
    system.getDisplay().synchronize();
    EXPECT_FALSE(glx::isWindowShown(system.getDisplay(), handle));
    window->configuration.enableOutput.setValue(true, true);
    system.getDisplay().synchronize();
    EXPECT_TRUE(glx::isWindowShown(system.getDisplay(), handle));
}

TEST_F(NativeContextTest, AWindowWithOutputOffStaysHidden)
{
    GLXGraphicsSystem& system = makeSystem(false);
    X11GraphicsWindow* window = openWindow(system);
    window->configuration.enableOutput.setValue(false, false);
    ASSERT_TRUE(window->create(context));
    EXPECT_FALSE(glx::isWindowShown(system.getDisplay(), window->getNativeWindowHandle()));
}

TEST_F(NativeContextTest, AWindowlessSystemMakesNoMainContextAndNoPool)
{
    GLXGraphicsSystem& system = makeSystem(true);
    GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
    EXPECT_FALSE(manager->hasOffscreenContexts());
    EXPECT_EQ(manager->getNextOffscreenContext(), nullptr);
    EXPECT_EQ(manager->createOffscreenContext(), nullptr);
    EXPECT_EQ(manager->lockMainContext(), nullptr);
    EXPECT_TRUE(manager->unlockMainContext());
    EXPECT_EQ(manager->getTotalVideoMemory(), 0u);
}

struct MemoryCase
{
    const char* name;
    glx::FramebufferDescription format;
    std::vector<std::pair<std::string, uint64_t>> children;
};

class WindowMemoryTest : public ::testing::TestWithParam<MemoryCase>
{
};

TEST_P(WindowMemoryTest, ListsTheBuffersOfTheFormat)
{
    qix::MemoryBlockDescription description;
    describeWindowMemory(description, "Output", 10, 4, GetParam().format);
    EXPECT_EQ(description.identifier.getValue(), "Output");
    std::vector<std::pair<std::string, uint64_t>> children;
    uint64_t total = 0;
    for (int i = 0; i < description.subBlocks.size(); ++i)
    {
        children.emplace_back(description.subBlocks[i]->identifier.getValue().toStdString(),
                              description.subBlocks[i]->sizeInBytes.getValue());
        total += description.subBlocks[i]->sizeInBytes.getValue();
    }
    EXPECT_EQ(children, GetParam().children);
    EXPECT_EQ(description.sizeInBytes.getValue(), total);
}

glx::FramebufferDescription makeFormat(int doubleBuffer, int stereo, int depth, int stencil, int samples, int aux)
{
    glx::FramebufferDescription format;
    format.doubleBuffer = doubleBuffer;
    format.stereo = stereo;
    format.redBits = format.greenBits = format.blueBits = 8;
    format.colorBits = 24;
    format.depthBits = depth;
    format.stencilBits = stencil;
    format.samples = samples;
    format.auxiliaryBuffers = aux;
    return format;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WindowMemoryTest,
    ::testing::Values(
        MemoryCase{"StereoDoubleBuffered",
                   makeFormat(1, 1, 24, 8, 0, 0),
                   {{"Front Left Buffer", 120},
                    {"Front Right Buffer", 120},
                    {"Back Left Buffer", 120},
                    {"Back Right Buffer", 120},
                    {"Depth Buffer", 120},
                    {"Stencil Buffer", 40}}},
        MemoryCase{
            "SingleWithSamplesAndAux",
            makeFormat(0, 0, 0, 4, 4, 2),
            {{"Front Buffer", 120}, {"Multisample Buffer", 480}, {"Aux. Buffer 1", 120}, {"Aux. Buffer 2", 120}}},
        MemoryCase{"StereoOnly",
                   makeFormat(0, 1, 16, 0, 0, 0),
                   {{"Front Left Buffer", 120}, {"Front Right Buffer", 120}, {"Depth Buffer", 80}}}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
