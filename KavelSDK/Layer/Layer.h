#pragma once

#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// A 2D layer: the picture of its generator, drawn by its renderer.
class Layer : public DefaultCanvasProvider<Renderable>
{
public:
    Layer() { renderer.set(new SingleLayerRenderer(), false); }

    qix::OwnedPointer<LayerGenerator> generator;
    qix::OwnedPointer<LayerRenderer> renderer;

    // What the renderer places is the generator's picture.
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;

    QIX_CLASS(Layer, Renderable,
              .attributes = {{"friendlyName", "\"2D Layer\""},
                             {"canHavePresets", "False"},
                             {"mainValue", "\"generator\""},
                             {"mainParameterObject", "\"generator\""}},
              .members = {{QIX_MEMBER(generator)},
                          {QIX_MEMBER(renderer), .attributes = {{"default", "=> 'SingleLayerRenderer void"}}}})
};
} // namespace kavel
