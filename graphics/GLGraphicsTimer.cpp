#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsTimer.h>

namespace graphics
{
GLGraphicsTime::GLGraphicsTime(GLFunctions& table) : functions(table)
{
    functions.genQueries(1, &query);
}

GLGraphicsTime::~GLGraphicsTime()
{
    if (query != 0)
        functions.deleteQueries(1, &query);
}

void GLGraphicsTime::issue()
{
    functions.queryCounter(query, GL_TIMESTAMP);
    issued = true;
    read = false;
}

bool GLGraphicsTime::isResultAvailable()
{
    if (read)
        return true;
    if (!issued)
        return false;
    GLuint available = 0;
    functions.getQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
    return available != 0;
}

uint64_t GLGraphicsTime::getResult()
{
    if (read)
        return result;
    if (!issued)
        return 0;
    GLuint64 value = 0;
    functions.getQueryObjectui64v(query, GL_QUERY_RESULT, &value);
    result = value;
    read = true;
    issued = false;
    return result;
}

GLGraphicsTimer::GLGraphicsTimer(GLFunctions& table) : functions(table)
{
    functions.genQueries(1, &query);
}

GLGraphicsTimer::~GLGraphicsTimer()
{
    if (running)
        functions.endQuery(GL_TIME_ELAPSED);
    if (query != 0)
        functions.deleteQueries(1, &query);
}

void GLGraphicsTimer::begin()
{
    if (running)
        return;
    functions.beginQuery(GL_TIME_ELAPSED, query);
    running = true;
    ended = false;
    read = false;
}

void GLGraphicsTimer::end()
{
    if (!running)
        return;
    functions.endQuery(GL_TIME_ELAPSED);
    running = false;
    ended = true;
}

double GLGraphicsTimer::getElapsedMilliseconds()
{
    if (read || !ended)
        return elapsed;
    GLuint64 nanoseconds = 0;
    functions.getQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
    elapsed = static_cast<double>(nanoseconds) / 1.0e6;
    read = true;
    return elapsed;
}
} // namespace graphics
