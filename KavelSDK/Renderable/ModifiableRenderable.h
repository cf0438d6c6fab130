#pragma once

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Real.h>

namespace kavel
{
// A renderable drawn through a stack of layer modifiers, with an opacity and
// a blending mode.
class ModifiableRenderable : public Renderable
{
public:
    ModifiableRenderable() = default;

    qix::OwnedVector<LayerModifier> modifiers;
    qix::Percentage opacity{1.0};
    BlendingMode blendingMode{BlendingMode::normal};

    QIX_CLASS(ModifiableRenderable, Renderable, .abstract = true,
              .attributes = {{"mainValue", "\"opacity\""}, {"secondValue", "\"blendingMode\""}},
              .members = {{QIX_MEMBER(modifiers), .attributes = {{"showAtBottom", "True"}}},
                          {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}}}})

protected:
    explicit ModifiableRenderable(int64_t initialBlendingMode) : blendingMode(initialBlendingMode) {}
};

// A modifiable renderable that holds others: by default it passes its
// children's blending through rather than compositing them as one picture.
class RenderableModifiableRenderable : public ModifiableRenderable
{
public:
    RenderableModifiableRenderable();

    // Its blendingMode declaration differs from the inherited one.
    class RenderableModifiableRenderableClass;
    static qix::Class* createRenderableModifiableRenderableClass();

    QIX_CLASS(RenderableModifiableRenderable, ModifiableRenderable, .abstract = true)
};

// The base of the renderables that cast a ray per pixel.
class RayTracedRenderable : public ModifiableRenderable
{
public:
    QIX_CLASS(RayTracedRenderable, ModifiableRenderable, .abstract = true)
};
} // namespace kavel
