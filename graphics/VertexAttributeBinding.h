#pragma once

#include <graphics/GLBuffer.h>

#include <qix/containers/Buffer.h>

#include <cstdint>
#include <map>
#include <memory>

namespace graphics
{
// The values of a buffer layout that a vertex attribute pointer takes.
struct VertexLayout
{
    juce::String name;
    uint64_t numComponents = 4;
    int64_t componentType = qix::BufferComponentType::float32;
    uint64_t offset = 0;
    uint64_t stride = 0;

    static VertexLayout from(const qix::BufferLayout& layout)
    {
        return {layout.getName(), layout.numComponents.getValue(), layout.componentType.getValue(),
                layout.offset.getValue(), layout.stride.getValue()};
    }
    bool operator==(const VertexLayout&) const = default;
};

// A buffer bound to a vertex attribute with its layout.
struct VertexAttributeBinding
{
    std::shared_ptr<GLBuffer> buffer;
    VertexLayout layout;
};

// By attribute location.
using VertexAttributeBindings = std::map<uint64_t, VertexAttributeBinding>;

// The OpenGL type of a component type and whether the integer attribute
// call takes it.
GLenum getGLComponentType(int64_t componentType, bool& integer);
} // namespace graphics
