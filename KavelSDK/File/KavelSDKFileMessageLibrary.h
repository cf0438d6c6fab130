#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the file and document messages.
class KavelSDKFileMessageLibrary : public qix::Library
{
public:
    KavelSDKFileMessageLibrary();

    juce::String getName() const override { return "Message"; }
};
} // namespace kavel
