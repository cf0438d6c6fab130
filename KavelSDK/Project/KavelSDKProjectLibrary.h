#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the project module.
class KavelSDKProjectLibrary : public qix::Library
{
public:
    KavelSDKProjectLibrary();

    juce::String getName() const override { return "Project"; }
};

qix::Library* createKavelSDKProjectLibrary();
} // namespace kavel
