#pragma once

namespace platform
{
// Makes Xlib safe to call from several threads. It must run before any other
// Xlib call of the process (JUCE's included), so programs call it first thing
// in main and test programs that touch X from a global test environment.
// Calling it again does no harm.
void initializeXlibThreads();
} // namespace platform
