#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/Canvas.h>

#include <graphics/ConvertibleToShader.h>

namespace kavel
{
// What produces the picture of a layer: once per frame a texture. It is the
// canvas of its picture, and the canvas provider of the objects it owns;
// its resolution and size are its subclasses'.
class LayerGenerator : public AnnotatedElement,
                       public Canvas,
                       public CanvasProvider,
                       public graphics::ConvertibleToShader
{
public:
    // The generator's own picture this frame, none without one.
    virtual Texture* getTexture() = 0;
    // The picture to show this frame.
    Texture* updateTexture() { return getTexture(); }

    qix::Object* getObject() const override { return const_cast<LayerGenerator*>(this); }
    const Canvas* getCanvas(const qix::Object* /*child*/) const override { return this; }

    qix::Object* getShaderObject() override { return updateTexture(); }
    qix::Class* getDefaultClass() const override { return qix::findClass("UniformLayerGenerator"); }

    QIX_CLASS(LayerGenerator, AnnotatedElement)
};
} // namespace kavel
