#pragma once

#include <graphics/GLEntryPoints.h>
#include <graphics/GraphicsTimer.h>

namespace graphics
{
class GLFunctions;

// The query object is made at construction and deleted at destruction, on
// the context whose functions are given: both must happen there.
class GLGraphicsTime : public GraphicsTime
{
public:
    explicit GLGraphicsTime(GLFunctions& functions);
    ~GLGraphicsTime() override;

    bool isIssued() const override { return issued; }
    void issue() override;
    bool isResultAvailable() override;
    uint64_t getResult() override;

private:
    GLFunctions& functions;
    GLuint query = 0;
    bool issued = false;
    bool read = false;
    uint64_t result = 0;
};

class GLGraphicsTimer : public GraphicsTimer
{
public:
    explicit GLGraphicsTimer(GLFunctions& functions);
    ~GLGraphicsTimer() override;

    void begin() override;
    void end() override;
    double getElapsedMilliseconds() override;

private:
    GLFunctions& functions;
    GLuint query = 0;
    bool running = false;
    bool ended = false;
    bool read = false;
    double elapsed = 0.0;
};
} // namespace graphics
