#include <Plugins/Control/Osc/OscPacketCheck.h>

#include <oscpack/osc/OscReceivedElements.h>
#include <oscpack/osc/OscTypes.h>

#include <cstdint>
#include <cstring>

namespace kavel
{
namespace
{
uint32_t readBigEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// The end of the zero-terminated string at p padded to four bytes, or none
// when it is not terminated before end.
const char* paddedStringEnd(const char* p, const char* end)
{
    const void* zero = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (zero == nullptr)
        return nullptr;
    const auto length = static_cast<size_t>(static_cast<const char*>(zero) - p) + 1;
    const size_t padded = (length + 3) & ~size_t{3};
    return padded <= static_cast<size_t>(end - p) ? p + padded : nullptr;
}

void checkMessage(const char* p, const char* end)
{
    const char* typeTags = paddedStringEnd(p, end);
    if (typeTags == nullptr)
        throw osc::MalformedMessageException("unterminated address pattern");
    if (typeTags == end)
        return; // An address alone: no arguments.
    if (*typeTags != ',')
        throw osc::MalformedMessageException("type tags not present");
    const char* argument = paddedStringEnd(typeTags, end);
    if (argument == nullptr)
        throw osc::MalformedMessageException("type tags were not terminated before end of message");
    for (const char* tag = typeTags + 1; *tag != 0; ++tag)
    {
        const auto left = static_cast<size_t>(end - argument);
        size_t length = 0;
        switch (*tag)
        {
            case osc::TRUE_TYPE_TAG:
            case osc::FALSE_TYPE_TAG:
            case osc::NIL_TYPE_TAG:
            case osc::INFINITUM_TYPE_TAG:
            case osc::ARRAY_BEGIN_TYPE_TAG:
            case osc::ARRAY_END_TYPE_TAG: break;
            case osc::INT32_TYPE_TAG:
            case osc::FLOAT_TYPE_TAG:
            case osc::CHAR_TYPE_TAG:
            case osc::RGBA_COLOR_TYPE_TAG:
            case osc::MIDI_MESSAGE_TYPE_TAG: length = 4; break;
            case osc::INT64_TYPE_TAG:
            case osc::TIME_TAG_TYPE_TAG:
            case osc::DOUBLE_TYPE_TAG: length = 8; break;
            case osc::STRING_TYPE_TAG:
            case osc::SYMBOL_TYPE_TAG: {
                const char* next = paddedStringEnd(argument, end);
                if (next == nullptr)
                    throw osc::MalformedMessageException("unterminated string argument");
                length = static_cast<size_t>(next - argument);
                break;
            }
            case osc::BLOB_TYPE_TAG: {
                if (left < 4)
                    throw osc::MalformedMessageException("arguments exceed message size");
                const size_t blobSize = readBigEndian32(argument);
                if (blobSize > left - 4)
                    throw osc::MalformedMessageException("arguments exceed message size");
                length = 4 + ((blobSize + 3) & ~size_t{3});
                break;
            }
            default: throw osc::MalformedMessageException("unknown type tag");
        }
        if (length > left)
            throw osc::MalformedMessageException("arguments exceed message size");
        argument += length;
    }
}

void checkElement(const char* p, const char* end);

void checkBundle(const char* p, const char* end)
{
    if (end - p < 16)
        throw osc::MalformedBundleException("packet too short for bundle");
    if (std::memcmp(p, "#bundle", 8) != 0)
        throw osc::MalformedBundleException("bad bundle address pattern");
    const char* element = p + 16;
    while (element < end)
    {
        if (end - element < 4)
            throw osc::MalformedBundleException("packet too short for elementSize");
        const size_t elementSize = readBigEndian32(element);
        if ((elementSize & 3) != 0)
            throw osc::MalformedBundleException("bundle element size must be multiple of four");
        element += 4;
        if (elementSize > static_cast<size_t>(end - element))
            throw osc::MalformedBundleException("packet too short for bundle element");
        if (elementSize == 0)
            throw osc::MalformedPacketException("zero length elements not permitted");
        checkElement(element, element + elementSize);
        element += elementSize;
    }
}

void checkElement(const char* p, const char* end)
{
    // As oscpack tells them apart.
    if (*p == '#')
        checkBundle(p, end);
    else
        checkMessage(p, end);
}
} // namespace

void checkOscPacket(const char* data, int size)
{
    if (size < 0 || size > 0x7FFFFFFC)
        throw osc::MalformedPacketException("invalid packet size");
    if (size == 0)
        throw osc::MalformedPacketException("zero length elements not permitted");
    if ((size & 3) != 0)
        throw osc::MalformedPacketException("element size must be multiple of four");
    checkElement(data, data + size);
}
} // namespace kavel
