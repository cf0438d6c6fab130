#include <graphics/GLBufferManager.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/TransformFeedback.h>
#include <graphics/TransformFeedbackManager.h>

namespace graphics
{
GLTransformFeedbackObject::GLTransformFeedbackObject(GLFunctions& functions,
                                                     std::vector<std::shared_ptr<GLBuffer>> captureBuffers,
                                                     size_t count)
    : owner(functions), buffers(std::move(captureBuffers)), elementCount(count)
{
    functions.genTransformFeedbacks(1, &feedback);
    functions.genQueries(1, &generatedQuery);
    functions.genQueries(1, &writtenQuery);
}

GLTransformFeedbackObject::~GLTransformFeedbackObject()
{
    if (active)
        end(owner);
    if (owner.getTransformFeedback() == feedback)
        owner.bindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    owner.deleteTransformFeedbacks(1, &feedback);
    owner.deleteQueries(1, &generatedQuery);
    owner.deleteQueries(1, &writtenQuery);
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
    functions.beginQuery(GL_PRIMITIVES_GENERATED, generatedQuery);
    functions.beginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, writtenQuery);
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
    if (paused)
        functions.resumeTransformFeedback();
    functions.endTransformFeedback();
    functions.endQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    functions.endQuery(GL_PRIMITIVES_GENERATED);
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
    paused = true;
    return true;
}

bool GLTransformFeedbackObject::resume(GLFunctions& functions)
{
    if (!active || !paused || !functions.hasTransformFeedback2())
        return false;
    functions.resumeTransformFeedback();
    paused = false;
    return true;
}

bool GLTransformFeedbackObject::getPrimitiveCounts(GLFunctions& functions, uint64_t& generated, uint64_t& written)
{
    if (active || !counted)
        return false;
    GLuint64 value = 0;
    functions.getQueryObjectui64v(generatedQuery, GL_QUERY_RESULT, &value);
    generated = value * verticesPerPrimitive;
    value = 0;
    functions.getQueryObjectui64v(writtenQuery, GL_QUERY_RESULT, &value);
    written = value * verticesPerPrimitive;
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
    auto& entry = objects[feedback];
    if (entry != nullptr && entry->getElementCount() == count)
        return entry.get();
    std::vector<std::shared_ptr<GLBuffer>> buffers;
    for (int i = 0; i < arrays->size(); ++i)
    {
        qix::Buffer* buffer = (*arrays)[i]->buffer.get();
        if (buffer == nullptr)
            continue;
        auto gpu = bufferManager.getBuffer(buffer, "<TransformFeedback>", BufferType::transformFeedback,
                                           BufferUsage::dynamicCopy);
        if (gpu != nullptr)
            buffers.push_back(std::move(gpu));
    }
    if (buffers.empty())
    {
        objects.erase(feedback);
        return nullptr;
    }
    entry = std::make_unique<GLTransformFeedbackObject>(functions, std::move(buffers), count);
    return entry.get();
}

void TransformFeedbackManager::releaseAll()
{
    objects.clear();
}
} // namespace graphics
