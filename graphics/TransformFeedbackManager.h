#pragma once

#include <graphics/GLBuffer.h>

#include <map>
#include <memory>
#include <vector>

namespace graphics
{
class GLBufferManager;
class GLFunctions;
class TransformFeedback;

// The OpenGL transform feedback object of a capture with the buffers it
// writes and the queries that count what it captured. Transform feedback
// objects are not shared between contexts: captures run on the rendering
// context.
class GLTransformFeedbackObject
{
public:
    GLTransformFeedbackObject(GLFunctions& functions, std::vector<std::shared_ptr<GLBuffer>> buffers,
                              size_t elementCount);
    ~GLTransformFeedbackObject();
    GLTransformFeedbackObject(const GLTransformFeedbackObject&) = delete;
    GLTransformFeedbackObject& operator=(const GLTransformFeedbackObject&) = delete;

    // geometryType must be points, lines or triangles.
    bool begin(GLFunctions& functions, int32_t geometryType, bool rasterize);
    bool end(GLFunctions& functions);
    bool pause(GLFunctions& functions);
    bool resume(GLFunctions& functions);
    // Resuming (and ending while paused) binds this capture's object again:
    // a capture nested in a paused one binds its own, and none when it ends.
    // Vertices generated and written by the last capture while it was not
    // paused; false while one runs.
    bool getPrimitiveCounts(GLFunctions& functions, uint64_t& generated, uint64_t& written);
    bool draw(GLFunctions& functions, int32_t primitiveType);
    bool drawInstanced(GLFunctions& functions, int32_t primitiveType, int instances);

    bool isActive() const noexcept { return active; }
    size_t getElementCount() const noexcept { return elementCount; }
    const std::vector<std::shared_ptr<GLBuffer>>& getBuffers() const noexcept { return buffers; }

private:
    GLFunctions& owner;
    GLuint feedback = 0;
    std::vector<std::shared_ptr<GLBuffer>> buffers;
    size_t elementCount;
    // The queries of each stretch between a begin or resume and the next
    // pause or end: a query target counts for one query at a time, and a
    // capture nested in a paused one counts with its own.
    struct Queries
    {
        GLuint generated = 0;
        GLuint written = 0;
    };
    std::vector<Queries> queries;
    size_t stretches = 0;
    bool active = false;
    bool paused = false;
    bool counted = false;
    bool previousDiscard = false;
    uint64_t verticesPerPrimitive = 1;

    void beginStretch(GLFunctions& functions);
    void endStretch(GLFunctions& functions);
};

class TransformFeedbackManager
{
public:
    explicit TransformFeedbackManager(GLBufferManager& bufferManager) : bufferManager(bufferManager) {}

    GLTransformFeedbackObject* find(const TransformFeedback* feedback);
    // Rebuilt when the element count or the buffers of the feedback's buffer
    // array changed; none without a buffer array or buffers.
    GLTransformFeedbackObject* getOrCreate(GLFunctions& functions, TransformFeedback* feedback);
    void releaseAll();

private:
    GLBufferManager& bufferManager;
    std::map<const TransformFeedback*, std::unique_ptr<GLTransformFeedbackObject>> objects;
};
} // namespace graphics
