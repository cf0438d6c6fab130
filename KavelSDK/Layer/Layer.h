#pragma once

#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// A 2D layer: the picture of its generator, drawn by its renderer. Its
// tools never stay on it: they go to the generator.
class Layer : public DefaultCanvasProvider<Renderable>
{
public:
    Layer();

    qix::OwnedPointer<LayerGenerator> generator;
    qix::OwnedPointer<LayerRenderer> renderer;

    // Takes the renderer over.
    void setRenderer(LayerRenderer* newRenderer) { renderer.set(newRenderer, true); }
    void setSceneTarget(SceneTarget* sceneTarget);

    // A new layer owned by the parent, showing the generator placed at
    // (x, y) pixels at its own scale.
    static Layer* createLayer(LayerGenerator* newGenerator, qix::Object* parent, double x, double y);

    void render3d(GraphicsRenderer& graphicsRenderer, LayerInterpreter& interpreter) override;
    void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) override;
    bool writesDepth() const override;

    // The renderer's opacity and the generator's modifiers show as the
    // layer's own.
    qix::Object* getVariableByName(const juce::String& name) const override;
    qix::Percentage* getIntensityVariable() const override;
    Element* getContentElement() const override { return generator.get(); }
    uint32_t getTypeColour() const override { return getLayerTypeColour(); }
    void accept(ElementVisitor& visitor) override { visitor.visitLayer(*this); }
    bool isVariableVisible(const qix::Object* variable) const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Older layers kept an opacity of their own, a list of renderers and
    // tools of their own.
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    // What the renderer places is the generator's picture.
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;

    QIX_CLASS(Layer, Renderable,
              .attributes = {{"friendlyName", "\"2D Layer\""},
                             {"canHavePresets", "False"},
                             {"mainValue", "\"generator\""},
                             {"mainParameterObject", "\"generator\""}},
              .members = {{QIX_MEMBER(generator)},
                          {QIX_MEMBER(renderer), .attributes = {{"default", "=> 'SingleLayerRenderer void"}}}})

private:
    void moveToolsToGenerator();
    bool loadRenderers(qix::ObjectImporter& importer);
    bool loadTools(qix::ObjectImporter& importer);
};
} // namespace kavel
