#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLObjectDeleter.h>

namespace graphics
{
GLFunctions* GLObjectDeleter::getCurrentFunctions()
{
    GLGraphicsContext* owner = getContext();
    return owner != nullptr ? owner->getCurrentFunctions() : nullptr;
}

GLGraphicsContext* GLObjectDeleter::getContext()
{
    std::lock_guard<std::mutex> guard(lock);
    return context;
}

void GLObjectDeleter::detachContext()
{
    std::lock_guard<std::mutex> guard(lock);
    context = nullptr;
    deferred.clear();
}

void GLObjectDeleter::deleteNow(GLFunctions& functions, Kind kind, GLuint name)
{
    switch (kind)
    {
        case Kind::buffer:
            functions.unbindBuffer(name);
            functions.deleteBuffers(1, &name);
            break;
        case Kind::texture:
            for (size_t target = 0; target < static_cast<size_t>(GLFunctions::TextureTarget::count); ++target)
                functions.getTextureBindings(static_cast<GLFunctions::TextureTarget>(target)).unbindTexture(name);
            functions.deleteTextures(1, &name);
            break;
        case Kind::renderbuffer:
            if (functions.getRenderbuffer() == name)
                functions.bindRenderbuffer(0);
            functions.deleteRenderbuffers(1, &name);
            break;
        case Kind::sampler: functions.deleteSamplers(1, &name); break;
        case Kind::query: functions.deleteQueries(1, &name); break;
    }
}

void GLObjectDeleter::deleteObject(Kind kind, GLuint name)
{
    if (name == 0)
        return;
    GLFunctions* functions = getCurrentFunctions();
    if (functions != nullptr)
    {
        deleteNow(*functions, kind, name);
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (context != nullptr)
        deferred.emplace_back(kind, name);
}

void GLObjectDeleter::processDeferredDeletions()
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    std::vector<std::pair<Kind, GLuint>> due;
    {
        std::lock_guard<std::mutex> guard(lock);
        due.swap(deferred);
    }
    for (const auto& [kind, name] : due)
        deleteNow(*functions, kind, name);
}

size_t GLObjectDeleter::getNumDeferred()
{
    std::lock_guard<std::mutex> guard(lock);
    return deferred.size();
}
} // namespace graphics
