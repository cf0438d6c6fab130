#pragma once

#include <graphics/GLFunctions.h>

#include <platform/GlxGraphics.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace qix
{
class ExecutionContext;
}

namespace graphics
{
class GLNativeGraphicsContextManager;
class GLXGraphicsSystem;

// One OpenGL context of the window system with its own function table. Each
// registers with its manager when built and unregisters when deleted;
// deleting the object never deletes the window system's context: its owner
// does that first.
class NativeGraphicsContext
{
public:
    explicit NativeGraphicsContext(GLNativeGraphicsContextManager* manager);
    virtual ~NativeGraphicsContext();
    NativeGraphicsContext(const NativeGraphicsContext&) = delete;
    NativeGraphicsContext& operator=(const NativeGraphicsContext&) = delete;

    // Makes the context current on the calling thread.
    virtual bool makeCurrent() = 0;
    // Leaves the calling thread without a context.
    virtual void doneCurrent() = 0;
    virtual void swapBuffers() = 0;
    // A VerticalSynchronizationInterval value; false when it cannot be set.
    virtual bool setVerticalSynchronization(int32_t interval) = 0;
    virtual int32_t getVerticalSynchronization() = 0;
    virtual GLFunctions& getGLFunctions() { return functions; }

    GLNativeGraphicsContextManager* getManager() const noexcept { return manager; }

protected:
    GLNativeGraphicsContextManager* const manager;
    GLFunctions functions;
};

// Resolves the entry points of the context current on the calling thread into
// the table: OpenGL's through GLEW (initialised once per process, on the first
// context made current) and the window system's through GLX. False when GLEW
// cannot be initialised.
bool fillFunctionTableFromCurrentContext(GLFunctions& table);

// glXMakeContextCurrent, with a diagnostic line on failure: "<data
// directory>/diagnostics/glXMakeContextCurrentError.txt" gets
// "glXMakeContextCurrent(<drawable>, <context>) error: <X error code>\r\n",
// the folder owner-only, the file 0600, opened for appending and never through
// a symbolic link. Nothing is written without a program (no data directory).
bool makeContextCurrent(const platform::glx::Display& display, platform::glx::DrawableHandle drawable,
                        platform::glx::ContextHandle context);
// The diagnostic file's path; empty without a program.
juce::File getMakeCurrentDiagnosticFile();

// Creates a context sharing with share (which must exist) on drawable's
// configuration, following the old interface's way: a plain context first,
// made current to resolve the table's entry points and answers, then, when
// the window system can, the 3.3 context of the asked profile and flags (the
// debug flag only with GL_ARB_debug_output). Whatever was current on the
// calling thread before is current again afterwards. Null on failure, with no
// fallback once the window system offered versioned creation.
platform::glx::ContextHandle createGLContext(GLFunctions& table, const platform::glx::Display& display,
                                             platform::glx::FramebufferConfigHandle config,
                                             platform::glx::DrawableHandle drawable, platform::glx::ContextHandle share,
                                             bool debug, bool compatibilityProfile, bool forwardCompatible);

// A window's context: the window owns it and deletes the GLX context.
class GLXNativeGraphicsContext : public NativeGraphicsContext
{
public:
    GLXNativeGraphicsContext(GLNativeGraphicsContextManager* manager, const platform::glx::Display& display);
    ~GLXNativeGraphicsContext() override;

    bool makeCurrent() override;
    void doneCurrent() override;
    void swapBuffers() override;
    bool setVerticalSynchronization(int32_t interval) override;
    int32_t getVerticalSynchronization() override;

    void setWindow(platform::glx::DrawableHandle newWindow) { window = newWindow; }
    platform::glx::DrawableHandle getWindow() const noexcept { return window; }
    void setContext(platform::glx::ContextHandle newContext) { context = newContext; }
    platform::glx::ContextHandle getContext() const noexcept { return context; }
    void setDebug(bool newDebug) { debug = newDebug; }
    // Deletes the GLX context (releasing it first when it is current here).
    void releaseContext();

private:
    const platform::glx::Display& display;
    platform::glx::DrawableHandle window = 0;
    platform::glx::ContextHandle context = nullptr;
    bool debug = false;
};

// A context for worker threads: current on a 1x1 pbuffer of its own, and only
// while the system has a main window. Its lock is held from a successful
// makeCurrent to doneCurrent, so two threads never use it at once.
class GLXOffscreenNativeGraphicsContext : public NativeGraphicsContext
{
public:
    GLXOffscreenNativeGraphicsContext(GLNativeGraphicsContextManager* manager, GLXGraphicsSystem& system);
    ~GLXOffscreenNativeGraphicsContext() override;

    bool makeCurrent() override;
    void doneCurrent() override;
    void swapBuffers() override {}
    bool setVerticalSynchronization(int32_t) override { return false; }
    int32_t getVerticalSynchronization() override;

    // Creates the pbuffer and the context; false (and nothing made) on failure.
    bool create(platform::glx::FramebufferConfigHandle config, platform::glx::ContextHandle share, bool debug,
                bool compatibilityProfile, bool forwardCompatible);
    // Deletes the GLX context and the pbuffer.
    void releaseContext();
    bool hasContext() const noexcept { return context != nullptr; }
    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    GLXGraphicsSystem& system;
    platform::glx::ContextHandle context = nullptr;
    platform::glx::DrawableHandle pbuffer = 0;
    juce::CriticalSection lock;
    bool debug = false;
};

// Stands for the context that was current on the creating thread, which it
// neither owns nor deletes.
class GLXReferenceNativeGraphicsContext : public NativeGraphicsContext
{
public:
    explicit GLXReferenceNativeGraphicsContext(GLNativeGraphicsContextManager* manager);

    bool makeCurrent() override { return true; }
    void doneCurrent() override {}
    void swapBuffers() override {}
    bool setVerticalSynchronization(int32_t) override { return false; }
    int32_t getVerticalSynchronization() override;

    platform::glx::ContextHandle getContext() const noexcept { return context; }

private:
    platform::glx::ContextHandle context;
};

class NativeGraphicsContextManager
{
public:
    virtual ~NativeGraphicsContextManager() = default;

    // Enters the main-context lock; the main context, or null when windowless.
    virtual platform::glx::ContextHandle lockMainContext() = 0;
    virtual bool unlockMainContext() = 0;
    virtual NativeGraphicsContext* createReferenceContext() = 0;
    virtual bool hasOffscreenContexts() = 0;
    // The pool's contexts in turn; null for an empty pool or a failed entry.
    virtual NativeGraphicsContext* getNextOffscreenContext() = 0;
    virtual NativeGraphicsContext* createOffscreenContext() = 0;
    virtual bool destroyOffscreenContext(NativeGraphicsContext* context) = 0;
    // Records the context as the calling thread's; null removes the record.
    virtual void setCurrentContext(NativeGraphicsContext* context) = 0;
    virtual NativeGraphicsContext* getCurrentContext() = 0;
    virtual bool isRegisteredContext(NativeGraphicsContext* context) = 0;
    // Bytes; 0 when unknown, which it always is here.
    virtual uint64_t getTotalVideoMemory() { return 0; }
};

// The tables of which context is current on which thread and of the live
// contexts.
class GLNativeGraphicsContextManager : public NativeGraphicsContextManager
{
public:
    explicit GLNativeGraphicsContextManager(GLXGraphicsSystem* system);
    ~GLNativeGraphicsContextManager() override;

    void setCurrentContext(NativeGraphicsContext* context) override;
    // Asked before every draw and state change: each thread keeps its last
    // answer until some thread's record changes.
    NativeGraphicsContext* getCurrentContext() override;
    bool isRegisteredContext(NativeGraphicsContext* context) override;

    virtual void recreateContexts(qix::ExecutionContext& context) = 0;

    void registerContext(NativeGraphicsContext* context);
    void unregisterContext(NativeGraphicsContext* context);
    // The thread the context is current on, 0 when none.
    uint64_t findThreadOfContext(NativeGraphicsContext* context);

protected:
    GLXGraphicsSystem* const system;

private:
    std::shared_mutex currentLock;
    std::vector<std::pair<uint64_t, NativeGraphicsContext*>> currentContexts;
    juce::CriticalSection registryLock;
    std::vector<NativeGraphicsContext*> registry;
};

class GLXNativeGraphicsContextManager : public GLNativeGraphicsContextManager
{
public:
    explicit GLXNativeGraphicsContextManager(GLXGraphicsSystem* system);
    ~GLXNativeGraphicsContextManager() override;

    platform::glx::ContextHandle lockMainContext() override;
    bool unlockMainContext() override;
    NativeGraphicsContext* createReferenceContext() override;
    bool hasOffscreenContexts() override;
    NativeGraphicsContext* getNextOffscreenContext() override;
    NativeGraphicsContext* createOffscreenContext() override;
    bool destroyOffscreenContext(NativeGraphicsContext* context) override;
    void recreateContexts(qix::ExecutionContext& context) override;

    // Makes the main context on the main window's configuration and the pool
    // of offscreen contexts sharing with it.
    void createMainAndOffscreenContexts(qix::ExecutionContext& context);
    void destroyContexts();

    // The pool's entries, null where creation failed.
    size_t getPoolLength();
    NativeGraphicsContext* getPoolEntry(size_t index);

private:
    juce::CriticalSection mainContextLock;
    platform::glx::ContextHandle mainContext = nullptr;
    juce::CriticalSection poolLock;
    std::vector<std::unique_ptr<GLXOffscreenNativeGraphicsContext>> pool;
    // Unsigned, so that it wraps to 0 instead of into negative slots.
    std::atomic<uint32_t> counter{0};
    int64_t poolSize = 0;
};

// Makes a context current for a block and puts the previous one back.
class NativeGraphicsContextScope
{
public:
    NativeGraphicsContextScope(NativeGraphicsContextManager* manager, NativeGraphicsContext* target);
    ~NativeGraphicsContextScope();
    NativeGraphicsContextScope(const NativeGraphicsContextScope&) = delete;
    NativeGraphicsContextScope& operator=(const NativeGraphicsContextScope&) = delete;

    bool isMadeCurrent() const noexcept { return madeCurrent; }
    bool wasAlreadyCurrent() const noexcept { return alreadyCurrent; }
    void restorePrevious();

private:
    NativeGraphicsContextManager* manager;
    NativeGraphicsContext* previous = nullptr;
    NativeGraphicsContext* target;
    bool madeCurrent = false;
    bool alreadyCurrent = false;
};
} // namespace graphics
