#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/Library.h>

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
