#pragma once

#include <qix/values/Enumeration.h>
#include <qix/values/MemorySize.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSharedPointer.h>
#include <qix/values/StringObject.h>

#include <cstdint>
#include <vector>

namespace qix
{
// The type of every component of a buffer element.
class BufferComponentType : public Enumeration
{
public:
    enum : int32_t
    {
        int8 = 0,
        uint8 = 1,
        int16 = 2,
        uint16 = 3,
        int32 = 4,
        uint32 = 5,
        int2_10_10_10 = 6,
        uint2_10_10_10 = 7,
        float16 = 8,
        float32 = 9,
        float64 = 10,
        int24 = 11
    };

    QIX_ENUMERATION(BufferComponentType, .elements = {{"int8", int8},
                                                      {"uint8", uint8},
                                                      {"int16", int16},
                                                      {"uint16", uint16},
                                                      {"int32", int32},
                                                      {"uint32", uint32},
                                                      {"int2_10_10_10", int2_10_10_10},
                                                      {"uint2_10_10_10", uint2_10_10_10},
                                                      {"float16", float16},
                                                      {"float32", float32},
                                                      {"float64", float64},
                                                      {"int24", int24}})
};

// Bytes per component; the packed 2-10-10-10 forms count as one 4-byte
// component, "int24" and unknown types as 0.
uint64_t getBufferComponentSize(int64_t componentType);

// How one element of a buffer is made of components, and where it sits inside
// an interleaved element.
class BufferLayout : public NameableObject
{
public:
    BufferLayout() : BufferLayout(4, BufferComponentType::float32, 0, 0) {}
    BufferLayout(uint64_t numComponents, int64_t componentType, uint64_t offset, uint64_t stride);

    MemorySize numComponents;
    BufferComponentType componentType;
    MemorySize offset;
    MemorySize stride;

    uint64_t getComponentSize() const { return getBufferComponentSize(componentType.getValue()); }
    // Component size times the number of components; the stride is not part of it.
    uint64_t getElementSize() const { return getComponentSize() * numComponents.getValue(); }

    // Names and values are compared; classes are not.
    bool equals(const Object& other) const override;

    QIX_CLASS(BufferLayout, NameableObject,
              .members = {{QIX_MEMBER(numComponents), .attributes = {{"default", "4"}}},
                          {QIX_MEMBER(componentType), .attributes = {{"default", "\"float32\""}}},
                          {QIX_MEMBER(offset)},
                          {QIX_MEMBER(stride)}})
};

// Typed data bytes. Every access is bracketed by a begin and an end operation,
// since a buffer may live in memory that has to be mapped first; a pointer is
// used only between its begin and its end.
class Buffer : public Object
{
public:
    virtual uint64_t getDataSize() const = 0;
    // None when the buffer is empty.
    virtual const void* beginRead() const = 0;
    virtual bool endRead() const { return true; }
    virtual void* beginReadWrite() = 0;
    virtual bool endReadWrite() { return true; }
    virtual void* beginWrite() { return beginReadWrite(); }
    virtual bool endWrite() { return endReadWrite(); }

    virtual bool hasSameData(const Buffer& other) const;

    // Copies byteCount bytes into the target. The caller makes sure that both
    // ranges lie inside the two buffers.
    virtual void copyDataRange(Buffer& target, uint64_t sourceOffset, uint64_t targetOffset, uint64_t byteCount,
                               bool notify) const;

    // Copies all bytes to the start of the target; a smaller target receives
    // what fits and the rest is reported.
    void copyDataTo(Buffer& target, bool notify) const;

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;

    // A number no other buffer of this process has had: caches keyed by a
    // buffer's address tell by it a new buffer that took a destroyed one's
    // address.
    uint64_t getSerial() const noexcept { return serial; }

    QIX_CLASS(Buffer, Object, .abstract = true)

private:
    static uint64_t takeSerial() noexcept;

    const uint64_t serial = takeSerial();
};

// A buffer that owns its elements and can change their number.
class ResizableBuffer : public Buffer
{
public:
    const BufferLayout& getLayout() const noexcept { return layout; }

    virtual uint64_t getNumElements() const = 0;
    virtual void reserve(uint64_t count) = 0;
    // New elements are zero; notifies once when the count changed.
    virtual void resize(uint64_t count, bool notify) = 0;
    virtual void clear(bool notify) = 0;

    // Bytes of one stored element: the layout's stride plus its element size.
    uint64_t getStoredElementSize() const { return layout.stride.getValue() + layout.getElementSize(); }

    void copyTo(Object& target) const override;
    void save(ObjectExporter& exporter) const override;
    bool loadVariable(ObjectImporter& importer, const juce::String& name) override;

protected:
    ResizableBuffer() = default;
    ResizableBuffer(uint64_t numComponents, int64_t componentType) : layout(numComponents, componentType, 0, 0) {}

private:
    BufferLayout layout;

    bool loadBytes(ObjectImporter& importer);

    QIX_CLASS(ResizableBuffer, Buffer, .abstract = true)
};

// The registered names of the typed vector buffers.
inline const char* vectorBufferClassName(int32_t componentType)
{
    switch (componentType)
    {
        case BufferComponentType::uint8: return "UInt8Buffer";
        case BufferComponentType::int32: return "Int32Buffer";
        case BufferComponentType::uint32: return "UInt32Buffer";
        case BufferComponentType::float32: return "Float32Buffer";
        case BufferComponentType::float64: return "Float64Buffer";
        default: return "VectorBuffer";
    }
}

// The registered name of VectorBuffer<T, N, CT>; a module with vector buffers
// of its own element types names them by specialising this.
template <class T, int N, int32_t CT>
struct VectorBufferClassName
{
    static const char* get() { return vectorBufferClassName(CT); }
};

// A contiguous array of elements of type T, each made of N components of the
// component type CT. Writes through the array do not notify: a writer that
// changed values calls changed() once itself.
template <class T, int N, int32_t CT>
class VectorBuffer : public ResizableBuffer
{
public:
    using Element = T;

    VectorBuffer() : ResizableBuffer(static_cast<uint64_t>(N), CT) {}

    uint64_t getDataSize() const override { return static_cast<uint64_t>(elements.size()) * sizeof(T); }
    const void* beginRead() const override { return elements.empty() ? nullptr : elements.data(); }
    void* beginReadWrite() override { return elements.empty() ? nullptr : elements.data(); }

    uint64_t getNumElements() const override { return static_cast<uint64_t>(elements.size()); }
    void reserve(uint64_t count) override { elements.reserve(static_cast<size_t>(count)); }

    void resize(uint64_t count, bool notify) override
    {
        if (count == elements.size())
            return;
        elements.resize(static_cast<size_t>(count), T());
        if (notify)
            changed();
    }

    void clear(bool notify) override
    {
        if (elements.empty())
            return;
        elements.clear();
        if (notify)
            changed();
    }

    int size() const noexcept { return static_cast<int>(elements.size()); }
    const T& operator[](size_t index) const { return elements[index]; }
    T& operator[](size_t index) { return elements[index]; }
    void append(const T& element) { elements.push_back(element); }
    T* getData() noexcept { return elements.data(); }
    const T* getData() const noexcept { return elements.data(); }

private:
    std::vector<T> elements;

    QIX_CLASS(VectorBuffer, ResizableBuffer, .name = VectorBufferClassName<T, N, CT>::get())
};

using UInt8Buffer = VectorBuffer<uint8_t, 1, BufferComponentType::uint8>;
using Int32Buffer = VectorBuffer<int32_t, 1, BufferComponentType::int32>;
using UInt32Buffer = VectorBuffer<uint32_t, 1, BufferComponentType::uint32>;
using Float32Buffer = VectorBuffer<float, 1, BufferComponentType::float32>;
using Float64Buffer = VectorBuffer<double, 1, BufferComponentType::float64>;

// One attribute of an element set: its layout and the buffer it reads.
class BufferWithLayout : public Object
{
public:
    SharedPointer<Buffer> buffer;
    BufferLayout layout;

    QIX_CLASS(BufferWithLayout, Object, .members = {{QIX_MEMBER(buffer)}, {QIX_MEMBER(layout)}})
};

// The attributes of an element set, interleaved in one buffer or each in its own.
class BufferArray : public OwnedVector<BufferWithLayout>
{
public:
    // Appends an entry with a copy of the layout, placed after the existing
    // attributes; every entry's stride becomes the full element size.
    BufferWithLayout* addBuffer(const BufferLayout& layout, bool notify);

    uint64_t getElementSize() const;
    bool hasSingleComponentType() const;
    // The common component type; float32 when the types differ or there are none.
    int64_t getComponentType() const;
    bool isInterleaved() const;
    // Makes every entry share the buffer (null empties them). The entries
    // count their references to it and the last one to let go deletes it, so
    // a buffer whose life something else manages (a member of another object,
    // a prototype, a buffer made with new and never counted) is refused:
    // false, and the entries keep what they had. Hand a new buffer over
    // through a Ref, or make it by its class.
    [[nodiscard]] bool setBuffer(Buffer* newBuffer);

    QIX_CLASS(BufferArray, OwnedVector<BufferWithLayout>)
};
} // namespace qix
