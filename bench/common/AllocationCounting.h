// A benchmark program that links AllocationCounting.cpp replaces the global
// operator new with one that counts every C++ allocation the program makes,
// on any thread; a benchmark reads the count before and after its loop.
#pragma once

#include <cstdint>

namespace benchalloc
{
int64_t allocationsSoFar();
} // namespace benchalloc
