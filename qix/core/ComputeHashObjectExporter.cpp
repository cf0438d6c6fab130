#include <qix/core/ComputeHashObjectExporter.h>

#include <qix/core/Class.h>

#include <cstring>

namespace qix
{
uint64_t ComputeHashObjectExporter::fnv1a(const void* bytes, size_t length) noexcept
{
    uint64_t h = 0xCBF29CE484222325ULL;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
    {
        h ^= p[i];
        h *= 0x100000001B3ULL;
    }
    return h;
}

uint64_t ComputeHashObjectExporter::textHash(const juce::String& text) noexcept
{
    uint64_t h = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        h = h * 101 + static_cast<uint64_t>(*p);
    return h;
}

void ComputeHashObjectExporter::combine(uint64_t fnv) noexcept
{
    hash ^= fnv + 0x9E3779B9ULL + (hash << 6) + (hash >> 2);
}

void ComputeHashObjectExporter::combineWord(uint64_t value) noexcept
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    combine(fnv1a(bytes, sizeof(bytes)));
}

void ComputeHashObjectExporter::exportObject(const Object& object, bool)
{
    object.save(*this);
}

void ComputeHashObjectExporter::exportClass(const Class* classObject)
{
    combineWord(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(classObject)));
}

void ComputeHashObjectExporter::beginVariable(const juce::String& name)
{
    combineWord(textHash(name));
}

void ComputeHashObjectExporter::exportBoolean(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    combine(fnv1a(&byte, 1));
}

void ComputeHashObjectExporter::exportInteger(int64_t value)
{
    combineWord(static_cast<uint64_t>(value));
}

void ComputeHashObjectExporter::exportReal(double value)
{
    if (value == 0.0)
        value = 0.0; // -0.0 hashes like +0.0
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    combineWord(bits);
}

void ComputeHashObjectExporter::exportString(const juce::String& value)
{
    combineWord(textHash(value));
}

void ComputeHashObjectExporter::exportClassExpression(const Class* classObject)
{
    exportClass(classObject);
}

void ComputeHashObjectExporter::exportPointee(const Object* target, const Class*)
{
    combineWord(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(target)));
}

void ComputeHashObjectExporter::exportWeakPointer(uint64_t uid)
{
    combineWord(uid);
}

void ComputeHashObjectExporter::exportNativePointer(const void* pointer)
{
    combineWord(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)));
}

void ComputeHashObjectExporter::exportState(const StatePtr& state)
{
    if (state != nullptr)
        combine(state->hash());
}

void ComputeHashObjectExporter::exportBuffer(uint64_t size, const void* bytes, bool)
{
    combineWord(size);
    combineWord(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(bytes)));
}
} // namespace qix
