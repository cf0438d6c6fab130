#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the file module: the files of the data tree, the data
// service and its space, with the message registry as its sub-library.
class KavelSDKFileLibrary : public qix::Library
{
public:
    KavelSDKFileLibrary();
    ~KavelSDKFileLibrary() override;

    juce::String getName() const override { return "File"; }
};

qix::Library* createKavelSDKFileLibrary();
} // namespace kavel
