#pragma once

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Layer/LayerGenerator.h>

namespace kavel
{
// The picture of another generator, found by its referencer's address in
// this document or another one: the target itself when the reference is
// shared, its private copy otherwise, evaluated while it is active. Its
// source resolution follows the target's canvas at every frame and when the
// address changes. A reference met again while its target is evaluated (a
// cycle) shows nothing.
class ReferenceLayerGenerator : public ReferenceElement<LayerGenerator, ExternalResolutionLayerGenerator>
{
public:
    using ReferenceBase = ReferenceElement<LayerGenerator, ExternalResolutionLayerGenerator>;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void update(const FrameInformation& frame) override;
    Texture* getSourceTexture() override;
    // The target's canvas resolution, truncated, as the source resolution;
    // nothing while there is no target.
    void updateSourceResolution();

    QIX_CLASS(ReferenceLayerGenerator, ExternalResolutionLayerGenerator,
              .attributes = {{"creatableInteractively", "False"}, {"canShareReferences", "True"}},
              .members = {{.name = "referencer",
                           .member = static_cast<Referencer<LayerGenerator> ReferenceLayerGenerator::*>(
                               &ReferenceLayerGenerator::referencer),
                           .type = "Referencer(LayerGenerator)"}})
};
} // namespace kavel
