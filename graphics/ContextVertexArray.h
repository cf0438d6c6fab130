#pragma once

#include <graphics/VertexAttributeBinding.h>

namespace graphics
{
class GLFunctions;

// The vertex array object of one native context for one multi-context buffer
// array, with the attribute bindings it has applied.
class ContextVertexArray
{
public:
    ContextVertexArray() = default;
    ContextVertexArray(const ContextVertexArray&) = delete;
    ContextVertexArray& operator=(const ContextVertexArray&) = delete;

    // Brings the vertex array to the wanted bindings: stale ones are disabled
    // before new ones are enabled. False when the vertex array cannot be
    // made or a wanted binding has no buffer (the others are applied).
    bool synchronize(GLFunctions& functions, const VertexAttributeBindings& wanted);
    // The same for wanted bindings that carry a version: nothing is compared
    // again while the version is the one last applied in full.
    bool synchronize(GLFunctions& functions, const VertexAttributeBindings& wanted, uint64_t version);
    // Disables every attribute, drops the buffers and deletes the vertex
    // array; functions must be those of the native context it belongs to.
    void destroy(GLFunctions& functions);

    GLuint getVertexArray() const noexcept { return vertexArray; }
    const VertexAttributeBindings& getBoundAttributes() const noexcept { return boundAttributes; }

private:
    GLuint vertexArray = 0;
    VertexAttributeBindings boundAttributes;
    // The version of the wanted bindings last applied in full; 0 for none.
    uint64_t appliedVersion = 0;
};
} // namespace graphics
