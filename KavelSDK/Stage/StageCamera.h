#pragma once

#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Stage/StageElement.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// A point of view placed in the venue: a frustum that content areas and
// scene targets can look through.
class StageCamera : public StageElement
{
public:
    StageCamera();
    ~StageCamera() override;

    qix::OwnedPointer<Frustum> frustum;

    // The stage-element render, then the frustum as a helper under the
    // world matrix.
    void render(GraphicsRenderer& renderer, StageRenderArguments& arguments) override;
    // Selected, the frustum's wireframe under the placement.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;
    // Older cameras kept a processor and rendering options of their own.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(StageCamera, StageElement, .attributes = {{"friendlyName", "\"Camera\""}},
              .members = {{QIX_MEMBER(frustum)}})
};
} // namespace kavel
