// What the process keeps of each graphics start and stop (run under
// xvfb-run): a graphics system, its window and the graphics context made,
// initialised and torn down again, beside the same life of a bare GLX
// display connection, window and context. After a warm-up, the growth of
// the resident size and of the heap in use per cycle; a start that leaves
// nothing behind grows by nothing.

#include "common/SharedLibraries.h"

#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/GlxGraphics.h>
#include <platform/XlibThreads.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace
{
using namespace graphics;
namespace glx = platform::glx;

constexpr int warmUpCycles = 100;
constexpr int measuredCycles = 1000;

int64_t residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

int64_t heapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

void prepareLibraries()
{
    static const bool prepared = [] {
        platform::initializeXlibThreads();
        // The program's other hosts may have declared them already.
        benchlibraries::declareTopLibraryOnce("Graphics", createGraphicsLibrary);
        return true;
    }();
    (void)prepared;
}

// Runs the cycle warm-up times, then once per iteration, and reports the
// growth per measured cycle.
template <class Cycle>
void measureCycles(benchmark::State& state, Cycle&& cycle)
{
    prepareLibraries();
    for (int i = 0; i < warmUpCycles; ++i)
        if (!cycle())
        {
            state.SkipWithError("no OpenGL context (run under xvfb-run)");
            return;
        }
    malloc_trim(0);
    const int64_t residentBefore = residentBytes();
    const int64_t heapBefore = heapBytesInUse();
    for (auto _ : state)
        cycle();
    malloc_trim(0);
    const double cycles = static_cast<double>(state.iterations());
    state.counters["resident B/cycle"] = static_cast<double>(residentBytes() - residentBefore) / cycles;
    state.counters["heap B/cycle"] = static_cast<double>(heapBytesInUse() - heapBefore) / cycles;
}

bool cycleThroughTheGraphicsSystem()
{
    GraphicsContextConfiguration configuration;
    qix::ExecutionContext messages;
    auto system = std::make_unique<GLXGraphicsSystem>(&configuration, false);
    std::unique_ptr<X11GraphicsWindow> window(system->createWindow());
    window->configuration.bounds.size.width.setValue(16, false);
    window->configuration.bounds.size.height.setValue(16, false);
    if (!window->create(messages))
        return false;
    bool made = false;
    {
        NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        if (scope.isMadeCurrent())
        {
            ShaderInterface interface;
            interface.vertexAttributes = {{"position", 0, {0, 0, 0, 1}}, {"color", 1, {1, 1, 1, 1}}};
            auto context = system->createGraphicsContext(messages, &configuration, interface);
            made = context != nullptr;
            if (made)
            {
                context->beginFrame({}, 1);
                context->resetRenderState();
                context->finish();
            }
        }
    }
    window.reset();
    system.reset();
    return made;
}

bool cycleStraightThroughGlx()
{
    glx::Display display;
    if (!display.isOpen())
        return false;
    glx::FramebufferConfigHandle config = glx::chooseFramebufferConfig(display, {});
    glx::WindowRequest request;
    request.width = request.height = 16;
    const glx::DrawableHandle window = glx::createWindow(display, config, request);
    glx::ContextHandle context = glx::createContext(display, config, nullptr, {});
    const bool made = context != nullptr && glx::makeCurrent(display, window, context);
    if (made)
        glx::makeCurrent(display, 0, nullptr);
    if (context != nullptr)
        glx::destroyContext(display, context);
    if (window != 0)
        glx::destroyWindow(display, window);
    return made;
}

void BM_CycleThroughTheGraphicsSystem(benchmark::State& state)
{
    measureCycles(state, cycleThroughTheGraphicsSystem);
}
BENCHMARK(BM_CycleThroughTheGraphicsSystem)->Iterations(measuredCycles)->Unit(benchmark::kMillisecond);

void BM_CycleStraightThroughGlx(benchmark::State& state)
{
    measureCycles(state, cycleStraightThroughGlx);
}
BENCHMARK(BM_CycleStraightThroughGlx)->Iterations(measuredCycles)->Unit(benchmark::kMillisecond);
} // namespace
