// GLEW must come before any other OpenGL header of this file.
#include <GL/glew.h>

#include <mutex>

namespace graphics
{
// GLEW keeps one set of entry points for the process (it has no
// multiple-context mode): it is initialised once, with the first context
// that is made current. Its pointers do not depend on the context. glewInit
// may leave an error behind on a core context; it is drained here so that the
// first check of the program does not report it.
bool initializeGlewOnce()
{
    static std::mutex mutex;
    static bool initialized = false;
    const std::lock_guard lock(mutex);
    if (initialized)
        return true;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        return false;
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    initialized = true;
    return true;
}
} // namespace graphics
