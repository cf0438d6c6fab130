#pragma once

#include <graphics/MultiContextObjectPool.h>
#include <graphics/VertexAttributeBinding.h>

#include <memory>

namespace graphics
{
class GLFunctions;

// The GPU side of a CPU buffer array, drawable on any native context: it
// keeps the wanted attribute bindings, and each native context gets its own
// vertex array from the pool, brought up to date before each draw.
class GLMultiContextBufferArray : public std::enable_shared_from_this<GLMultiContextBufferArray>
{
public:
    GLMultiContextBufferArray(const juce::String& name, MultiContextBufferArrayPool& pool);

    const juce::String& getName() const noexcept { return name; }

    void setWantedBinding(uint64_t location, std::shared_ptr<GLBuffer> buffer, const VertexLayout& layout);
    void clearWantedBindings();
    const VertexAttributeBindings& getWantedBindings() const noexcept { return wanted; }
    // Moves on with every change of the wanted bindings; never 0.
    uint64_t getWantedVersion() const noexcept { return wantedVersion; }

    // The change count of the CPU buffer array at the last rebuild.
    uint64_t getRecordedChanges() const noexcept { return recordedChanges; }
    void setRecordedChanges(uint64_t changes) noexcept { recordedChanges = changes; }

    // This native context's vertex array, made when missing.
    ContextVertexArray* getVertexArray(GLFunctions* functions);
    // Makes this native context's vertex array current, synchronised; false
    // when it cannot be. A caller that remembers the vertex array (one of
    // getVertexArray, still in the pool) passes it to skip the pool.
    bool bindVertexArray(GLFunctions* functions, ContextVertexArray* known = nullptr);
    bool drawElements(GLFunctions* functions, int32_t primitiveType, GLBuffer* indices, int count, int32_t indexType,
                      int byteOffset, ContextVertexArray* known = nullptr);
    bool drawArrays(GLFunctions* functions, int32_t primitiveType, int first, int count,
                    ContextVertexArray* known = nullptr);
    bool drawElementsInstanced(GLFunctions* functions, int32_t primitiveType, GLBuffer* indices, int count,
                               int32_t indexType, int byteOffset, int instances, ContextVertexArray* known = nullptr);
    bool drawArraysInstanced(GLFunctions* functions, int32_t primitiveType, int first, int count, int instances,
                             ContextVertexArray* known = nullptr);

private:
    bool bindIndices(GLFunctions* functions, GLBuffer* indices, ContextVertexArray* known);

    const juce::String name;
    MultiContextBufferArrayPool& pool;
    VertexAttributeBindings wanted;
    uint64_t wantedVersion = 1;
    uint64_t recordedChanges = 0;
};
} // namespace graphics
