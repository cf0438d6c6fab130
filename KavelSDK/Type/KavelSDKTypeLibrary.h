#pragma once

#include <qix/Library.h>

namespace kavel
{
// The registry of the type module: the SDK's value classes (resolutions,
// 3D positions and rotations, tasks, linked sizes and intervals, canvas
// values, shapes, fonts and rendering quality, values with speed) and their
// enumerations. The library base tears them down in reverse, each generator
// just before its class.
class KavelSDKTypeLibrary : public qix::Library
{
public:
    KavelSDKTypeLibrary();

    juce::String getName() const override { return "Type"; }
};

qix::Library* createKavelSDKTypeLibrary();
} // namespace kavel
