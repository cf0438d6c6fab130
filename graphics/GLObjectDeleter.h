#pragma once

#include <graphics/GLEntryPoints.h>

#include <memory>
#include <mutex>
#include <vector>

namespace graphics
{
class GLFunctions;
class GLGraphicsContext;

// Deletes OpenGL objects shared by a context's native contexts. An object
// released on a thread where none of them is current waits here until a
// thread that has one runs the queue: deleting it there would reach another
// context's object of the same name, or none at all. Resources hold the
// deleter under shared ownership, so they may outlive their context; once
// the context is gone the queue is dropped, since the objects went with it.
class GLObjectDeleter
{
public:
    enum class Kind
    {
        buffer,
        texture,
        renderbuffer,
        sampler,
        query
    };

    explicit GLObjectDeleter(GLGraphicsContext* context) : context(context) {}

    // Deletes at once on a thread where a context of ours is current,
    // otherwise later.
    void deleteObject(Kind kind, GLuint name);
    // Runs the queue on the calling thread's context; nothing without one.
    void processDeferredDeletions();
    size_t getNumDeferred();
    // The functions of the context current on the calling thread, or none.
    GLFunctions* getCurrentFunctions();
    GLGraphicsContext* getContext();
    // Called by the context when it goes.
    void detachContext();

    static void deleteNow(GLFunctions& functions, Kind kind, GLuint name);

private:
    std::mutex lock;
    GLGraphicsContext* context;
    std::vector<std::pair<Kind, GLuint>> deferred;
};

using GLObjectDeleterPtr = std::shared_ptr<GLObjectDeleter>;
} // namespace graphics
