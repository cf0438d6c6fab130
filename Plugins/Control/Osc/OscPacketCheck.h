#pragma once

#include <cstddef>

namespace kavel
{
// Checks that a datagram is a well-formed OSC packet before oscpack reads
// it: oscpack's own checks let some malformed messages through (a blob whose
// size runs past the end, among others) and then read outside the datagram.
// Every element, string, blob and argument must lie within its element.
// Throws oscpack's exceptions with oscpack's texts: "invalid packet size",
// "zero length elements not permitted", "element size must be multiple of
// four" for the datagram; the bundle and message texts for what is inside.
void checkOscPacket(const char* data, int size);
} // namespace kavel
