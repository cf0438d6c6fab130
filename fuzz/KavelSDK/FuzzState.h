#pragma once

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport
{
// The fuzzer's bytes read as state text the way a stored file is: decoded to
// UTF-8 first (bytes that are not UTF-8 read as Windows-1252), then parsed;
// none when they do not parse.
inline qix::StatePtr parseFuzzState(qix::ExecutionContext& context, const uint8_t* data, size_t size)
{
    const std::string text = qix::decodeStateText(data, size);
    return qix::State::parse(context, juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), "fuzz");
}
} // namespace fuzzsupport
