#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace kedid
{
// The text of a fixed-size, NUL-ended field that a platform or vendor library
// filled: UTF-8 when it is valid UTF-8, else one character per byte. Never
// reads past maxLength bytes.
juce::String textFromField(const char* field, size_t maxLength);
} // namespace kedid
