#pragma once

#include <qix/Library.h>

namespace qix
{
// The module of the standard classes of the object library.
class QixStandardLibrary : public Library
{
public:
    QixStandardLibrary();
    juce::String getName() const override { return "Standard"; }
};

// The class name asked for by the aggregate's wiring.
using StandardLibrary = QixStandardLibrary;

Library* createQixStandardLibrary();
} // namespace qix
