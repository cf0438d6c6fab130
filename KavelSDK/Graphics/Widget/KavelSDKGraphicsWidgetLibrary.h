#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the viewport widgets and helpers; its classes join it as they
// are written.
class KavelSDKGraphicsWidgetLibrary : public qix::Library
{
public:
    KavelSDKGraphicsWidgetLibrary();

    juce::String getName() const override { return "Widget"; }
};

qix::Library* createKavelSDKGraphicsWidgetLibrary();
} // namespace kavel
