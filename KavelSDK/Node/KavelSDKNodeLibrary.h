#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the node module: 3D placements, cameras and frustums,
// lights, node generators, users and modifiers, vertex masks, surface
// components, fields and the node itself, with the seven template families.
class KavelSDKNodeLibrary : public qix::Library
{
public:
    KavelSDKNodeLibrary();

    juce::String getName() const override { return "Node"; }
};

qix::Library* createKavelSDKNodeLibrary();
} // namespace kavel
