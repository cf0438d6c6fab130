#include <graphics/ContextVertexArray.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLMultiContextBufferArray.h>
#include <graphics/GraphicsEnumerations.h>

namespace graphics
{
GLMultiContextBufferArray::GLMultiContextBufferArray(const juce::String& arrayName, MultiContextBufferArrayPool& owner)
    : name(arrayName), pool(owner)
{
}

void GLMultiContextBufferArray::setWantedBinding(uint64_t location, std::shared_ptr<GLBuffer> buffer,
                                                 const VertexLayout& layout)
{
    wanted[location] = {std::move(buffer), layout};
    ++wantedVersion;
}

void GLMultiContextBufferArray::clearWantedBindings()
{
    wanted.clear();
    ++wantedVersion;
}

ContextVertexArray* GLMultiContextBufferArray::getVertexArray(GLFunctions* functions)
{
    return functions != nullptr ? pool.get(functions, *this) : nullptr;
}

bool GLMultiContextBufferArray::bindVertexArray(GLFunctions* functions, ContextVertexArray* known)
{
    if (functions == nullptr)
        return false;
    ContextVertexArray* vertexArray = known != nullptr ? known : pool.get(functions, *this);
    if (!vertexArray->synchronize(*functions, wanted, wantedVersion))
        return false;
    if (functions->getVertexArray() != vertexArray->getVertexArray())
        functions->bindVertexArray(vertexArray->getVertexArray());
    return true;
}

bool GLMultiContextBufferArray::bindIndices(GLFunctions* functions, GLBuffer* indices, ContextVertexArray* known)
{
    if (indices == nullptr || indices->getType() != BufferType::index)
        return false;
    if (!bindVertexArray(functions, known))
        return false;
    // Part of the vertex array's state: bound without the table's record.
    functions->bindBufferUncached(GL_ELEMENT_ARRAY_BUFFER, indices->getGLName());
    // Index lists cut their strips with the largest index: restart is kept
    // on even where no frame's render state was set before the draw, or
    // the cut would draw a triangle through a vertex that does not exist.
    if (!functions->isEnabled(GLFunctions::Capability::primitiveRestart))
        functions->enable(GLFunctions::Capability::primitiveRestart);
    if (functions->getPrimitiveRestartIndex() != 0xFFFFFFFFu)
        functions->primitiveRestartIndex(0xFFFFFFFFu);
    return true;
}

namespace
{
const void* byteOffsetPointer(int byteOffset)
{
    return reinterpret_cast<const void*>(static_cast<intptr_t>(byteOffset));
}
} // namespace

bool GLMultiContextBufferArray::drawElements(GLFunctions* functions, int32_t primitiveType, GLBuffer* indices,
                                             int count, int32_t indexType, int byteOffset, ContextVertexArray* known)
{
    if (!bindIndices(functions, indices, known))
        return false;
    functions->drawElements(getGLPrimitiveType(primitiveType), count, getGLIndexType(indexType),
                            byteOffsetPointer(byteOffset), 0);
    return true;
}

bool GLMultiContextBufferArray::drawArrays(GLFunctions* functions, int32_t primitiveType, int first, int count,
                                           ContextVertexArray* known)
{
    if (!bindVertexArray(functions, known))
        return false;
    functions->drawArrays(getGLPrimitiveType(primitiveType), first, count);
    return true;
}

bool GLMultiContextBufferArray::drawElementsInstanced(GLFunctions* functions, int32_t primitiveType, GLBuffer* indices,
                                                      int count, int32_t indexType, int byteOffset, int instances,
                                                      ContextVertexArray* known)
{
    if (!bindIndices(functions, indices, known))
        return false;
    functions->drawElementsInstanced(getGLPrimitiveType(primitiveType), count, getGLIndexType(indexType),
                                     byteOffsetPointer(byteOffset), instances, 0);
    return true;
}

bool GLMultiContextBufferArray::drawArraysInstanced(GLFunctions* functions, int32_t primitiveType, int first, int count,
                                                    int instances, ContextVertexArray* known)
{
    if (!bindVertexArray(functions, known))
        return false;
    functions->drawArraysInstanced(getGLPrimitiveType(primitiveType), first, count, instances);
    return true;
}
} // namespace graphics
