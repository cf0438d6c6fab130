#include <Plugins/Node/Modifier/Operator/DownloadablePoints.h>

#include <graphics/GraphicsContext.h>

#include <cstring>
#include <utility>

namespace kavel
{
DownloadablePointsRenderedGeometry::DownloadablePointsRenderedGeometry()
{
    shader.setOwner(this);
    fullMask.setOwner(this);
}

void DownloadablePointsRenderedGeometry::declareOutputBuffers(qix::BufferArray& arrays)
{
    const std::pair<const char*, uint64_t> entries[] = {{"position", 3}, {"color", 4}, {"seed", 1}, {"mask", 1}};
    for (const auto& [name, components] : entries)
    {
        qix::BufferLayout layout(components, qix::BufferComponentType::float32, 0, 0);
        layout.setName(name, false);
        arrays.addBuffer(layout, true);
    }
}

bool DownloadablePointsRenderedGeometry::capture(GraphicsRenderer& renderer, Geometry& input, VertexMask* mask,
                                                 juce::String& message)
{
    shader.mask.set(mask != nullptr ? mask : &fullMask, true);
    return preRenderPoints(renderer, input, 1, input.getNumPoints(), shader, message);
}

bool DownloadablePointsRenderedGeometry::download(graphics::GraphicsContext& context,
                                                  std::vector<DownloadablePoint>& points, juce::String& message)
{
    const uint64_t n = getNumRenderedVertices(context);
    setNumPoints(n);
    if (n == 0)
        return true;
    const qix::BufferArray& buffers = getOutputBuffers();
    qix::Buffer* buffer = buffers.size() > 0 ? buffers[0]->buffer.get() : nullptr;
    const uint64_t bytes = n * sizeof(DownloadablePoint);
    if (buffer == nullptr || buffer->getDataSize() < bytes)
    {
        message = "Invalid number of buffers";
        return false;
    }
    // The list changes only once the records can be read.
    const void* mapped = buffer->beginRead();
    if (mapped == nullptr)
    {
        buffer->endRead();
        message = "Invalid number of buffers";
        return false;
    }
    points.resize(static_cast<size_t>(n));
    std::memcpy(points.data(), mapped, static_cast<size_t>(bytes));
    buffer->endRead();
    return true;
}
} // namespace kavel
