#pragma once

#include <KavelSDK/Layer/LayerGenerator.h>

namespace kavel
{
// The input of the layer modifier being applied: what a composition inside
// a modifier draws on. Outside any modifier it shows nothing and its next
// check says so. Rendering-service thread, as the published input is.
class ParentInputLayerGenerator : public ExternalResolutionLayerGenerator
{
public:
    // The published input, taking its canvas resolution when it has one.
    Texture* getSourceTexture() override;
    bool hasDepthMap() const override;
    DepthMap* getDepthMap() override;

    // The published frame number: changed every frame a modifier applies.
    uint64_t getChangeCount() const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    // Not evaluated here; the missing input of the last request is forgotten.
    bool onPreload() override;
    bool onActivate() override;
    void onDeactivate() override;

    // Inside a composition-based modifier, a generator without a source
    // resolution takes the resolution of the modifier's composition.
    void attachVariables() override;

    // Whether the last texture request found no input.
    bool isInputMissing() const noexcept { return inputMissing; }

private:
    bool inputMissing = false;

public:
    QIX_CLASS(ParentInputLayerGenerator, ExternalResolutionLayerGenerator,
              .attributes = {{"requiresAncestorOfClass", "{LayerModifier, SceneVirtualScreen}"}})
};
} // namespace kavel
