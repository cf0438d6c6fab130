#pragma once

#include <Plugins/Node/Modifier/Utility/ComputedGeometry.h>

#include <KavelSDK/Node/NodeModifier.h>

namespace kavel
{
// Records the triangles, lines and points of its input on the graphics card
// at every application and hands on the recordings, so that the rest of the
// chain and the renderers draw plain recorded primitives instead of running
// the whole input chain again. Masks and intensity do not apply. A failed
// recording's message is the modifier's error until the next application.
class ComputeNodeModifier : public NodeModifier
{
public:
    ComputeNodeModifier();

    bool checkValidity(qix::SuccessStatus& result) override;
    Geometry* applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask) override;

    ComputedGeometry& getComputedGeometry() noexcept { return computedGeometry; }
    const juce::String& getLastError() const noexcept { return lastError; }

    QIX_CLASS(ComputeNodeModifier, NodeModifier)

private:
    ComputedGeometry computedGeometry;
    juce::String lastError;
};
} // namespace kavel
