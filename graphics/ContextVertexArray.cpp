#include <graphics/ContextVertexArray.h>
#include <graphics/GLFunctions.h>

namespace graphics
{
GLenum getGLComponentType(int64_t componentType, bool& integer)
{
    integer = true;
    switch (componentType)
    {
        case qix::BufferComponentType::int8: return GL_BYTE;
        case qix::BufferComponentType::uint8: return GL_UNSIGNED_BYTE;
        case qix::BufferComponentType::int16: return GL_SHORT;
        case qix::BufferComponentType::uint16: return GL_UNSIGNED_SHORT;
        case qix::BufferComponentType::int32: return GL_INT;
        case qix::BufferComponentType::uint32: return GL_UNSIGNED_INT;
        case qix::BufferComponentType::int2_10_10_10: return GL_INT_2_10_10_10_REV;
        case qix::BufferComponentType::uint2_10_10_10: return GL_UNSIGNED_INT_2_10_10_10_REV;
        default: break;
    }
    integer = false;
    switch (componentType)
    {
        case qix::BufferComponentType::float16: return GL_HALF_FLOAT;
        case qix::BufferComponentType::float32: return GL_FLOAT;
        case qix::BufferComponentType::float64: return GL_DOUBLE;
        default: return 0;
    }
}

namespace
{
// Binds the vertex array for a change and puts the previous one back.
class VertexArrayChange
{
public:
    VertexArrayChange(GLFunctions& table, GLuint vertexArray) : functions(table), previous(table.getVertexArray())
    {
        functions.bindVertexArray(vertexArray);
    }
    ~VertexArrayChange()
    {
        if (previous != 0)
            functions.bindVertexArray(previous);
    }

private:
    GLFunctions& functions;
    const GLuint previous;
};
} // namespace

bool ContextVertexArray::synchronize(GLFunctions& functions, const VertexAttributeBindings& wanted, uint64_t version)
{
    if (version != 0 && version == appliedVersion && vertexArray != 0)
        return true;
    const bool complete = synchronize(functions, wanted);
    appliedVersion = complete ? version : 0;
    return complete;
}

bool ContextVertexArray::synchronize(GLFunctions& functions, const VertexAttributeBindings& wanted)
{
    appliedVersion = 0;
    if (vertexArray == 0)
        functions.genVertexArrays(1, &vertexArray);
    if (vertexArray == 0)
        return false;

    for (auto applied = boundAttributes.begin(); applied != boundAttributes.end();)
    {
        auto want = wanted.find(applied->first);
        if (want != wanted.end() && want->second.buffer == applied->second.buffer
            && want->second.layout == applied->second.layout)
        {
            ++applied;
            continue;
        }
        VertexArrayChange change(functions, vertexArray);
        functions.disableVertexAttribArray(static_cast<GLuint>(applied->first));
        applied = boundAttributes.erase(applied);
    }

    bool complete = true;
    for (const auto& [location, binding] : wanted)
    {
        if (boundAttributes.count(location) != 0)
            continue;
        if (binding.buffer == nullptr)
        {
            complete = false;
            continue;
        }
        boundAttributes[location] = binding;
        VertexArrayChange change(functions, vertexArray);
        const auto index = static_cast<GLuint>(location);
        functions.enableVertexAttribArray(index);
        const GLuint previous = functions.getBufferBinding(GL_ARRAY_BUFFER_BINDING);
        functions.bindBuffer(GL_ARRAY_BUFFER, binding.buffer->getGLName());
        bool integer = false;
        const GLenum type = getGLComponentType(binding.layout.componentType, integer);
        const auto components = static_cast<GLint>(binding.layout.numComponents);
        const auto stride = static_cast<GLsizei>(binding.layout.stride);
        const auto* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(binding.layout.offset));
        if (integer)
            functions.vertexAttribIPointer(index, components, type, stride, offset);
        else
            functions.vertexAttribPointer(index, components, type, GL_FALSE, stride, offset);
        functions.bindBuffer(GL_ARRAY_BUFFER, previous);
    }
    return complete;
}

void ContextVertexArray::destroy(GLFunctions& functions)
{
    if (vertexArray != 0)
    {
        synchronize(functions, {});
        if (functions.getVertexArray() == vertexArray)
            functions.bindVertexArray(0);
        functions.deleteVertexArrays(1, &vertexArray);
        vertexArray = 0;
    }
    boundAttributes.clear();
    appliedVersion = 0;
}
} // namespace graphics
