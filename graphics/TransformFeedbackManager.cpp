#include <graphics/GLBufferManager.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/TransformFeedback.h>
#include <graphics/TransformFeedbackManager.h>

#include <algorithm>

namespace graphics
{
GLTransformFeedbackObject::GLTransformFeedbackObject(GLFunctions& functions,
                                                     std::vector<std::shared_ptr<GLBuffer>> captureBuffers,
                                                     size_t count)
    : owner(functions), buffers(std::move(captureBuffers)), elementCount(count)
{
    functions.genTransformFeedbacks(1, &feedback);
}

GLTransformFeedbackObject::~GLTransformFeedbackObject()
{
    if (active)
        end(owner);
    if (owner.getTransformFeedback() == feedback)
        owner.bindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    owner.deleteTransformFeedbacks(1, &feedback);
    for (Queries& pair : queries)
    {
        owner.deleteQueries(1, &pair.generated);
        owner.deleteQueries(1, &pair.written);
    }
}

void GLTransformFeedbackObject::beginStretch(GLFunctions& functions)
{
    if (stretches == queries.size())
    {
        Queries pair;
        functions.genQueries(1, &pair.generated);
        functions.genQueries(1, &pair.written);
        queries.push_back(pair);
    }
    const Queries& pair = queries[stretches++];
    functions.beginQuery(GL_PRIMITIVES_GENERATED, pair.generated);
    functions.beginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, pair.written);
}

void GLTransformFeedbackObject::endStretch(GLFunctions& functions)
{
    functions.endQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    functions.endQuery(GL_PRIMITIVES_GENERATED);
}

bool GLTransformFeedbackObject::begin(GLFunctions& functions, int32_t geometryType, bool rasterize)
{
    GLenum mode = 0;
    switch (geometryType)
    {
        case GeometryType::points: mode = GL_POINTS, verticesPerPrimitive = 1; break;
        case GeometryType::lines: mode = GL_LINES, verticesPerPrimitive = 2; break;
        case GeometryType::triangles: mode = GL_TRIANGLES, verticesPerPrimitive = 3; break;
        default: return false;
    }
    if (active || feedback == 0)
        return false;
    functions.bindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
    for (size_t i = 0; i < buffers.size(); ++i)
        functions.bindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLuint>(i), buffers[i]->getGLName());
    using C = GLFunctions::Capability;
    previousDiscard = functions.isEnabled(C::rasterizerDiscard);
    if (previousDiscard == rasterize)
    {
        if (rasterize)
            functions.disable(C::rasterizerDiscard);
        else
            functions.enable(C::rasterizerDiscard);
    }
    stretches = 0;
    beginStretch(functions);
    functions.beginTransformFeedback(mode);
    active = true;
    paused = false;
    counted = true;
    return true;
}

bool GLTransformFeedbackObject::end(GLFunctions& functions)
{
    if (!active)
        return false;
    // Running, it is the bound object (none other can be bound meanwhile);
    // paused, a nested capture may have bound another.
    if (paused)
    {
        functions.bindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
        functions.resumeTransformFeedback();
    }
    functions.endTransformFeedback();
    if (!paused)
        endStretch(functions);
    using C = GLFunctions::Capability;
    if (functions.isEnabled(C::rasterizerDiscard) != previousDiscard)
    {
        if (previousDiscard)
            functions.enable(C::rasterizerDiscard);
        else
            functions.disable(C::rasterizerDiscard);
    }
    functions.bindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    active = false;
    paused = false;
    return true;
}

bool GLTransformFeedbackObject::pause(GLFunctions& functions)
{
    if (!active || paused || !functions.hasTransformFeedback2())
        return false;
    functions.pauseTransformFeedback();
    endStretch(functions);
    // Bound, even paused, it would keep programs linked meanwhile (such as a
    // nested capture's) from taking their captured outputs.
    functions.bindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    paused = true;
    return true;
}

bool GLTransformFeedbackObject::resume(GLFunctions& functions)
{
    if (!active || !paused || !functions.hasTransformFeedback2())
        return false;
    functions.bindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
    beginStretch(functions);
    functions.resumeTransformFeedback();
    paused = false;
    return true;
}

bool GLTransformFeedbackObject::getPrimitiveCounts(GLFunctions& functions, uint64_t& generated, uint64_t& written)
{
    if (active || !counted)
        return false;
    uint64_t generatedPrimitives = 0, writtenPrimitives = 0;
    for (size_t i = 0; i < stretches; ++i)
    {
        GLuint64 value = 0;
        functions.getQueryObjectui64v(queries[i].generated, GL_QUERY_RESULT, &value);
        generatedPrimitives += value;
        value = 0;
        functions.getQueryObjectui64v(queries[i].written, GL_QUERY_RESULT, &value);
        writtenPrimitives += value;
    }
    generated = generatedPrimitives * verticesPerPrimitive;
    written = writtenPrimitives * verticesPerPrimitive;
    return true;
}

bool GLTransformFeedbackObject::draw(GLFunctions& functions, int32_t primitiveType)
{
    if (!functions.hasTransformFeedback2())
        return false;
    functions.drawTransformFeedback(getGLPrimitiveType(primitiveType), feedback);
    return true;
}

bool GLTransformFeedbackObject::drawInstanced(GLFunctions& functions, int32_t primitiveType, int instances)
{
    if (!functions.hasTransformFeedback2() || !functions.hasTransformFeedbackInstanced())
        return false;
    functions.drawTransformFeedbackInstanced(getGLPrimitiveType(primitiveType), feedback, instances);
    return true;
}

GLTransformFeedbackObject* TransformFeedbackManager::find(const TransformFeedback* feedback)
{
    auto found = objects.find(feedback);
    return found != objects.end() ? found->second.get() : nullptr;
}

GLTransformFeedbackObject* TransformFeedbackManager::getOrCreate(GLFunctions& functions, TransformFeedback* feedback)
{
    qix::BufferArray* arrays = feedback != nullptr ? feedback->bufferArray.get() : nullptr;
    if (arrays == nullptr)
        return nullptr;
    const auto count = static_cast<size_t>(arrays->size());
    // Entries that share a buffer (an interleaved capture) bind it once: the
    // captured outputs all go to the first binding, and there are few.
    std::vector<std::shared_ptr<GLBuffer>> buffers;
    for (int i = 0; i < arrays->size(); ++i)
    {
        qix::Buffer* buffer = (*arrays)[i]->buffer.get();
        if (buffer == nullptr)
            continue;
        auto gpu = bufferManager.getBuffer(buffer, "<TransformFeedback>", BufferType::transformFeedback,
                                           BufferUsage::dynamicCopy);
        if (gpu != nullptr && std::find(buffers.begin(), buffers.end(), gpu) == buffers.end())
            buffers.push_back(std::move(gpu));
    }
    if (buffers.empty())
    {
        objects.erase(feedback);
        return nullptr;
    }
    // A capture whose array now holds other buffers (grown, or made again
    // after a release) binds those.
    auto& entry = objects[feedback];
    if (entry != nullptr && entry->getElementCount() == count && entry->getBuffers() == buffers)
        return entry.get();
    entry = std::make_unique<GLTransformFeedbackObject>(functions, std::move(buffers), count);
    return entry.get();
}

void TransformFeedbackManager::releaseAll()
{
    objects.clear();
}
} // namespace graphics
