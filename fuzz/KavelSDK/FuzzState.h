#pragma once

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport
{
// The fuzzer's bytes read as state text, as a document or configuration file
// would be; none when they do not parse.
inline qix::StatePtr parseFuzzState(qix::ExecutionContext& context, const uint8_t* data, size_t size)
{
    const juce::String text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    return qix::State::parse(context, text, "fuzz");
}
} // namespace fuzzsupport
