#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/EnclosingObject.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>

#include <vector>

namespace kavel
{
namespace
{
void setColorMask(GraphicsRenderer& renderer, bool on)
{
    if (graphics::GraphicsContext* context = renderer.getGraphicsContext())
        context->setColorMask(on, on, on, on);
}

// The shader's light selection holds the lights, changed only when it differs.
void setLights(LightShaderSelection& selection, const std::vector<LightShader*>& lights)
{
    bool same = selection.getHeldCount() == static_cast<int>(lights.size());
    for (size_t i = 0; same && i < lights.size(); ++i)
        same = selection.getHeldTarget(static_cast<int>(i)) == lights[i];
    if (!same)
        selection.setElements(std::vector<qix::Object*>(lights.begin(), lights.end()), true);
}

// What the renderer's place adds to the helpers after a draw: the generator
// of its node, else the geometry generator of its stage surface.
void addPlaceHelpers(NodeRenderer& nodeRenderer, GraphicsRenderer& renderer)
{
    if (const Node* node = findEnclosing<Node>(&nodeRenderer))
    {
        if (NodeGenerator* generator = node->generator.get())
            generator->addHelpers(renderer);
        return;
    }
    const qix::Object* surface = findSelfOrAncestorOfClassNamed(nodeRenderer.getOwner(), "Surface");
    const auto* pointer = surface != nullptr
                              ? dynamic_cast<const qix::ObjectOwnedPointer*>(surface->getVariableByName("geometry"))
                              : nullptr;
    if (auto* generator = pointer != nullptr ? qix::Object::castTo<NodeGenerator>(pointer->get()) : nullptr)
        renderer.addHelper(*generator);
}
} // namespace

NodeRenderer::NodeRenderer()
{
    defaultMapResolution.preset.setValue(ImageResolutionPreset::custom);
    alphaTest.setOwner(this);
}

void NodeRenderer::render(GraphicsRenderer& renderer, LayerInterpreter& interpreter, Geometry& geometry,
                          double intensity)
{
    if (!getGeometryRequirement().check(geometry))
        return;
    FragmentColorShader* shader = prepareShader(renderer, geometry, opacity.getValue() * intensity);
    if (shader == nullptr)
        return;
    renderer.pushBlendingMode(static_cast<int32_t>(blendingMode.getValue()));
    renderer.pushDepthState(depthBuffer.test.getValue(), depthBuffer.write.getValue());
    const bool alphaTested = alphaTest.pushForThreshold(renderer, depthBuffer.alphaThreshold.getValue());

    const bool depthOnly = interpreter.isDepthOnly();
    if (depthOnly)
        setColorMask(renderer, false);
    if (auto* lights = castTo<LightShaderSelection>(shader->getVariableByName("lights")))
    {
        std::vector<LightShader*> current;
        if (!depthOnly)
            renderer.getLightShaders(true, current);
        setLights(*lights, current);
    }

    int pushed = 0;
    for (int i = 0; i < effects.size(); ++i)
        if (FragmentModifier* effect = effects.getElement(i);
            effect != nullptr && effect->activation.getValue() == qix::ActivationState::active)
        {
            renderer.pushFragmentModifier(*effect);
            ++pushed;
        }
    const bool drawn = drawGeometry(renderer, interpreter, geometry, *shader);
    for (int i = 0; i < pushed; ++i)
        renderer.popFragmentModifier();

    if (drawn && !renderer.isInsideCamera())
    {
        renderer.enterCamera();
        addPlaceHelpers(*this, renderer);
        renderer.addHelper(*this);
        renderer.leaveCamera();
    }
    if (depthOnly)
        setColorMask(renderer, true);
    if (alphaTested)
        renderer.popFragmentModifier();
    renderer.popDepthState();
    renderer.popBlendingMode();
}

Element* NodeRenderer::getContentElement() const
{
    const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(getVariableByName("map"));
    if (auto* content = pointer != nullptr ? castTo<Element>(pointer->get()) : nullptr)
        return content;
    return const_cast<NodeRenderer*>(this);
}

void NodeRenderer::renderBuiltinHelpers(GraphicsRenderer& renderer, bool /*selected*/)
{
    const Node* node = findEnclosing<Node>(this);
    NodeGenerator* generator = node != nullptr ? node->generator.get() : nullptr;
    if (generator == nullptr)
        return;
    const ScopedElementTiming timing(*this);
    if (Geometry* geometry = generator->computeGeometry(renderer))
    {
        Pure3dLayerInterpreter interpreter(false, false);
        render(renderer, interpreter, *geometry, 1.0);
    }
}

qix::Ref<NodeRenderer> createDefaultNodeRenderer(int32_t geometryType, bool withAgeSelector,
                                                 const DefaultNodeRendererClasses& classes)
{
    const juce::String& name = geometryType == graphics::GeometryType::points  ? classes.points
                               : geometryType == graphics::GeometryType::lines ? classes.lines
                                                                               : classes.surfaces;
    qix::Class* rendererClass = qix::findClass(name);
    const qix::Ref<qix::Object> made(rendererClass != nullptr ? rendererClass->createObject() : nullptr);
    qix::Ref<NodeRenderer> renderer(qix::Object::castTo<NodeRenderer>(made.get()));
    if (renderer.get() == nullptr || geometryType != graphics::GeometryType::points)
        return renderer;
    if (withAgeSelector)
    {
        qix::Object* sprites = renderer->getVariableByName("sprites");
        auto* selector = sprites != nullptr
                             ? dynamic_cast<qix::ObjectOwnedPointer*>(sprites->getVariableByName("selector"))
                             : nullptr;
        qix::Class* maskClass = qix::findClass(classes.ageSelector);
        if (selector != nullptr && maskClass != nullptr)
            selector->set(maskClass->createObject(), true);
    }
    renderer->depthBuffer.test.setValue(false, true);
    return renderer;
}
} // namespace kavel
