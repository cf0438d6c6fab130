#pragma once

#include <qix/Library.h>

namespace kavel
{
// The registry of the element module: the element bases, their selection and
// tools, and the preset selector every element holds.
class KavelSDKElementLibrary : public qix::Library
{
public:
    KavelSDKElementLibrary();

    juce::String getName() const override { return "Element"; }
};

qix::Library* createKavelSDKElementLibrary();
} // namespace kavel
