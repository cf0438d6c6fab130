#include <qix/containers/Buffer.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qix
{
uint64_t Buffer::takeSerial() noexcept
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

uint64_t getBufferComponentSize(int64_t componentType)
{
    switch (componentType)
    {
        case BufferComponentType::int8:
        case BufferComponentType::uint8: return 1;
        case BufferComponentType::int16:
        case BufferComponentType::uint16:
        case BufferComponentType::float16: return 2;
        case BufferComponentType::int32:
        case BufferComponentType::uint32:
        case BufferComponentType::int2_10_10_10:
        case BufferComponentType::uint2_10_10_10:
        case BufferComponentType::float32: return 4;
        case BufferComponentType::float64: return 8;
        default: return 0;
    }
}

// --- layouts ------------------------------------------------------------------------------------

BufferLayout::BufferLayout(uint64_t components, int64_t type, uint64_t byteOffset, uint64_t byteStride)
    : numComponents(components), componentType(type), offset(byteOffset), stride(byteStride)
{
}

bool BufferLayout::equals(const Object& other) const
{
    const auto* l = dynamic_cast<const BufferLayout*>(&other);
    return l != nullptr && l->getName() == getName() && l->numComponents.getValue() == numComponents.getValue()
           && l->componentType.getValue() == componentType.getValue() && l->offset.getValue() == offset.getValue()
           && l->stride.getValue() == stride.getValue();
}

// --- buffers ----------------------------------------------------------------------------------------

bool Buffer::hasSameData(const Buffer& other) const
{
    if (&other == this)
        return true;
    const uint64_t size = getDataSize();
    if (size != other.getDataSize())
        return false;
    if (size == 0)
        return true;
    const void* mine = beginRead();
    const void* theirs = other.beginRead();
    const bool same = mine != nullptr && theirs != nullptr && std::memcmp(mine, theirs, static_cast<size_t>(size)) == 0;
    other.endRead();
    endRead();
    return same;
}

void Buffer::copyDataRange(Buffer& target, uint64_t sourceOffset, uint64_t targetOffset, uint64_t byteCount,
                           bool notify) const
{
    if (byteCount == 0)
        return;
    const auto* source = static_cast<const char*>(beginRead());
    auto* destination = static_cast<char*>(target.beginWrite());
    if (source != nullptr && destination != nullptr)
        std::memcpy(destination + targetOffset, source + sourceOffset, static_cast<size_t>(byteCount));
    target.endWrite();
    endRead();
    if (notify)
        target.changed();
}

void Buffer::copyDataTo(Buffer& target, bool notify) const
{
    if (&target == this)
        return;
    const uint64_t size = getDataSize();
    const uint64_t room = target.getDataSize();
    if (room < size)
        getCurrentExecutionContext().error("Buffer of " + juce::String(size) + " bytes copied into a buffer of "
                                           + juce::String(room) + " bytes: only the first " + juce::String(room)
                                           + " bytes were copied");
    copyDataRange(target, 0, 0, std::min(size, room), notify);
}

void Buffer::copyTo(Object& target) const
{
    Object::copyTo(target);
    if (auto* buffer = dynamic_cast<Buffer*>(&target))
        copyDataTo(*buffer, true);
}

bool Buffer::equals(const Object& other) const
{
    const auto* buffer = dynamic_cast<const Buffer*>(&other);
    return buffer != nullptr && Object::equals(other) && hasSameData(*buffer);
}

// --- resizable buffers ----------------------------------------------------------------------------

void ResizableBuffer::copyTo(Object& target) const
{
    if (&target == this)
        return;
    if (auto* buffer = dynamic_cast<ResizableBuffer*>(&target))
        buffer->resize(getNumElements(), true);
    Buffer::copyTo(target);
}

void ResizableBuffer::save(ObjectExporter& exporter) const
{
    Object::save(exporter);
    if (getNumElements() == 0)
        return;
    exporter.exportBufferVariable("buffer", getDataSize(), beginRead(), true);
    endRead();
}

bool ResizableBuffer::loadVariable(ObjectImporter& importer, const juce::String& name)
{
    if (name == "name")
        return true;
    if (name != "buffer")
        return Buffer::loadVariable(importer, name);
    ObjectImporter::VariableScope scope(importer, name);
    return scope.isEntered() && loadBytes(importer);
}

bool ResizableBuffer::loadBytes(ObjectImporter& importer)
{
    static const juce::String where = "ResizableBuffer::loadVariable";
    if (!importer.checkType(State::Kind::Buffer))
        return false;

    // The stored bytes come from files and messages: only a whole number of
    // elements of non-zero size is taken; anything else loads as no elements.
    const StateBuffer& stored = importer.getCurrentState().getBuffer();
    const uint64_t storedSize = stored.size;
    const uint64_t elementSize = getStoredElementSize();
    juce::String problem;
    if (elementSize == 0)
        problem = "Elements of " + getClassName() + " have no size";
    else if (storedSize % elementSize != 0)
        problem = "Stored buffer of " + juce::String(storedSize) + " bytes is not a whole number of "
                  + juce::String(elementSize) + "-byte elements";
    else if (storedSize > 0 && stored.data == nullptr)
        problem = "Stored buffer of " + juce::String(storedSize) + " bytes has no data";
    if (problem.isNotEmpty())
    {
        importer.reportError(importer.getLocation(where), problem);
        clear(true);
        return false;
    }

    const uint64_t count = storedSize / elementSize;
    const bool resized = count != getNumElements();
    if (resized)
        resize(count, false);

    void* current = beginReadWrite();
    const uint64_t size = getDataSize();
    bool copied = false;
    bool ok = true;
    const bool differs =
        resized || size != storedSize
        || (size > 0 && (current == nullptr || std::memcmp(current, stored.data, static_cast<size_t>(size)) != 0));
    if (differs && size > 0)
    {
        ok = importer.readBuffer(current, size);
        copied = true;
    }
    endReadWrite();
    if (resized || copied)
        changed();
    return ok;
}

// --- buffers with layouts ---------------------------------------------------------------------------

BufferWithLayout* BufferArray::addBuffer(const BufferLayout& layout, bool notify)
{
    uint64_t total = getElementSize();
    auto* entry = new BufferWithLayout();
    entry->layout.setClass(layout.getClass());
    layout.copyTo(entry->layout);
    append(entry, notify);
    entry->layout.offset.setValue(total, notify);
    total += entry->layout.getElementSize();
    for (int i = 0; i < size(); ++i)
        if (BufferWithLayout* e = getElement(i))
            e->layout.stride.setValue(total, notify);
    return entry;
}

uint64_t BufferArray::getElementSize() const
{
    uint64_t total = 0;
    for (int i = 0; i < size(); ++i)
        if (const BufferWithLayout* e = getElement(i))
            total += e->layout.getElementSize();
    return total;
}

bool BufferArray::hasSingleComponentType() const
{
    if (isEmpty())
        return false;
    const BufferWithLayout* first = getElement(0);
    for (int i = 1; i < size(); ++i)
    {
        const BufferWithLayout* e = getElement(i);
        if (first == nullptr || e == nullptr
            || e->layout.componentType.getValue() != first->layout.componentType.getValue())
            return false;
    }
    return first != nullptr;
}

int64_t BufferArray::getComponentType() const
{
    return hasSingleComponentType() ? getElement(0)->layout.componentType.getValue()
                                    : static_cast<int64_t>(BufferComponentType::float32);
}

bool BufferArray::isInterleaved() const
{
    const Buffer* common = nullptr;
    for (int i = 0; i < size(); ++i)
    {
        const BufferWithLayout* e = getElement(i);
        const Buffer* b = e != nullptr ? e->buffer.get() : nullptr;
        if (common == nullptr)
            common = b;
        else if (b != common)
            return false;
    }
    return true;
}

bool BufferArray::setBuffer(Buffer* newBuffer)
{
    if (newBuffer != nullptr && newBuffer->isNotReferenceCounted())
        return false;
    for (int i = 0; i < size(); ++i)
        if (BufferWithLayout* e = getElement(i))
            e->buffer.set(newBuffer, true);
    return true;
}
} // namespace qix
