#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the geometries and vertex modifiers that renderers draw.
class KavelSDKGraphicsGeometryLibrary : public qix::Library
{
public:
    KavelSDKGraphicsGeometryLibrary();

    juce::String getName() const override { return "Geometry"; }
};

qix::Library* createKavelSDKGraphicsGeometryLibrary();
} // namespace kavel
