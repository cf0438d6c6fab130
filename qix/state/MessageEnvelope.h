#pragma once

#include <qix/core/State.h>

#include <juce_core/juce_core.h>

namespace qix
{
// Reads a network envelope of a service message (see encodeServiceMessage in
// Message.h): its text up to the first zero byte, which must be UTF-8. A
// text that is not, or that does not parse, is reported to the current
// execution context under the stream name "Received from network". False, with nothing more
// reported, for an envelope without a service name or without a message.
bool decodeServiceMessage(const void* bytes, size_t size, juce::String& serviceName, StatePtr& message);
} // namespace qix
