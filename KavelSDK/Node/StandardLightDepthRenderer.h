#pragma once

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

#include <cstdint>

namespace kavel
{
// The depth of a standard light's scene seen from the light, through its
// projection: the shadow maps of the lights that cast shadows. Lights skip
// depth-only passes, so the map holds only what writes depth.
class StandardLightDepthRenderer : public DepthRenderer
{
public:
    // The change count of the composition that holds the light, offset so
    // that it is never 0; 0 outside any composition.
    int64_t getRenderStamp(qix::Object* light) override;
    // The scene or composition that encloses the light, in a depth-only 3D
    // pass from the light's point of view; nothing outside both.
    void renderContent(qix::Object* light) override;
};
} // namespace kavel
