#pragma once

#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerModifier.h>

// The frame-history modifiers of the utility family, with their blocks:
// registered in their places, they resolve and can be made and stored; they
// have no members or shading of their own yet and modify nothing.

namespace kavel
{
#define KAVEL_DECLARED_UTILITY_CLASS(Name, Base, ...)                                                                  \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, Base __VA_OPT__(, ) __VA_ARGS__)                                                               \
    };

// A modifier of the family that answers none for now.
#define KAVEL_DECLARED_UTILITY_MODIFIER(Name, Base, ...)                                                               \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        Texture* modify(const LayerTexture& /*input*/) override { return nullptr; }                                    \
        QIX_CLASS(Name, Base __VA_OPT__(, ) __VA_ARGS__)                                                               \
    };

// Keeps the previous frame of its input for its subclasses.
class FrameDelayBasedLayerModifier : public LayerModifier
{
public:
    QIX_CLASS(FrameDelayBasedLayerModifier, LayerModifier, .abstract = true)
};

KAVEL_DECLARED_UTILITY_CLASS(FrameDelayModifiedTexture, ModifiedTexture)
KAVEL_DECLARED_UTILITY_MODIFIER(FrameDelayLayerModifier, FrameDelayBasedLayerModifier,
                                .attributes = {{"secondValue", "\"blendingMode\""}})
KAVEL_DECLARED_UTILITY_CLASS(OpticalFlowModifiedTexture, Texture)
KAVEL_DECLARED_UTILITY_MODIFIER(OpticalFlowLayerModifier, FrameDelayBasedLayerModifier)

#undef KAVEL_DECLARED_UTILITY_MODIFIER
#undef KAVEL_DECLARED_UTILITY_CLASS
} // namespace kavel
