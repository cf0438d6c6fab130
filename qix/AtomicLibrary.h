#pragma once

#include <qix/Library.h>

namespace qix
{
// The module of the atomic value classes: the empty value, triggers,
// booleans, enumerations, numbers with their units and ranges, strings,
// nameable objects and class-valued objects.
class QixAtomicLibrary : public Library
{
public:
    QixAtomicLibrary();
    juce::String getName() const override { return "Atomic"; }
};

Library* createQixAtomicLibrary();
} // namespace qix
