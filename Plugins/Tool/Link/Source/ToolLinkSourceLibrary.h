#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The link module's registry of the link sources: the parameter source, the
// single- and double-precision device sources and the clock source.
class ToolLinkSourceLibrary : public qix::Library
{
public:
    ToolLinkSourceLibrary();
    ~ToolLinkSourceLibrary() override;

    juce::String getName() const override { return "Source"; }
};

qix::Library* createToolLinkSourceLibrary();
} // namespace kavel
