#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/ShaderSourceCode.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace kavel
{
namespace
{
juce::String getGeometryTypeIdentifier(int32_t type)
{
    for (const auto& element : graphics::GeometryType::getClassDeclaration().elements)
        if (element.value == type)
            return element.name;
    return juce::String(type);
}

// Whether the input holds primitives of the kind the pass reads.
bool hasInputPrimitives(Geometry& input, int32_t type)
{
    switch (type)
    {
        case graphics::GeometryType::points:
            return input.hasProperty(GeometryProperty::points) && input.getNumPoints() != 0;
        case graphics::GeometryType::lines:
            return input.hasProperty(GeometryProperty::lines) && input.getNumLines() != 0;
        case graphics::GeometryType::linesAdjacency:
            return input.hasProperty(GeometryProperty::linesAdjacency) && input.getNumLines() != 0;
        case graphics::GeometryType::triangles:
            return input.hasProperty(GeometryProperty::triangles) && input.getNumTriangles() != 0;
        default: return false;
    }
}

const char* const feedbackFailure =
    "Could not start transform feedback (try to update your graphics card drivers or free video memory)!";
const char* const passFailure =
    "Could not start rendering pass (try to update your graphics card drivers or free video memory)!";

// A buffer is kept while it is at least as large as needed and at most three
// times as large.
bool fits(uint64_t size, uint64_t required)
{
    return size >= required && size - required <= 2 * required;
}

constexpr uint64_t maximumBufferSize = uint64_t{1} << 40;
} // namespace

RenderedGeometry::RenderedGeometry()
{
    transformFeedback.bufferArray.set(&outputBuffers, true);
}

void RenderedGeometry::declareVertexRecord(qix::BufferArray& arrays)
{
    const std::pair<const char*, uint64_t> entries[] = {{"position", 3}, {"texCoord", 2}, {"color", 4},
                                                        {"normal", 3},   {"tangent", 3},  {"bitangent", 3}};
    for (const auto& [name, components] : entries)
    {
        qix::BufferLayout layout(components, qix::BufferComponentType::float32, 0, 0);
        layout.setName(name, false);
        arrays.addBuffer(layout, true);
    }
}

// --- the pass ----------------------------------------------------------------------------------------

bool RenderedGeometry::preRender(GraphicsRenderer& renderer, Geometry& input, int instanceCount, uint64_t vertexCount,
                                 graphics::GeometryShader& passShader, juce::String& message)
{
    // Nothing is captured until this pass writes: a pass that fails, or
    // whose input draws nothing, leaves no counts of the pass before.
    generatedVertices = 0;
    writtenVertices = 0;
    countRead = true;
    const int32_t inputType = passShader.getInputGeometryType();
    const int32_t outputType = passShader.getOutputGeometryType();
    if (!hasInputPrimitives(input, inputType))
    {
        message = "no " + getGeometryTypeIdentifier(inputType) + " in input geometry!";
        return false;
    }
    if (!input.prepareRender(renderer, inputType, instanceCount > 1, message))
    {
        message = "Cannot pre render geometry " + input.getClassFriendlyName() + ": " + message;
        return false;
    }
    graphics::GraphicsContext* context = renderer.getGraphicsContext();
    if (context == nullptr || !prepareOutputBuffers(*context, vertexCount)
        || !renderer.pushTransformFeedback(transformFeedback, outputType))
    {
        message = feedbackFailure;
        return false;
    }
    GraphicsStandardResources* resources = renderer.getStandardResources();
    if (resources == nullptr || !renderer.beginDraw(*resources->getUniformColorShader(glm::vec4(1.0f)), &passShader))
    {
        message = passFailure;
        endPass(renderer);
        return false;
    }
    input.render(renderer, inputType, instanceCount);
    // The capture begins at the first draw and answers no counts while it
    // runs: counts here are the pass before's, and an input that drew
    // nothing wrote nothing. Otherwise they are read when first asked for.
    uint64_t earlierGenerated = 0, earlierWritten = 0;
    countRead = context->getTransformFeedbackPrimitiveCounts(&transformFeedback, earlierGenerated, earlierWritten);
    renderer.endDraw();
    endPass(renderer);
    return true;
}

void RenderedGeometry::endPass(GraphicsRenderer& renderer)
{
    renderer.popTransformFeedback();
    passRecorded = true;
}

bool RenderedGeometry::preRenderAndPublish(GraphicsRenderer& renderer, Geometry& input, int instanceCount,
                                           uint64_t vertexCount, graphics::GeometryShader& passShader,
                                           juce::String& message)
{
    if (!preRender(renderer, input, instanceCount, vertexCount, passShader, message))
        return false;
    publishVertexCount(vertexCount);
    return true;
}

// --- output buffers ----------------------------------------------------------------------------------

qix::Ref<qix::Buffer> RenderedGeometry::createOutputBuffer(graphics::GraphicsContext& context, uint64_t byteSize,
                                                           const qix::BufferLayout& layout)
{
    qix::BufferLayout given;
    layout.copyTo(given);
    qix::Ref<qix::Buffer> buffer(context.createBuffer(getFriendlyName(), byteSize, nullptr, graphics::BufferType::array,
                                                      graphics::BufferUsage::streamDraw, &given));
    // The card may refuse the storage: the buffer then holds nothing.
    if (buffer && buffer->getDataSize() != byteSize)
        return {};
    return buffer;
}

qix::Ref<qix::Buffer> RenderedGeometry::grow(graphics::GraphicsContext& context, qix::Buffer& old,
                                             uint64_t requiredSize, const qix::BufferLayout& layout)
{
    const uint64_t oldSize = old.getDataSize();
    // Doubling while that is enough leaves room for the next passes; a
    // buffer far too large shrinks to what is needed.
    const uint64_t size = oldSize < requiredSize && requiredSize < 2 * oldSize ? 2 * oldSize : requiredSize;
    qix::Ref<qix::Buffer> grown = createOutputBuffer(context, size, layout);
    if (grown)
        old.copyDataRange(*grown, 0, 0, std::min(size, oldSize), false);
    return grown;
}

bool RenderedGeometry::prepareOutputBuffers(graphics::GraphicsContext& context, uint64_t vertexCount)
{
    const bool fresh = outputBuffers.size() == 0;
    if (fresh)
        declareOutputBuffers(outputBuffers);
    // A count whose buffer no card holds fails here rather than wrap around.
    const uint64_t recordSize = outputBuffers.getElementSize();
    if (recordSize == 0 || vertexCount > maximumBufferSize / 3 / recordSize)
    {
        if (fresh)
            outputBuffers.clear(true);
        return false;
    }
    const qix::BufferLayout oneComponent(1, outputBuffers.getComponentType(), 0, 0);
    if (fresh)
    {
        const qix::Ref<qix::Buffer> buffer = createOutputBuffer(context, recordSize * vertexCount, oneComponent);
        geometryBuffer.set(buffer.get(), true);
        if (!buffer || !outputBuffers.setBuffer(buffer.get()))
        {
            outputBuffers.clear(true);
            return false;
        }
        return true;
    }
    qix::Buffer* shared = outputBuffers[0]->buffer.get();
    bool oneBuffer = true;
    for (int i = 1; i < outputBuffers.size(); ++i)
        oneBuffer = oneBuffer && outputBuffers[i]->buffer.get() == shared;
    if (oneBuffer && shared != nullptr)
    {
        const uint64_t required = recordSize * vertexCount;
        if (fits(shared->getDataSize(), required))
            return true;
        const qix::Ref<qix::Buffer> grown = grow(context, *shared, required, oneComponent);
        if (!grown)
            return false;
        geometryBuffer.set(grown.get(), true);
        if (!outputBuffers.setBuffer(grown.get()))
            return false;
        outputBuffers.changed();
        return true;
    }
    // Entries with buffers of their own, each sized for its attribute.
    for (int i = 0; i < outputBuffers.size(); ++i)
    {
        qix::BufferWithLayout* entry = outputBuffers[i];
        qix::Buffer* own = entry->buffer.get();
        const uint64_t required = entry->layout.getElementSize() * vertexCount;
        if (own != nullptr && fits(own->getDataSize(), required))
            continue;
        qix::Ref<qix::Buffer> grown = own != nullptr ? grow(context, *own, required, entry->layout)
                                                     : createOutputBuffer(context, required, entry->layout);
        if (!grown)
            return false;
        entry->buffer.set(grown.get(), true);
        geometryBuffer.set(grown.get(), true);
    }
    return true;
}

// --- counts and read-back ----------------------------------------------------------------------------

uint64_t RenderedGeometry::getNumRenderedVertices(graphics::GraphicsContext& context)
{
    if (countRead)
        return writtenVertices;
    if (!passRecorded)
        return 0;
    uint64_t generated = 0, written = 0;
    context.getTransformFeedbackPrimitiveCounts(&transformFeedback, generated, written);
    generatedVertices = generated;
    writtenVertices = written;
    countRead = true;
    return writtenVertices;
}

void RenderedGeometry::publishVertexCount(uint64_t count)
{
    geometryBufferNumVertices.setValue(static_cast<int>(std::min<uint64_t>(count, INT_MAX)), true);
    geometryBuffer.set(outputBuffers.size() > 0 ? outputBuffers[0]->buffer.get() : nullptr, true);
}

void RenderedGeometry::update(graphics::GraphicsContext& context)
{
    publishVertexCount(getNumRenderedVertices(context));
}

bool RenderedGeometry::downloadVertices(graphics::GraphicsContext& context, std::vector<RenderedVertex>& records,
                                        juce::String& message)
{
    const uint64_t n = getNumRenderedVertices(context);
    // Records left from an earlier read would pass for this pass's vertices.
    if (n == 0)
    {
        records.clear();
        return true;
    }
    if (outputBuffers.size() == 0)
    {
        message = "Invalid number of buffers";
        return false;
    }
    qix::Buffer* buffer = outputBuffers[0]->buffer.get();
    const uint64_t bytes = n * sizeof(RenderedVertex);
    if (buffer == nullptr || buffer->getDataSize() < bytes)
    {
        message = "Invalid number of buffers";
        return false;
    }
    records.resize(static_cast<size_t>(n));
    const void* mapped = buffer->beginRead();
    if (mapped != nullptr)
        std::memcpy(records.data(), mapped, static_cast<size_t>(bytes));
    buffer->endRead();
    if (mapped == nullptr)
    {
        records.clear();
        message = "Invalid number of buffers";
        return false;
    }
    return true;
}

// --- drawing and release -----------------------------------------------------------------------------

void RenderedGeometry::drawCaptured(GraphicsRenderer& renderer, int32_t primitiveType, int instanceCount)
{
    // The capture object would draw what an earlier pass wrote.
    if (passRecorded && countRead && writtenVertices == 0)
        return;
    renderer.drawTransformFeedback(transformFeedback, primitiveType, instanceCount);
}

bool RenderedGeometry::drawIndexedPoints(GraphicsRenderer& renderer, qix::UInt32Buffer& indices)
{
    renderer.drawElements(outputBuffers, graphics::PrimitiveType::points, indices, 1);
    return true;
}

void RenderedGeometry::releaseGraphicsResources(graphics::GraphicsContext& context)
{
    for (int i = 0; i < outputBuffers.size(); ++i)
        if (qix::Buffer* buffer = outputBuffers[i]->buffer.get())
            context.releaseBuffer(buffer);
    context.releaseBufferArray(&outputBuffers);
    outputBuffers.clear(true);
    writtenVertices = 0;
    geometryBufferNumVertices.setValue(0, true);
    passRecorded = false;
    countRead = false;
}

// --- points and lines --------------------------------------------------------------------------------

bool PointsRenderedGeometry::preRenderPoints(GraphicsRenderer& renderer, Geometry& input, int instanceCount,
                                             uint64_t pointCount, graphics::GeometryShader& passShader,
                                             juce::String& message)
{
    numPoints = pointCount;
    if (preRenderAndPublish(renderer, input, instanceCount, pointCount, passShader, message))
        return true;
    numPoints = 0;
    return false;
}

bool PointsRenderedGeometry::hasProperty(int32_t property)
{
    return property == GeometryProperty::points || property == GeometryProperty::samplable;
}

bool PointsRenderedGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (geometryType != graphics::GeometryType::points)
        return false;
    if (numPoints != 0)
        drawCaptured(renderer, graphics::PrimitiveType::points, instanceCount);
    return true;
}

bool LinesRenderedGeometry::preRenderLines(GraphicsRenderer& renderer, Geometry& input, int instanceCount,
                                           uint64_t lineCount, graphics::GeometryShader& passShader,
                                           juce::String& message)
{
    numLines = lineCount;
    if (preRenderAndPublish(renderer, input, instanceCount, 2 * lineCount, passShader, message))
        return true;
    numLines = 0;
    return false;
}

bool LinesRenderedGeometry::hasProperty(int32_t property)
{
    return property == GeometryProperty::lines || property == GeometryProperty::texCoords;
}

bool LinesRenderedGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (geometryType != graphics::GeometryType::lines)
        return false;
    if (numLines != 0)
        drawCaptured(renderer, graphics::PrimitiveType::lines, instanceCount);
    return true;
}
} // namespace kavel
