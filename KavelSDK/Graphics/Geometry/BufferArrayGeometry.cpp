#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <graphics/GraphicsContext.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectImporter.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
constexpr uint32_t primitiveRestart = GeometryPrimitive::restartIndex;

// Walks the base primitives of an index list: points, segments or triangles,
// each handed over as a pointer to its indices.
template <class Emit>
void forEachBasePrimitiveOf(int32_t type, const uint32_t* indices, size_t n, Emit&& emit)
{
    using P = graphics::PrimitiveType;
    switch (type)
    {
        case P::points:
            for (size_t i = 0; i < n; ++i)
                emit(indices + i);
            return;
        case P::lines:
            for (size_t i = 0; i + 1 < n; i += 2)
                emit(indices + i);
            return;
        case P::triangles:
            for (size_t i = 0; i + 2 < n; i += 3)
                emit(indices + i);
            return;
        case P::lineStrip:
        case P::lineLoop: {
            size_t first = 0;
            size_t inStrip = 0;
            for (size_t i = 0; i < n; ++i)
            {
                if (indices[i] == primitiveRestart)
                {
                    if (type == P::lineLoop && inStrip > 0)
                    {
                        // Padded with a restart index: a reader of three
                        // indices (a triangle callback) sees no vertex there.
                        const uint32_t closing[3] = {indices[i - 1], indices[first], primitiveRestart};
                        emit(closing);
                    }
                    inStrip = 0;
                    continue;
                }
                if (inStrip == 0)
                    first = i;
                else
                    emit(indices + i - 1);
                ++inStrip;
            }
            return;
        }
        case P::triangleStrip:
        case P::triangleFan: {
            size_t first = 0;
            size_t inStrip = 0;
            for (size_t i = 0; i < n; ++i)
            {
                if (indices[i] == primitiveRestart)
                {
                    inStrip = 0;
                    continue;
                }
                if (inStrip == 0)
                    first = i;
                if (inStrip >= 2)
                {
                    if (type == P::triangleStrip)
                        emit(indices + i - 2);
                    else
                    {
                        const uint32_t fan[3] = {indices[first], indices[i - 1], indices[i]};
                        emit(fan);
                    }
                }
                ++inStrip;
            }
            return;
        }
        default: return;
    }
}

bool isLineType(int32_t type)
{
    using P = graphics::PrimitiveType;
    return type == P::lines || type == P::lineLoop || type == P::lineStrip;
}

bool isTriangleType(int32_t type)
{
    using P = graphics::PrimitiveType;
    return type == P::triangles || type == P::triangleStrip || type == P::triangleFan;
}
} // namespace

// --- primitives ------------------------------------------------------------------------------------

int32_t GeometryPrimitive::getGeometryType(int32_t primitiveType)
{
    using P = graphics::PrimitiveType;
    using G = graphics::GeometryType;
    switch (primitiveType)
    {
        case P::points: return G::points;
        case P::lines:
        case P::lineLoop:
        case P::lineStrip: return G::lines;
        case P::linesAdjacency:
        case P::lineStripAdjacency: return G::linesAdjacency;
        case P::triangles:
        case P::triangleStrip:
        case P::triangleFan: return G::triangles;
        default: return G::trianglesAdjacency;
    }
}

int GeometryPrimitive::getBaseArity(int32_t primitiveType)
{
    if (primitiveType == graphics::PrimitiveType::points)
        return 1;
    if (isLineType(primitiveType))
        return 2;
    return isTriangleType(primitiveType) ? 3 : 0;
}

uint64_t GeometryPrimitive::getNumBasePrimitives() const
{
    uint64_t count = 0;
    forEachBasePrimitiveOf(static_cast<int32_t>(type.getValue()), indexBuffer.getData(),
                           static_cast<size_t>(indexBuffer.getNumElements()), [&count](const uint32_t*) { ++count; });
    return count;
}

void GeometryPrimitive::getBaseIndices(std::vector<uint32_t>& list) const
{
    list.clear();
    const auto t = static_cast<int32_t>(type.getValue());
    const int arity = getBaseArity(t);
    forEachBasePrimitiveOf(t, indexBuffer.getData(), static_cast<size_t>(indexBuffer.getNumElements()),
                           [&list, arity](const uint32_t* p) { list.insert(list.end(), p, p + arity); });
}

void GeometryPrimitive::restart()
{
    const int n = indexBuffer.size();
    if (n == 0 || indexBuffer[static_cast<size_t>(n - 1)] == restartIndex)
        return;
    indexBuffer.append(restartIndex);
}

// --- buffer-array geometry -------------------------------------------------------------------------

template <class B>
B* BufferArrayGeometry::createSlot(qix::OwnedPointer<B>& slot, const char* name)
{
    if (B* existing = slot.get())
        return existing;
    auto* buffer = new B();
    slot.set(buffer, false);
    // Vertices added before the buffer existed get the default value, so that
    // no draw reads past it.
    if constexpr (std::is_same_v<B, graphics::Vector4Buffer>)
    {
        buffer->reserve(numVertices);
        for (uint32_t i = 0; i < numVertices; ++i)
            buffer->append(glm::vec4(1.0f));
    }
    else
        buffer->resize(numVertices, false);
    auto* entry = new qix::BufferWithLayout();
    buffer->getLayout().copyTo(entry->layout);
    entry->layout.setName(name, false);
    entry->buffer.set(buffer, false);
    bufferArray.append(entry, true);
    return buffer;
}

void BufferArrayGeometry::reserveVertices(uint64_t count, bool withPositions, bool withNormals, bool withTexCoords)
{
    if (withPositions)
        createSlot(positions, "position")->reserve(count);
    if (withNormals)
        createSlot(normals, "normal")->reserve(count);
    if (withTexCoords)
        createSlot(texCoords, "texCoord")->reserve(count);
    for (qix::ResizableBuffer* b :
         std::initializer_list<qix::ResizableBuffer*>{colors.get(), tangents.get(), bitangents.get()})
        if (b != nullptr)
            b->reserve(count);
}

void BufferArrayGeometry::reserveVertexAttributes(uint64_t count, bool withPositions, bool withNormals,
                                                  bool withTexCoords, bool withTangents, bool withBitangents,
                                                  bool withColors)
{
    if (withPositions)
        createSlot(positions, "position")->reserve(count);
    if (withNormals)
        createSlot(normals, "normal")->reserve(count);
    if (withTexCoords)
        createSlot(texCoords, "texCoord")->reserve(count);
    if (withTangents)
        createSlot(tangents, "tangent")->reserve(count);
    if (withBitangents)
        createSlot(bitangents, "bitangent")->reserve(count);
    if (withColors)
        createSlot(colors, "color")->reserve(count);
}

void BufferArrayGeometry::appendVertexAttributes(const glm::vec3* position, const glm::vec3* normal,
                                                 const glm::vec2* texCoord, const glm::vec3* tangent,
                                                 const glm::vec3* bitangent, const glm::vec4* color)
{
    if (position != nullptr)
        createSlot(positions, "position")->append(*position);
    if (normal != nullptr)
        createSlot(normals, "normal")->append(*normal);
    if (texCoord != nullptr)
        createSlot(texCoords, "texCoord")->append(*texCoord);
    if (tangent != nullptr)
        createSlot(tangents, "tangent")->append(*tangent);
    if (bitangent != nullptr)
        createSlot(bitangents, "bitangent")->append(*bitangent);
    if (color != nullptr)
        createSlot(colors, "color")->append(*color);
}

uint32_t BufferArrayGeometry::finishVertex()
{
    const uint32_t index = numVertices++;
    invalidate();
    return index;
}

BufferArrayGeometry::TangentVertexRun::TangentVertexRun(BufferArrayGeometry& g)
    : geometry(g),
      positionBuffer(*g.createSlot(g.positions, "position")),
      normalBuffer(*g.createSlot(g.normals, "normal")),
      texCoordBuffer(*g.createSlot(g.texCoords, "texCoord")),
      tangentBuffer(*g.createSlot(g.tangents, "tangent")),
      bitangentBuffer(*g.createSlot(g.bitangents, "bitangent")),
      first(g.numVertices)
{
}

void BufferArrayGeometry::TangentVertexRun::end()
{
    if (!open)
        return;
    open = false;
    if (added == 0)
        return;
    geometry.numVertices = first + added;
    geometry.invalidate();
}

uint32_t BufferArrayGeometry::addVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& texCoord)
{
    appendVertexAttributes(&position, &normal, &texCoord, nullptr, nullptr, nullptr);
    return finishVertex();
}

uint32_t BufferArrayGeometry::addVertexWithTangents(const glm::vec3& position, const glm::vec3& normal,
                                                    const glm::vec2& texCoord, const glm::vec3& tangent,
                                                    const glm::vec3& bitangent)
{
    appendVertexAttributes(&position, &normal, &texCoord, &tangent, &bitangent, nullptr);
    return finishVertex();
}

uint32_t BufferArrayGeometry::addVertexWithColor(const glm::vec3& position, const glm::vec3& normal,
                                                 const glm::vec2& texCoord, const glm::vec3& tangent,
                                                 const glm::vec3& bitangent, const glm::vec4& color)
{
    appendVertexAttributes(&position, &normal, &texCoord, &tangent, &bitangent, &color);
    return finishVertex();
}

uint32_t BufferArrayGeometry::addVertexAndIndex(const glm::vec3& position, const glm::vec3& normal,
                                                const glm::vec2& texCoord)
{
    const uint32_t index = addVertex(position, normal, texCoord);
    addIndex(index);
    return index;
}

uint32_t BufferArrayGeometry::addVertexWithTangentsAndIndex(const glm::vec3& position, const glm::vec3& normal,
                                                            const glm::vec2& texCoord, const glm::vec3& tangent,
                                                            const glm::vec3& bitangent)
{
    const uint32_t index = addVertexWithTangents(position, normal, texCoord, tangent, bitangent);
    addIndex(index);
    return index;
}

uint32_t BufferArrayGeometry::duplicateVertex(uint32_t index)
{
    // Copied before appending: the append may move the elements.
    const auto copy = [index](auto* buffer) {
        if (buffer != nullptr && index < buffer->getNumElements())
            buffer->append(typename std::remove_reference_t<decltype(*buffer)>::Element((*buffer)[index]));
    };
    const glm::vec3 position = getPosition(index);
    createSlot(positions, "position")->append(position);
    copy(normals.get());
    copy(texCoords.get());
    copy(tangents.get());
    copy(bitangents.get());
    copy(colors.get());
    return finishVertex();
}

bool BufferArrayGeometry::isVertex(uint32_t index) const noexcept
{
    return index < numVertices && positions.get() != nullptr && index < positions->getNumElements();
}

glm::vec3 BufferArrayGeometry::getPosition(uint32_t index) const
{
    return isVertex(index) ? (*positions.get())[index] : glm::vec3(0.0f);
}

GeometryPrimitive* BufferArrayGeometry::addPrimitive(const juce::String& name, int32_t primitiveType,
                                                     uint64_t reservedIndices)
{
    auto* primitive = new GeometryPrimitive();
    primitive->setName(name, false);
    primitive->type.setValue(primitiveType);
    if (reservedIndices != 0)
        primitive->indexBuffer.reserve(reservedIndices);
    primitives.append(primitive, true);
    primitivesChanged();
    return primitive;
}

qix::UInt32Buffer* BufferArrayGeometry::getLastIndexBuffer()
{
    if (primitives.isEmpty())
        return nullptr;
    GeometryPrimitive* last = primitives[primitives.size() - 1];
    return last != nullptr ? &last->indexBuffer : nullptr;
}

void BufferArrayGeometry::addIndex(uint32_t index)
{
    if (currentStrip != nullptr)
    {
        currentStrip->indexBuffer.append(index);
        currentAdjacency->indexBuffer.append(index);
    }
    else if (!primitives.isEmpty())
        primitives[primitives.size() - 1]->indexBuffer.append(index);
    primitivesChanged();
}

template <class Write>
void BufferArrayGeometry::appendIndices(uint64_t count, Write&& write)
{
    if (count == 0)
        return;
    const auto grow = [count, &write](qix::UInt32Buffer& buffer) {
        const uint64_t at = buffer.getNumElements();
        buffer.resize(at + count, false);
        write(buffer.getData() + at);
    };
    if (currentStrip != nullptr)
    {
        grow(currentStrip->indexBuffer);
        grow(currentAdjacency->indexBuffer);
    }
    else if (qix::UInt32Buffer* last = getLastIndexBuffer())
        grow(*last);
    primitivesChanged();
}

void BufferArrayGeometry::addIndexRun(uint32_t first, int64_t step, uint64_t count)
{
    // Indices wrap as the 32-bit sums of one addIndex at a time would.
    const auto stride = static_cast<uint32_t>(step);
    appendIndices(count, [first, stride, count](uint32_t* out) {
        uint32_t index = first;
        for (uint64_t k = 0; k < count; ++k, index += stride)
            out[k] = index;
    });
}

void BufferArrayGeometry::addIndexPairs(uint32_t first, uint32_t second, int64_t step, uint64_t count)
{
    const auto stride = static_cast<uint32_t>(step);
    appendIndices(2 * count, [first, second, stride, count](uint32_t* out) {
        uint32_t a = first;
        uint32_t b = second;
        for (uint64_t k = 0; k < count; ++k, a += stride, b += stride)
        {
            out[2 * k] = a;
            out[2 * k + 1] = b;
        }
    });
}

void BufferArrayGeometry::startStrip()
{
    stripStart = static_cast<int64_t>(currentAdjacency->indexBuffer.getNumElements());
    currentAdjacency->indexBuffer.append(primitiveRestart);
}

uint32_t BufferArrayGeometry::addExtrapolatedEnd(const std::vector<uint32_t>& strip, bool atStart)
{
    const size_t k = strip.size();
    const auto at = [&strip, k, atStart](size_t fromEnd) { return atStart ? strip[fromEnd] : strip[k - 1 - fromEnd]; };
    const uint32_t end = at(0);
    const glm::vec3 p1 = getPosition(end);
    glm::vec3 position = p1;
    if (k == 2)
        position = 2.0f * p1 - getPosition(at(1));
    else if (k >= 3)
        position = 3.0f * p1 - 3.0f * getPosition(at(1)) + getPosition(at(2));
    const uint32_t added = duplicateVertex(end);
    if (positions.get() != nullptr && added < positions->getNumElements())
        (*positions.get())[added] = position;
    return added;
}

void BufferArrayGeometry::completeOpenStrip()
{
    qix::UInt32Buffer& adjacency = currentAdjacency->indexBuffer;
    const auto start = static_cast<size_t>(stripStart);
    const size_t n = static_cast<size_t>(adjacency.getNumElements());
    if (n <= start)
        return;
    if (n == start + 1)
    {
        adjacency.resize(start, false);
        return;
    }
    const std::vector<uint32_t> strip(adjacency.getData() + start + 1, adjacency.getData() + n);
    adjacency[start] = addExtrapolatedEnd(strip, true);
    adjacency.append(addExtrapolatedEnd(strip, false));
}

void BufferArrayGeometry::completeLoop()
{
    qix::UInt32Buffer& adjacency = currentAdjacency->indexBuffer;
    const auto start = static_cast<size_t>(stripStart);
    const size_t n = static_cast<size_t>(adjacency.getNumElements());
    if (n < start + 3)
        return;
    const uint32_t first = adjacency[start + 1];
    const uint32_t second = adjacency[start + 2];
    adjacency[start] = adjacency[n - 1];
    adjacency.append(first);
    adjacency.append(second);
}

void BufferArrayGeometry::completeClosedStrip()
{
    qix::UInt32Buffer& adjacency = currentAdjacency->indexBuffer;
    const auto start = static_cast<size_t>(stripStart);
    const size_t n = static_cast<size_t>(adjacency.getNumElements());
    if (n <= start)
        return;
    if (n < start + 4)
    {
        adjacency.resize(start, false);
        return;
    }
    const uint32_t second = adjacency[start + 2];
    adjacency[start] = adjacency[n - 2];
    adjacency.append(second);
}

void BufferArrayGeometry::restartPolyline()
{
    currentStrip->restart();
    currentAdjacency->restart();
    startStrip();
    primitivesChanged();
}

void BufferArrayGeometry::leavePolyline()
{
    currentStrip = nullptr;
    currentAdjacency = nullptr;
    stripStart = -1;
    primitivesChanged();
}

void BufferArrayGeometry::restartPrimitive()
{
    if (currentStrip == nullptr)
    {
        if (!primitives.isEmpty())
            primitives[primitives.size() - 1]->restart();
        primitivesChanged();
        return;
    }
    if (currentStrip->type.getValue() != graphics::PrimitiveType::lineStrip)
        return;
    completeOpenStrip();
    restartPolyline();
}

void BufferArrayGeometry::beginLineStrip(const juce::String& name, uint64_t numIndices)
{
    currentAdjacency = addPrimitive(name, graphics::PrimitiveType::lineStripAdjacency, numIndices + 2);
    currentStrip = addPrimitive(name, graphics::PrimitiveType::lineStrip, numIndices);
    startStrip();
}

void BufferArrayGeometry::endPrimitive()
{
    if (currentStrip == nullptr)
        return;
    if (currentStrip->type.getValue() == graphics::PrimitiveType::lineLoop)
        completeLoop();
    else
        completeOpenStrip();
    leavePolyline();
}

void BufferArrayGeometry::endClosedLineStrip()
{
    if (currentStrip == nullptr)
        return;
    completeClosedStrip();
    leavePolyline();
}

void BufferArrayGeometry::restartClosedLineStrip()
{
    if (currentStrip == nullptr)
        return;
    completeClosedStrip();
    restartPolyline();
}

void BufferArrayGeometry::removeAllPrimitives()
{
    if (primitives.isEmpty())
        return;
    // The graphics context keys its copies by address: an index buffer freed
    // before its copy is released could be taken for a later one. Only the
    // primitives drawn since the last release can have a copy.
    for (int i = 0; i < primitives.size(); ++i)
        if (drawnPrimitives.count(primitives[i]) != 0)
            retiredPrimitives.emplace_back(primitives[i]);
    drawnPrimitives.clear();
    currentStrip = nullptr;
    currentAdjacency = nullptr;
    stripStart = -1;
    primitives.clear(true);
    primitivesChanged();
}

void BufferArrayGeometry::clear()
{
    removeAllPrimitives();
    for (int i = 0; i < bufferArray.size(); ++i)
        if (qix::BufferWithLayout* entry = bufferArray[i])
            if (auto* buffer = dynamic_cast<qix::ResizableBuffer*>(entry->buffer.get()))
                buffer->clear(true);
    for (qix::ResizableBuffer* b : std::initializer_list<qix::ResizableBuffer*>{
             positions.get(), texCoords.get(), colors.get(), normals.get(), tangents.get(), bitangents.get()})
        if (b != nullptr)
            b->clear(true);
    numVertices = 0;
    totalPathLength = 0.0;
    invalidate();
}

void BufferArrayGeometry::appendGeometry(BufferArrayGeometry& other, const glm::mat4& matrix)
{
    const uint32_t base = numVertices;
    const uint32_t count = other.numVertices;
    std::vector<uint32_t> otherTable;
    const uint64_t otherPositions = other.numPositions;
    const bool copyTable = base == 0 && other.vertexToPositionIndices.getNumElements() != 0;
    if (copyTable)
        otherTable.assign(other.vertexToPositionIndices.getData(),
                          other.vertexToPositionIndices.getData() + other.vertexToPositionIndices.getNumElements());
    // Every attribute grows by the other's vertices at once; the geometry is
    // invalidated once, at the end. What the other lacks reads as its
    // default. The other may be this geometry: its vertices are those below
    // `count`, read by index as its buffers grow.
    const uint64_t total = static_cast<uint64_t>(base) + count;
    const auto copyEach = [count, total](auto* source, auto* target, auto fallback, auto transform) {
        target->reserve(total);
        const uint32_t available =
            source != nullptr ? static_cast<uint32_t>(std::min<uint64_t>(source->getNumElements(), count)) : 0;
        for (uint32_t i = 0; i < available; ++i)
            target->append(transform((*source)[i]));
        for (uint32_t i = available; i < count; ++i)
            target->append(transform(fallback));
    };
    const auto point = [&matrix](const glm::vec3& p) { return transformPoint(matrix, p); };
    const auto direction = [&matrix](const glm::vec3& d) { return glm::vec3(matrix * glm::vec4(d, 0.0f)); };
    const auto same = [](const auto& v) { return v; };
    copyEach(other.positions.get(), createSlot(positions, "position"), glm::vec3(0.0f), point);
    copyEach(other.normals.get(), createSlot(normals, "normal"), glm::vec3(0.0f), direction);
    copyEach(other.texCoords.get(), createSlot(texCoords, "texCoord"), glm::vec2(0.0f), same);
    copyEach(other.tangents.get(), createSlot(tangents, "tangent"), glm::vec3(0.0f), direction);
    copyEach(other.bitangents.get(), createSlot(bitangents, "bitangent"), glm::vec3(0.0f), direction);
    copyEach(other.colors.get(), createSlot(colors, "color"), glm::vec4(1.0f), same);
    numVertices = static_cast<uint32_t>(total);

    const int numOtherPrimitives = other.primitives.size();
    for (int p = 0; p < numOtherPrimitives; ++p)
    {
        const GeometryPrimitive* source = other.primitives[p];
        if (source == nullptr)
            continue;
        const std::vector<uint32_t> indices(source->indexBuffer.getData(),
                                            source->indexBuffer.getData() + source->indexBuffer.getNumElements());
        GeometryPrimitive* target =
            addPrimitive(source->getName(), static_cast<int32_t>(source->type.getValue()), indices.size());
        // Indices of vertices the other does not have are left out.
        qix::UInt32Buffer& out = target->indexBuffer;
        const uint64_t first = out.getNumElements();
        out.resize(first + indices.size(), false);
        uint32_t* written = out.getData() + first;
        for (const uint32_t index : indices)
        {
            if (index == primitiveRestart)
                *written++ = index;
            else if (index < count)
                *written++ = index + base;
        }
        out.resize(static_cast<uint64_t>(written - out.getData()), false);
        endPrimitive();
    }
    invalidate();
    if (copyTable)
        setVertexToPositionIndices(otherTable, otherPositions);
}

void BufferArrayGeometry::setVertexToPositionIndices(const std::vector<uint32_t>& indices, uint64_t distinct)
{
    vertexToPositionIndices.resize(indices.size(), false);
    std::copy(indices.begin(), indices.end(), vertexToPositionIndices.getData());
    vertexToPositionIndices.changed();
    numPositions = distinct;
}

uint32_t BufferArrayGeometry::addVertexGrid(const glm::vec3& u, const glm::vec3& v, const glm::vec2& firstTexCoord,
                                            const glm::vec2& lastTexCoord, uint32_t nu, uint32_t nv,
                                            const glm::vec3& origin, bool flipNormal)
{
    const uint32_t first = numVertices;
    if (nv == 0 || nu == 0)
        return first;
    const glm::vec3 tangent = (lastTexCoord.x - firstTexCoord.x) * u;
    const glm::vec3 bitangent = (lastTexCoord.y - firstTexCoord.y) * v;
    glm::vec3 normal = glm::normalize(glm::cross(bitangent, tangent));
    if (flipNormal)
        normal = -normal;
    // A single row or column sits at the start of its range.
    const float du = nu > 1 ? 1.0f / static_cast<float>(nu - 1) : 0.0f;
    const float dv = nv > 1 ? 1.0f / static_cast<float>(nv - 1) : 0.0f;
    for (uint32_t i = 0; i < nv; ++i)
        for (uint32_t j = 0; j < nu; ++j)
        {
            const float s = static_cast<float>(j) * du;
            const float r = static_cast<float>(i) * dv;
            const glm::vec3 position = origin + (s - 0.5f) * u + (r - 0.5f) * v;
            const glm::vec2 texCoord(firstTexCoord.x + (lastTexCoord.x - firstTexCoord.x) * s,
                                     firstTexCoord.y + (lastTexCoord.y - firstTexCoord.y) * r);
            addVertexWithTangents(position, normal, texCoord, tangent, bitangent);
        }
    return first;
}

void BufferArrayGeometry::addGridPrimitives(uint32_t nu, uint32_t nv, uint32_t firstVertex, int32_t wireframe,
                                            double columnBegin, double columnEnd, double rowBegin, double rowEnd,
                                            bool flip)
{
    const auto cut = [](uint32_t n, double fraction) {
        const double v = std::trunc(static_cast<double>(n) * fraction);
        return v >= 0.0 ? static_cast<uint32_t>(std::min(v, static_cast<double>(n))) : 0u;
    };
    const uint32_t c0 = cut(nu, columnBegin), c1 = cut(nu, columnEnd);
    const uint32_t r0 = cut(nv, rowBegin), r1 = cut(nv, rowEnd);
    const uint64_t cells = static_cast<uint64_t>(nu) * nv;
    const auto vertex = [nu, firstVertex](uint32_t r, uint32_t c) { return firstVertex + r * nu + c; };

    // Room for the restarts and the polyline ends as well.
    const uint64_t lineRoom = cells + 3 * static_cast<uint64_t>(std::max(nu, nv));
    addPrimitive("Plane", graphics::PrimitiveType::triangleStrip, 2 * cells + nv);
    for (uint32_t r = r0; r + 1 < r1; ++r)
    {
        for (uint32_t c = c0; c < c1; ++c)
        {
            addIndex(flip ? vertex(r + 1, c) : vertex(r, c));
            addIndex(flip ? vertex(r, c) : vertex(r + 1, c));
        }
        restartPrimitive();
    }
    if (wireframe == Wireframe::all || wireframe == Wireframe::onlyOnU)
    {
        beginLineStrip("Horizontal Lines", lineRoom);
        for (uint32_t r = r0; r < r1; ++r)
        {
            for (uint32_t c = c0; c < c1; ++c)
                addIndex(vertex(r, c));
            restartPrimitive();
        }
        endPrimitive();
    }
    if (wireframe == Wireframe::all || wireframe == Wireframe::onlyOnV)
    {
        beginLineStrip("Vertical Lines", lineRoom);
        for (uint32_t c = c0; c < c1; ++c)
        {
            for (uint32_t r = r0; r < r1; ++r)
                addIndex(vertex(r, c));
            restartPrimitive();
        }
        endPrimitive();
    }
    addPrimitive("Points", graphics::PrimitiveType::points, cells);
    for (uint32_t r = r0; r < r1; ++r)
        for (uint32_t c = c0; c < c1; ++c)
            addIndex(vertex(r, c));
}

void BufferArrayGeometry::invalidate()
{
    vertexToPositionIndices.clear(true);
    numPositions = 0;
    primitivesChanged();
}

void BufferArrayGeometry::bindSlotsByName()
{
    const auto bind = [](qix::Buffer* buffer, auto& slot) {
        using B = std::remove_reference_t<decltype(*slot.get())>;
        if (auto* typed = dynamic_cast<B*>(buffer))
            slot.set(typed, false);
    };
    // Slots whose buffer the loaded array no longer holds are emptied.
    positions.set(nullptr, false);
    texCoords.set(nullptr, false);
    normals.set(nullptr, false);
    tangents.set(nullptr, false);
    bitangents.set(nullptr, false);
    colors.set(nullptr, false);
    for (int i = 0; i < bufferArray.size(); ++i)
    {
        const qix::BufferWithLayout* entry = bufferArray[i];
        if (entry == nullptr)
            continue;
        const juce::String& name = entry->layout.getName();
        qix::Buffer* buffer = entry->buffer.get();
        if (name == "position")
            bind(buffer, positions);
        else if (name == "texCoord")
            bind(buffer, texCoords);
        else if (name == "normal")
            bind(buffer, normals);
        else if (name == "tangent")
            bind(buffer, tangents);
        else if (name == "bitangent")
            bind(buffer, bitangents);
        else if (name == "color")
            bind(buffer, colors);
    }
    // A document may hold attribute buffers of different lengths: only the
    // vertices every one of them covers are vertices, so that no draw reads
    // past a buffer. The restart index is never a vertex.
    uint64_t count = positions.get() != nullptr ? positions->getNumElements() : 0;
    for (int i = 0; i < bufferArray.size(); ++i)
        if (const qix::BufferWithLayout* entry = bufferArray[i])
            if (const auto* buffer = dynamic_cast<const qix::ResizableBuffer*>(entry->buffer.get()))
                if (buffer->getStoredElementSize() != 0)
                    count = std::min(count, buffer->getDataSize() / buffer->getStoredElementSize());
    numVertices = static_cast<uint32_t>(std::min<uint64_t>(count, primitiveRestart - 1));
    currentStrip = nullptr;
    currentAdjacency = nullptr;
    stripStart = -1;
    invalidate();
}

// --- geometry operations ---------------------------------------------------------------------------

void BufferArrayGeometry::getPointList(std::vector<uint32_t>& list) const
{
    list.clear();
    if (positions.get() == nullptr)
        return;
    for (int p = 0; p < primitives.size(); ++p)
    {
        const GeometryPrimitive* primitive = primitives[p];
        if (primitive == nullptr || primitive->type.getValue() != graphics::PrimitiveType::points)
            continue;
        const qix::UInt32Buffer& indices = primitive->indexBuffer;
        for (uint64_t i = 0; i < indices.getNumElements(); ++i)
            if (isVertex(indices[static_cast<size_t>(i)]))
                list.push_back(indices[static_cast<size_t>(i)]);
    }
}

void BufferArrayGeometry::getTriangleList(std::vector<uint32_t>& list) const
{
    list.clear();
    if (positions.get() == nullptr)
        return;
    for (int p = 0; p < primitives.size(); ++p)
    {
        const GeometryPrimitive* primitive = primitives[p];
        if (primitive == nullptr || !isTriangleType(static_cast<int32_t>(primitive->type.getValue())))
            continue;
        forEachBasePrimitiveOf(static_cast<int32_t>(primitive->type.getValue()), primitive->indexBuffer.getData(),
                               static_cast<size_t>(primitive->indexBuffer.getNumElements()),
                               [this, &list](const uint32_t* t) {
                                   if (isVertex(t[0]) && isVertex(t[1]) && isVertex(t[2]))
                                       list.insert(list.end(), t, t + 3);
                               });
    }
}

bool BufferArrayGeometry::hasProperty(int32_t property)
{
    const auto anyPrimitive = [this](auto predicate) {
        for (int p = 0; p < primitives.size(); ++p)
            if (primitives[p] != nullptr && predicate(static_cast<int32_t>(primitives[p]->type.getValue())))
                return true;
        return false;
    };
    using P = graphics::PrimitiveType;
    switch (property)
    {
        case GeometryProperty::points:
            return numVertices != 0 || anyPrimitive([](int32_t t) { return t == P::points; });
        case GeometryProperty::lines: return anyPrimitive(isLineType);
        case GeometryProperty::linesAdjacency:
            return anyPrimitive([](int32_t t) { return t == P::linesAdjacency || t == P::lineStripAdjacency; });
        case GeometryProperty::triangles:
        case GeometryProperty::samplable: return anyPrimitive(isTriangleType);
        case GeometryProperty::texCoords: return texCoords.get() != nullptr;
        case GeometryProperty::collidable: return true;
        default: return false;
    }
}

void BufferArrayGeometry::countPrimitives()
{
    if (!pointsDirty && !linesDirty && !trianglesDirty)
        return;
    numPoints = numLines = numTriangles = 0;
    for (int p = 0; p < primitives.size(); ++p)
    {
        const GeometryPrimitive* primitive = primitives[p];
        if (primitive == nullptr)
            continue;
        const auto t = static_cast<int32_t>(primitive->type.getValue());
        if (t == graphics::PrimitiveType::points)
            numPoints += primitive->getNumBasePrimitives();
        else if (isLineType(t))
            numLines += primitive->getNumBasePrimitives();
        else if (isTriangleType(t))
            numTriangles += primitive->getNumBasePrimitives();
    }
    if (numPoints == 0)
        numPoints = numVertices;
    pointsDirty = linesDirty = trianglesDirty = false;
}

uint64_t BufferArrayGeometry::getNumPoints()
{
    countPrimitives();
    return numPoints;
}

uint64_t BufferArrayGeometry::getNumLines()
{
    countPrimitives();
    return numLines;
}

uint64_t BufferArrayGeometry::getNumTriangles()
{
    countPrimitives();
    return numTriangles;
}

qix::UInt32Buffer* BufferArrayGeometry::getVertexToPositionIndices(uint64_t& distinct)
{
    if (vertexToPositionIndices.getNumElements() == 0 || numPositions == 0)
    {
        distinct = 0;
        return nullptr;
    }
    distinct = numPositions;
    return &vertexToPositionIndices;
}

void BufferArrayGeometry::checkDrawablePrimitives()
{
    // An index buffer edited in place (an undo, a mirrored document) tells
    // only its own change count.
    uint64_t stamp = static_cast<uint64_t>(primitives.size()) + numVertices;
    for (int p = 0; p < primitives.size(); ++p)
        if (const GeometryPrimitive* primitive = primitives[p])
            stamp += primitive->indexBuffer.getNumChanges();
    if (!drawableToCheck && stamp == drawableStamp
        && drawablePrimitives.size() == static_cast<size_t>(primitives.size()))
        return;
    drawableToCheck = false;
    drawableStamp = stamp;
    drawablePrimitives.assign(static_cast<size_t>(primitives.size()), 1);
    juce::StringArray refused;
    for (int p = 0; p < primitives.size(); ++p)
    {
        const GeometryPrimitive* primitive = primitives[p];
        if (primitive == nullptr)
            continue;
        const qix::UInt32Buffer& indices = primitive->indexBuffer;
        for (uint64_t i = 0; i < indices.getNumElements(); ++i)
        {
            const uint32_t index = indices[static_cast<size_t>(i)];
            if (index != primitiveRestart && index >= numVertices)
            {
                drawablePrimitives[static_cast<size_t>(p)] = 0;
                refused.add("\"" + primitive->getName() + "\" (index " + juce::String(index) + ")");
                break;
            }
        }
    }
    if (!refused.isEmpty())
        qix::getCurrentExecutionContext().error("Geometry " + getFriendlyName() + " has " + juce::String(numVertices)
                                                + " vertices; primitives not drawn, as they name vertices past them: "
                                                + refused.joinIntoString(", "));
}

void BufferArrayGeometry::releaseRetiredPrimitives(graphics::GraphicsContext& context)
{
    for (const auto& primitive : retiredPrimitives)
        context.releaseBuffer(&primitive->indexBuffer);
    retiredPrimitives.clear();
    retiredPrimitives.shrink_to_fit();
}

bool BufferArrayGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (graphics::GraphicsContext* context = renderer.getGraphicsContext())
        releaseRetiredPrimitives(*context);
    if (numVertices == 0)
        return false;
    checkDrawablePrimitives();
    std::vector<GeometryPrimitive*> drawn;
    for (int p = 0; p < primitives.size(); ++p)
    {
        GeometryPrimitive* primitive = primitives[p];
        if (primitive != nullptr && primitive->indexBuffer.getNumElements() != 0
            && drawablePrimitives[static_cast<size_t>(p)] != 0
            && GeometryPrimitive::getGeometryType(static_cast<int32_t>(primitive->type.getValue())) == geometryType)
            drawn.push_back(primitive);
    }
    const int count = static_cast<int>(drawn.size());
    if (count > 0)
    {
        for (int k = 0; k < count; ++k)
        {
            drawnPrimitives.insert(drawn[static_cast<size_t>(k)]);
            renderer.beginGroup(k, count);
            renderer.drawElements(bufferArray, static_cast<int32_t>(drawn[static_cast<size_t>(k)]->type.getValue()),
                                  drawn[static_cast<size_t>(k)]->indexBuffer, instanceCount);
            renderer.endGroup();
        }
        return true;
    }
    if (geometryType == graphics::GeometryType::points)
    {
        renderer.drawArrays(bufferArray, graphics::PrimitiveType::points, 0, static_cast<int>(numVertices),
                            instanceCount);
        return true;
    }
    if (geometryType == graphics::GeometryType::lines)
    {
        renderer.drawArrays(bufferArray, graphics::PrimitiveType::lines, 0, static_cast<int>(numVertices),
                            instanceCount);
        return true;
    }
    return false;
}

void BufferArrayGeometry::releaseGraphicsResources(graphics::GraphicsContext& context)
{
    releaseRetiredPrimitives(context);
    for (int p = 0; p < primitives.size(); ++p)
        if (GeometryPrimitive* primitive = primitives[p])
            context.releaseBuffer(&primitive->indexBuffer);
    for (int i = 0; i < bufferArray.size(); ++i)
        if (qix::BufferWithLayout* entry = bufferArray[i])
            if (qix::Buffer* buffer = entry->buffer.get())
                context.releaseBuffer(buffer);
    context.releaseBufferArray(&bufferArray);
    drawnPrimitives.clear();
}

// --- owned buffer-array geometry -------------------------------------------------------------------

bool OwnedBufferArrayGeometry::load(qix::ObjectImporter& importer)
{
    const bool loaded = BufferArrayGeometry::load(importer);
    bindSlotsByName();
    return loaded;
}

void OwnedBufferArrayGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    BufferArrayGeometry::variableChanged(variable, origin);
    if (variable == &primitives || variable == &bufferArray)
        primitivesChanged();
}
} // namespace kavel
