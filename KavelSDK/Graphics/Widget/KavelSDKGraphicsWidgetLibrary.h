#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the widgets drawn over graphics outputs:
// the widget base, the object and point helpers, the declared editors, the
// output callback that hosts a widget and the kinds of mouse events.
class KavelSDKGraphicsWidgetLibrary : public qix::Library
{
public:
    KavelSDKGraphicsWidgetLibrary();

    juce::String getName() const override { return "Widget"; }
};

qix::Library* createKavelSDKGraphicsWidgetLibrary();
} // namespace kavel
