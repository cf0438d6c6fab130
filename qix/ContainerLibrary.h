#pragma once

#include <qix/Library.h>

namespace qix
{
// The module "Container": owned vectors, maps, selections and options and
// their templates.
class QixContainerLibrary : public Library
{
public:
    QixContainerLibrary();
    juce::String getName() const override { return "Container"; }
};

Library* createQixContainerLibrary();
} // namespace qix
