#pragma once

#include <qix/core/State.h>

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace qix
{
class Object;

// Reads and sets the value of an object of one of the plain value classes
// (booleans, integers, reals and texts whose save writes their value alone
// and whose load takes that value back through the class's setter) without
// a State between them. `read` gives what the object's save writes: the
// boolean as 0 or 1, the integer's or the real's bits, or (for a text) the
// object's own text, through `text`. `write` does what the object's load
// does with a State of `kind` that holds the value, the notification of a
// change included; a text is given as its UTF-8 bytes.
struct PlainValueAccess
{
    State::Kind kind;
    uint64_t (*read)(const Object& object, const juce::String*& text);
    void (*write)(Object& object, uint64_t word, const char* text, size_t length);
};

// The access for objects whose type is exactly `type`: null for any other
// class, a class derived from a plain one included (it may load its own way).
const PlainValueAccess* findPlainValueAccess(const std::type_info& type) noexcept;
} // namespace qix
