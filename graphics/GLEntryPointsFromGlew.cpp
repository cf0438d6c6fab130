// GLEW must come before any other OpenGL header of this file.
#include <GL/glew.h>

#include <graphics/GLEntryPoints.h>

namespace graphics
{
namespace
{
bool isSupportedByGlew(const char* name)
{
    return glewIsSupported(name) == GL_TRUE;
}
} // namespace

void fillGLEntryPointsFromGlew(GLEntryPoints& entries)
{
    // GLEW turns each gl* name into its resolved pointer (or leaves the
    // exported OpenGL 1.x function), so the pasted name reads either.
#define KAVEL_GL_STATE_ENTRY(result, entry, parameters, arguments) entries.entry = gl##entry;
#define KAVEL_GL_PASS_THROUGH_ENTRY(result, wrapper, entry, parameters, arguments) entries.entry = gl##entry;
    KAVEL_GL_STATE_ENTRY_POINTS(KAVEL_GL_STATE_ENTRY)
    KAVEL_GL_PASS_THROUGH_ENTRY_POINTS(KAVEL_GL_PASS_THROUGH_ENTRY)
#undef KAVEL_GL_STATE_ENTRY
#undef KAVEL_GL_PASS_THROUGH_ENTRY
    entries.isSupported = &isSupportedByGlew;
}
} // namespace graphics
