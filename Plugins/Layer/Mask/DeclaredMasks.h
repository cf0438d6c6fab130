#pragma once

// The content masks, their textures and the colour selectors, declared in
// their place in the mask registry; what they compute comes with their
// shaders. Until then their masks give no texture and draw nothing.

#include <KavelSDK/Layer/Mask.h>

#include <Plugins/Layer/Mask/MaskTexture.h>

#include <qix/values/Enumeration.h>

namespace kavel
{
// Which channel of a colour a selector reads.
class TextureChannel : public qix::Enumeration
{
public:
    enum : int32_t
    {
        gray = 0,
        luminance = 1,
        red = 2,
        green = 3,
        blue = 4,
        alpha = 5,
        custom = 6
    };

    QIX_ENUMERATION(TextureChannel, .elements = {{"gray", gray},
                                                 {"luminance", luminance},
                                                 {"red", red},
                                                 {"green", green},
                                                 {"blue", blue},
                                                 {"alpha", alpha},
                                                 {"custom", custom}})
};

// Four weights of the channels of a colour.
class TextureChannelCoefficients : public qix::Object
{
public:
    QIX_CLASS(TextureChannelCoefficients, Object)
};

class ChannelColorSelector : public ColorSelector
{
public:
    QIX_CLASS(ChannelColorSelector, ColorSelector)
};

class KeyColorSelector : public ColorSelector
{
public:
    QIX_CLASS(KeyColorSelector, ColorSelector)
};

// A mask whose texture is yet to come: it draws nothing.
class TexturelessMask : public Mask
{
public:
    Texture* getMaskTexture(const LayerTexture& /*input*/) override { return nullptr; }
};

class NoiseMaskTexture : public MaskTexture
{
public:
    QIX_CLASS(NoiseMaskTexture, MaskTexture, .attributes = {{"baseLookupCost", "0.5"}})
};

class NoiseMask : public TexturelessMask
{
public:
    QIX_CLASS(NoiseMask, Mask)
};

class ColorMaskTexture : public MaskTexture
{
public:
    QIX_CLASS(ColorMaskTexture, MaskTexture, .attributes = {{"baseLookupCost", "0.1"}})
};

class ColorMask : public TexturelessMask
{
public:
    QIX_CLASS(ColorMask, Mask)
};

class DepthMaskTexture : public MaskTexture
{
public:
    QIX_CLASS(DepthMaskTexture, MaskTexture, .attributes = {{"baseLookupCost", "0.9"}})
};

class DepthMask : public TexturelessMask
{
public:
    QIX_CLASS(DepthMask, Mask)
};

class FunctionMaskTexture : public MaskTexture
{
public:
    QIX_CLASS(FunctionMaskTexture, MaskTexture, .attributes = {{"baseLookupCost", "0.1"}})
};

class FunctionMask : public TexturelessMask
{
public:
    QIX_CLASS(FunctionMask, Mask)
};

class LayerMaskTexture : public MaskTexture
{
public:
    QIX_CLASS(LayerMaskTexture, MaskTexture, .attributes = {{"baseLookupCost", "0.1"}})
};

class LayerMask : public TexturelessMask
{
public:
    QIX_CLASS(LayerMask, Mask)
};

class GroupMaskTexture : public MaskTexture
{
public:
    QIX_CLASS(GroupMaskTexture, MaskTexture, .attributes = {{"baseLookupCost", "0.1"}})
};

class GroupMask : public TexturelessMask
{
public:
    QIX_CLASS(GroupMask, Mask)
};
} // namespace kavel
