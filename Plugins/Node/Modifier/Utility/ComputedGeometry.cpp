#include <Plugins/Node/Modifier/Utility/ComputedGeometry.h>

#include <graphics/GraphicsEnumerations.h>

namespace kavel
{
namespace
{
juce::String getGeometryTypeName(int32_t type)
{
    for (const auto& element : graphics::GeometryType::getClassDeclaration().elements)
        if (element.value == type)
            return element.name;
    return juce::String(type);
}

// Makes the recording on first need, owned by the geometry.
template <class Recording>
Recording& ensureRecording(qix::OwnedPointer<Recording>& member)
{
    if (member.get() == nullptr)
        member.set(new Recording(), true);
    return *member.get();
}
} // namespace

ComputedGeometry::ComputedGeometry()
{
    trianglesGeometry.setOwner(this);
    linesGeometry.setOwner(this);
    pointsGeometry.setOwner(this);
}

ComputedGeometry::~ComputedGeometry()
{
    pointsGeometry.set(nullptr, false);
    linesGeometry.set(nullptr, false);
    trianglesGeometry.set(nullptr, false);
}

namespace
{
// Without a decorated geometry a pass fails as one over a geometry of no
// primitives.
template <class Recording>
bool recordInto(qix::OwnedPointer<Recording>& member, Geometry* source, GraphicsRenderer& renderer,
                juce::String& message)
{
    Recording& recording = ensureRecording(member);
    if (source != nullptr)
        return recording.record(renderer, *source, message);
    DummyGeometry nothing;
    return recording.record(renderer, nothing, message);
}
} // namespace

bool ComputedGeometry::computeTriangles(GraphicsRenderer& renderer, juce::String& message)
{
    return recordInto(trianglesGeometry, geometry.get(), renderer, message);
}

bool ComputedGeometry::computeLines(GraphicsRenderer& renderer, juce::String& message)
{
    return recordInto(linesGeometry, geometry.get(), renderer, message);
}

bool ComputedGeometry::computePoints(GraphicsRenderer& renderer, juce::String& message)
{
    return recordInto(pointsGeometry, geometry.get(), renderer, message);
}

RenderedGeometry* ComputedGeometry::findRecording(int32_t geometryType) const
{
    switch (geometryType)
    {
        case graphics::GeometryType::points: return pointsGeometry.get();
        case graphics::GeometryType::lines: return linesGeometry.get();
        case graphics::GeometryType::triangles: return trianglesGeometry.get();
        default: return nullptr;
    }
}

void ComputedGeometry::dropRecording(int32_t geometryType, graphics::GraphicsContext* context)
{
    RenderedGeometry* recording = findRecording(geometryType);
    if (recording == nullptr)
        return;
    if (context != nullptr)
        recording->releaseGraphicsResources(*context);
    if (recording == pointsGeometry.get())
    {
        geometryBuffer.set(nullptr, true);
        geometryBufferNumVertices.setValue(0, true);
    }
    switch (geometryType)
    {
        case graphics::GeometryType::points: pointsGeometry.set(nullptr, true); break;
        case graphics::GeometryType::lines: linesGeometry.set(nullptr, true); break;
        default: trianglesGeometry.set(nullptr, true); break;
    }
}

bool ComputedGeometry::hasProperty(int32_t property)
{
    switch (property)
    {
        case GeometryProperty::triangles: return trianglesGeometry.get() != nullptr;
        case GeometryProperty::lines: return linesGeometry.get() != nullptr;
        case GeometryProperty::points: return pointsGeometry.get() != nullptr;
        case GeometryProperty::texCoords: return true;
        case GeometryProperty::samplable:
            return pointsGeometry.get() != nullptr && DecoratorGeometry::hasProperty(GeometryProperty::samplable);
        default: return false;
    }
}

void ComputedGeometry::update(graphics::GraphicsContext& context)
{
    IdentityPointsRenderedGeometry* points = pointsGeometry.get();
    if (points == nullptr || !points->hasProperty(GeometryProperty::samplable))
        return;
    points->update(context);
    geometryBuffer.set(points->geometryBuffer.get(), true);
    // A failed recording keeps the buffer of an earlier one: nothing of it
    // is there to sample.
    const int count = points->getNumPoints() != 0 ? points->geometryBufferNumVertices.getValue() : 0;
    geometryBufferNumVertices.setValue(count, true);
}

void ComputedGeometry::releaseGraphicsResources(graphics::GraphicsContext& context)
{
    DecoratorGeometry::releaseGraphicsResources(context);
    // The card knows the recordings' buffers by their objects: they go with
    // the recordings, which stay for the next frame's passes.
    for (int32_t kind :
         {graphics::GeometryType::triangles, graphics::GeometryType::lines, graphics::GeometryType::points})
        if (RenderedGeometry* recording = findRecording(kind))
            recording->releaseGraphicsResources(context);
    geometryBuffer.set(nullptr, true);
    geometryBufferNumVertices.setValue(0, true);
}

bool ComputedGeometry::prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool instanced,
                                     juce::String& message)
{
    if (geometry.get() == nullptr)
        return true;
    switch (geometryType)
    {
        case graphics::GeometryType::points:
        case graphics::GeometryType::lines:
        case graphics::GeometryType::triangles: {
            RenderedGeometry* recording = findRecording(geometryType);
            return recording != nullptr && recording->prepareRender(renderer, geometryType, instanced, message);
        }
        default:
            message = "Deprecated or unimplemented geometry type: " + getGeometryTypeName(geometryType);
            return false;
    }
}

bool ComputedGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (geometry.get() == nullptr)
        return false;
    RenderedGeometry* recording = findRecording(geometryType);
    return recording != nullptr && recording->render(renderer, geometryType, instanceCount);
}

uint64_t ComputedGeometry::getNumPoints()
{
    return pointsGeometry.get() != nullptr ? pointsGeometry->getNumPoints() : 0;
}

uint64_t ComputedGeometry::getNumLines()
{
    return linesGeometry.get() != nullptr ? linesGeometry->getNumLines() : 0;
}

uint64_t ComputedGeometry::getNumTriangles()
{
    return trianglesGeometry.get() != nullptr ? trianglesGeometry->getNumTriangles() : 0;
}

bool ComputedGeometry::isComputed(int32_t kind)
{
    switch (kind)
    {
        case graphics::GeometryType::points:
        case graphics::GeometryType::lines:
        case graphics::GeometryType::triangles: {
            RenderedGeometry* recording = findRecording(kind);
            return recording == nullptr || recording->isComputed(kind);
        }
        default: return false;
    }
}

// --- ComputeIfInstancedGeometry ----------------------------------------------------------------------

bool ComputeIfInstancedGeometry::hasProperty(int32_t property)
{
    return DecoratorGeometry::hasProperty(property);
}

void ComputeIfInstancedGeometry::update(graphics::GraphicsContext& context)
{
    DecoratorGeometry::update(context);
}

bool ComputeIfInstancedGeometry::prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool instanced,
                                               juce::String& message)
{
    if (!instanced)
        return DecoratorGeometry::prepareRender(renderer, geometryType, false, message);
    // Every owner sets the decorated geometry first: without one there is
    // nothing to record.
    if (geometry.get() == nullptr)
        return false;
    switch (geometryType)
    {
        case graphics::GeometryType::triangles:
            if (!trianglesComputed)
                trianglesComputed = computeTriangles(renderer, message);
            return trianglesComputed;
        case graphics::GeometryType::lines:
            if (!linesComputed)
                linesComputed = computeLines(renderer, message);
            return linesComputed;
        case graphics::GeometryType::points:
            if (!pointsComputed)
                pointsComputed = computePoints(renderer, message);
            return pointsComputed;
        default:
            message = "deprecated or unimplemented geometry type " + getGeometryTypeName(geometryType);
            return false;
    }
}

bool ComputeIfInstancedGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (instanceCount <= 1)
        return DecoratorGeometry::render(renderer, geometryType, instanceCount);
    const bool computed = (geometryType == graphics::GeometryType::triangles && trianglesComputed)
                          || (geometryType == graphics::GeometryType::lines && linesComputed)
                          || (geometryType == graphics::GeometryType::points && pointsComputed);
    return computed && ComputedGeometry::render(renderer, geometryType, instanceCount);
}

uint64_t ComputeIfInstancedGeometry::getNumPoints()
{
    return DecoratorGeometry::getNumPoints();
}

uint64_t ComputeIfInstancedGeometry::getNumLines()
{
    return DecoratorGeometry::getNumLines();
}

uint64_t ComputeIfInstancedGeometry::getNumTriangles()
{
    return DecoratorGeometry::getNumTriangles();
}

bool ComputeIfInstancedGeometry::isComputed(int32_t kind)
{
    return DecoratorGeometry::isComputed(kind);
}
} // namespace kavel
