#pragma once

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

namespace qix
{
// The module "Pointer": owned, weak and shared pointers and their templates.
class QixPointerLibrary : public Library
{
public:
    QixPointerLibrary();
    juce::String getName() const override { return "Pointer"; }
};

Library* createQixPointerLibrary();
} // namespace qix
