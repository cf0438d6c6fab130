#pragma once

#include <qix/core/Library.h>

namespace qix
{
// The module of the library's own foundation classes.
class QixCoreLibrary : public Library
{
public:
    QixCoreLibrary();
    ~QixCoreLibrary() override;
    juce::String getName() const override { return "Core"; }
};

// The aggregate of the core modules, added first to the top-level library.
class QixLibrary : public Library
{
public:
    QixLibrary();
    juce::String getName() const override { return "Qix"; }
};

Library* createQixCoreLibrary();
Library* createQixLibrary();
} // namespace qix
