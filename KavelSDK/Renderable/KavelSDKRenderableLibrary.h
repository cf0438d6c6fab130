#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the renderable module: the renderables, their groups, the
// ray-traced bases and the scene family.
class KavelSDKRenderableLibrary : public qix::Library
{
public:
    KavelSDKRenderableLibrary();

    juce::String getName() const override { return "Renderable"; }
};

qix::Library* createKavelSDKRenderableLibrary();
} // namespace kavel
