#include <KavelSDK/Layer/LayerRenderer.h>

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/ReadScale.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Layer/EnclosingObject.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Real.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace kavel
{
namespace
{
// Where a renderer lies: in a scene when a Scene encloses it before any
// composition does, in a composition when a Compo does first, else neither.
enum class Surroundings
{
    none,
    scene,
    composition
};

Surroundings findSurroundings(const Element& element)
{
    Element* container = nullptr;
    if (findEnclosingCompoOrScene(&element, container))
        return Surroundings::scene;
    return container != nullptr ? Surroundings::composition : Surroundings::none;
}

// The camera of the nearest enclosing composition; none outside one.
Camera* findEffectiveCamera(const qix::Object& object)
{
    Compo* compo = findEnclosing<Compo>(&object);
    return compo != nullptr ? compo->getCurrentCamera() : nullptr;
}

// How a scene target shows in messages: a content area by the element
// holding it and its own name.
juce::String getTargetDisplayName(const Element& target)
{
    if (isOfClassNamed(&target, "ContentArea"))
    {
        const Element* holder = target.getParentElement();
        return (holder != nullptr ? holder->getFriendlyName() : juce::String()) + " -> " + target.getFriendlyName();
    }
    return target.getFriendlyName();
}

bool isInsideGroupRenderer(const Element& element)
{
    return qix::Object::castTo<GroupLayerRenderer>(element.getParentElement()) != nullptr;
}

Transform2d* getTransform(qix::Ref<Transform2d>& holder, Placement2d* placement)
{
    if (placement != nullptr)
        holder = placement->getTransform2d();
    return holder.get();
}
} // namespace

// --- LayerRenderer -----------------------------------------------------------------

void LayerRenderer::accept(ElementVisitor& visitor)
{
    visitor.visitLayerRenderer(*this);
}

// --- Placement2dLayerRenderer -------------------------------------------------------

Placement2dLayerRenderer::Placement2dLayerRenderer()
{
    loadDeclaredDefault(getStaticClass(), "placement", placement);
}

void Placement2dLayerRenderer::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    if (Placement2d* placed = placement.get())
        placed->renderBuiltinHelpers(renderer, selected);
    else
        LayerRenderer::renderBuiltinHelpers(renderer, selected);
}

// --- SingleLayerRenderer -------------------------------------------------------------

void SingleLayerRenderer::setSceneTarget(SceneTarget* sceneTarget)
{
    target.set(dynamic_cast<Element*>(sceneTarget), true);
}

void SingleLayerRenderer::collectSceneTargets(SceneTargetSet& targets, bool /*activeOnly*/)
{
    if (auto* sceneTarget = dynamic_cast<SceneTarget*>(target.get()))
        targets.add(*sceneTarget);
}

bool SingleLayerRenderer::canRenderWith(LayerInterpreter& interpreter)
{
    if (!interpreter.drawsFlatRenderers())
        return false;
    if (auto* sceneTarget = dynamic_cast<SceneTarget*>(target.get()))
        return interpreter.acceptsSceneTarget(*sceneTarget);
    return findEnclosing<Compo>(this) != nullptr;
}

bool SingleLayerRenderer::render(GraphicsRenderer& renderer, const LayerTexture& input, double opacityFactor,
                                 LayerInterpreter& interpreter)
{
    if (!canRenderWith(interpreter))
        return false;
    Texture* texture = applyLayerModifiers(modifiers, input);
    if (texture == nullptr)
        return false;
    outputTexture.setDecoratedTexture(texture, true);
    acceptModifierMaskVisitors(modifiers, outputTexture);
    if (Layer* layer = findEnclosing<Layer>(this))
        if (LayerGenerator* generator = layer->generator.get())
        {
            outputTexture.addHelper(*generator);
            acceptModifierMaskVisitors(generator->modifiers, outputTexture);
        }
    return interpreter.drawLayer(renderer, *this, &outputTexture, opacityFactor);
}

void SingleLayerRenderer::drawLayerTexture(GraphicsRenderer& renderer, Texture* texture, double opacityFactor)
{
    renderer.pushDepthState(false, false);
    qix::Ref<Transform2d> holder;
    Transform2d* transform = getTransform(holder, placement.get());
    const glm::mat4 matrix = transform != nullptr ? transform->getHomogeneousMatrix() : glm::mat4(1.0f);
    // Effects may edit the list they are in: its size is read again each time.
    const auto drawEffects = [&](bool afterLayer) {
        for (int i = 0; i < effects.size(); ++i)
            if (LayerRendererEffect* effect = effects[i]; effect != nullptr && effect->isActivationOn())
                effect->draw(renderer, texture, afterLayer, matrix);
    };
    drawEffects(false);
    {
        // A projective placement on a flat target says how the layer's
        // pictures are read (the model-to-window matrix maps onto the
        // target's unit square there).
        const bool projective = transform == nullptr || dynamic_cast<Homogeneous2dTransform*>(transform) != nullptr;
        const ScopedMagnifiedReads reads(
            renderer.getGraphicsContext(),
            projective && !renderer.isInsideCamera() && texture != nullptr
                && textureDrawMagnifiesOrKeepsScale(*texture, renderer.getModelToWindowMatrix() * matrix,
                                                    glm::vec2(renderer.getTargetResolution())));
        renderer.drawTransformedTexture(texture, transform, std::clamp(opacityFactor * opacity.getValue(), 0.0, 1.0),
                                        wrapModes);
    }
    drawEffects(true);
    renderer.popDepthState();
    renderer.addHelper(*this);
}

Texture* SingleLayerRenderer::getPlacedTexture(GraphicsRenderer& renderer, Texture* texture, double opacityFactor)
{
    GraphicsStandardResources* resources = renderer.getStandardResources();
    if (resources == nullptr || texture == nullptr)
        return texture;
    qix::Ref<Transform2d> holder;
    Texture* placed = resources->getTransformedTexture(texture, getTransform(holder, placement.get()), wrapModes,
                                                       opacityFactor * opacity.getValue());
    if (placed != nullptr)
        placed->addHelper(*this);
    return placed;
}

void SingleLayerRenderer::accept(ElementVisitor& visitor)
{
    visitor.visitSingleLayerRenderer(*this);
}

bool SingleLayerRenderer::checkValidity(qix::SuccessStatus& result)
{
    const Surroundings where = findSurroundings(*this);
    if (Element* targetElement = target.get())
    {
        if (where == Surroundings::scene)
        {
            if (targetElement->activation.getValue() != qix::ActivationState::active)
            {
                result.setWarning(getTargetDisplayName(*targetElement) + " is disabled");
                return false;
            }
        }
        else
        {
            // A target serves only inside a scene.
            const qix::ScopedVolatileTransaction edit(this);
            target.set(nullptr, true);
        }
        return Placement2dLayerRenderer::checkValidity(result);
    }
    if (where == Surroundings::scene)
    {
        if (Project* project = findEnclosing<Project>(this))
            if (Element* designated = project->designatedSceneTarget.get())
            {
                const qix::ScopedVolatileTransaction edit(this);
                target.set(designated, true);
            }
        if (target.get() == nullptr)
        {
            result.setError("Target is not specified");
            return false;
        }
    }
    else if (where == Surroundings::composition)
    {
        if (Camera* camera = findEffectiveCamera(*this); camera != nullptr && !camera->canDisplayFlatLayers())
        {
            result.setError("this renderer can't be displayed with " + camera->getFriendlyName());
            return false;
        }
    }
    return Placement2dLayerRenderer::checkValidity(result);
}

bool SingleLayerRenderer::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &target)
        return findSurroundings(*this) == Surroundings::scene;
    if (variable == &modifiers)
        return isInsideGroupRenderer(*this);
    return Placement2dLayerRenderer::isVariableVisible(variable);
}

bool SingleLayerRenderer::declareVariableDependencies(const qix::Object* variable,
                                                      qix::VariableDependenciesDeclarator& declarator) const
{
    const bool inherited = Placement2dLayerRenderer::declareVariableDependencies(variable, declarator);
    if (variable == &target)
        return inherited && findSurroundings(*this) == Surroundings::scene;
    return inherited;
}

void SingleLayerRenderer::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<Placement2d>*>(&placement));
    Placement2dLayerRenderer::declareFriendlyNameDependencies(declarator);
}

juce::String SingleLayerRenderer::getDefaultFriendlyName() const
{
    // Inside a group's list the renderers are told apart by their placements.
    if (Placement2d* placed = placement.get())
        if (getOwner() == nullptr || dynamic_cast<const qix::ObjectOwnedVector*>(getOwner()) != nullptr)
            return placed->getFriendlyName();
    return Placement2dLayerRenderer::getDefaultFriendlyName();
}

bool SingleLayerRenderer::canConvertFrom(const qix::Object& source) const
{
    return castTo<GroupLayerRenderer>(&source) != nullptr || Placement2dLayerRenderer::canConvertFrom(source);
}

void SingleLayerRenderer::convertFrom(const qix::Object& source)
{
    const auto* group = castTo<GroupLayerRenderer>(&source);
    if (group == nullptr)
    {
        Placement2dLayerRenderer::convertFrom(source);
        return;
    }
    if (group->renderers.size() > 0)
        if (const auto* first = castTo<SingleLayerRenderer>(group->renderers[0]))
            first->copyTo(*this);
}

bool SingleLayerRenderer::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    const bool loaded = Placement2dLayerRenderer::loadVariable(importer, name);
    if (name == "target")
        if (Element* named = target.get(); named != nullptr && isOfClassNamed(named, "ContentMap"))
            if (auto* rasterizer = castTo<VideoRasterizer>(named->getVariableByName("processor")))
                target.set(rasterizer, true);
    return loaded;
}

void SingleLayerRenderer::renderExtraHelpers(GraphicsRenderer& renderer)
{
    Texture* texture = nullptr;
    const Canvas* canvas = &EmptyCanvas::getInstance();
    if (Layer* layer = findEnclosing<Layer>(this))
        if (LayerGenerator* generator = layer->generator.get())
        {
            texture = generator->updateTexture();
            canvas = generator;
        }
    if (texture == nullptr)
    {
        GraphicsStandardResources* resources = renderer.getStandardResources();
        if (resources == nullptr)
            return;
        texture = &resources->transparentTexture;
        canvas = &EmptyCanvas::getInstance();
    }
    texture = applyLayerModifiers(modifiers, {texture, nullptr, canvas});
    if (texture == nullptr)
        return;
    qix::Ref<Transform2d> holder;
    renderer.drawTextureOnTransform(texture, getTransform(holder, placement.get()), 1.0);
}

bool SingleLayerRenderer::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    const glm::mat4 matrix = placement.get() != nullptr ? placement.get()->getMatrix() : glm::mat4(1.0f);
    const Ray local = transformRayByInverse(ray, matrix);
    glm::vec2 onPlane(0.0f);
    if (!intersectWithAxisPlane(local.start, local.end, 2, onPlane))
        return false;
    if (!(onPlane.x >= 0.0f && onPlane.x <= 1.0f && onPlane.y >= 0.0f && onPlane.y <= 1.0f))
        return false;
    hitPosition = transformPoint(matrix, glm::vec3(onPlane, 0.0f));
    return true;
}

bool SingleLayerRenderer::isCentreInside(const glm::mat4& matrix, const std::array<glm::vec2, 4>& quadrilateral)
{
    Placement2d* placed = placement.get();
    if (placed == nullptr)
        return false;
    const glm::vec3 anchorPoint(placed->anchor.getPoint(), 0.0f);
    const glm::vec3 centre = transformPoint(matrix, transformPoint(placed->getMatrix(), anchorPoint));
    return isInsideQuadrilateral(glm::vec2(centre), quadrilateral);
}

BoundingBox SingleLayerRenderer::getBoundingBox()
{
    BoundingBox box{glm::vec3(0.0f), glm::vec3(1.0f)};
    if (Placement2d* placed = placement.get())
        box.transform(placed->getMatrix());
    return box;
}

qix::Object* SingleLayerRenderer::getPickedObject()
{
    if (auto* layer = castTo<Layer>(getParentElement()))
        return layer;
    return this;
}

// --- GroupLayerRenderer ----------------------------------------------------------------

void GroupLayerRenderer::setSceneTarget(SceneTarget* sceneTarget)
{
    for (int i = 0; i < renderers.size(); ++i)
        if (LayerRenderer* child = renderers[i])
            child->setSceneTarget(sceneTarget);
}

void GroupLayerRenderer::collectSceneTargets(SceneTargetSet& targets, bool activeOnly)
{
    for (int i = 0; i < renderers.size(); ++i)
        if (LayerRenderer* child = renderers[i]; child != nullptr && (!activeOnly || child->isActivationOn()))
            child->collectSceneTargets(targets, activeOnly);
}

bool GroupLayerRenderer::canRenderWith(LayerInterpreter& interpreter)
{
    for (int i = 0; i < renderers.size(); ++i)
        if (LayerRenderer* child = renderers[i]; child != nullptr && child->isActivationOn())
            if (child->canRenderWith(interpreter))
                return true;
    return false;
}

bool GroupLayerRenderer::writesDepth() const
{
    for (int i = 0; i < renderers.size(); ++i)
        if (LayerRenderer* child = renderers[i]; child != nullptr && child->isActivationOn() && child->writesDepth())
            return true;
    return false;
}

bool GroupLayerRenderer::render(GraphicsRenderer& renderer, const LayerTexture& input, double opacityFactor,
                                LayerInterpreter& interpreter)
{
    Placement2d* placed = placement.get();
    if (placed != nullptr)
        renderer.pushWindowMatrix(placed->getMatrix());
    // The product is left unclamped: the single renderers clamp what they draw.
    const double childOpacity = opacityFactor * opacity.getValue();
    bool drawn = false;
    for (int i = 0; i < renderers.size(); ++i)
        if (LayerRenderer* child = renderers[i]; child != nullptr && child->isActivationOn())
        {
            const ScopedElementTiming timing(*child);
            drawn = child->render(renderer, input, childOpacity, interpreter) || drawn;
        }
    if (placed != nullptr)
        renderer.popWindowMatrix();
    renderer.addHelper(*this);
    return drawn;
}

bool GroupLayerRenderer::checkValidity(qix::SuccessStatus& result)
{
    if (isLoaded() && renderers.size() == 0)
    {
        result.setWarning("Group renderer has no child renderers");
        return false;
    }
    return Placement2dLayerRenderer::checkValidity(result);
}

bool GroupLayerRenderer::canConvertFrom(const qix::Object& source) const
{
    return castTo<SingleLayerRenderer>(&source) != nullptr || Placement2dLayerRenderer::canConvertFrom(source);
}

void GroupLayerRenderer::convertFrom(const qix::Object& source)
{
    const auto* single = castTo<SingleLayerRenderer>(&source);
    if (single == nullptr)
    {
        Placement2dLayerRenderer::convertFrom(source);
        return;
    }
    auto* copy = castTo<SingleLayerRenderer>(single->getClass()->createObject());
    if (copy == nullptr)
        return;
    single->copyTo(*copy);
    renderers.append(copy, true);
}

// --- Single3dLayerRenderer ----------------------------------------------------------------

Single3dLayerRenderer::Single3dLayerRenderer() : pitch(qix::PositiveMillimeters::getStaticClass(), 10.0, 10.0)
{
    pitch.linked.setValue(true, false);
    loadDeclaredDefault(getStaticClass(), "placement", placement);
    loadDeclaredDefault(getStaticClass(), "texturePlacement", texturePlacement);
    plane.setOwner(this);
    alphaTest.setOwner(this);
}

bool Single3dLayerRenderer::canRenderWith(LayerInterpreter& interpreter)
{
    return interpreter.draws3dRenderers();
}

void Single3dLayerRenderer::onUnload()
{
    if (graphics::GraphicsContext* context = getGraphicsContext())
        plane.releaseGraphicsResources(*context);
    LayerRenderer::onUnload();
}

bool Single3dLayerRenderer::writesDepth() const
{
    return depthBuffer.write.getValue() || depthBuffer.test.getValue();
}

bool Single3dLayerRenderer::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &modifiers)
        return isInsideGroupRenderer(*this);
    return LayerRenderer::isVariableVisible(variable);
}

glm::mat4 Single3dLayerRenderer::computeModelMatrix(const glm::vec2& resolution)
{
    // The pitch is in millimetres per pixel: the sides come out in metres.
    const float sx = static_cast<float>(pitch.getWidthValue()) * resolution.x * 0.001f;
    const float sz = static_cast<float>(pitch.getHeightValue()) * resolution.y * 0.001f;
    const glm::vec2 a = anchor.getPoint();
    const glm::mat4 placed = placement.get() != nullptr ? placement.get()->getMatrix() : glm::mat4(1.0f);
    const glm::mat4 scaled = glm::scale(glm::mat4(1.0f), glm::vec3(sx, 1.0f, sz));
    const glm::mat4 anchored = glm::translate(glm::mat4(1.0f), glm::vec3(-(a.x - 0.5f), 0.0f, -(a.y - 0.5f)));
    return placed * scaled * anchored;
}

bool Single3dLayerRenderer::render(GraphicsRenderer& renderer, const LayerTexture& input, double opacityFactor,
                                   LayerInterpreter& interpreter)
{
    if (!canRenderWith(interpreter))
        return false;
    Texture* texture = applyLayerModifiers(modifiers, input);
    if (texture == nullptr)
        return false;
    const glm::vec2 resolution = input.canvas != nullptr ? input.canvas->getResolution() : glm::vec2(0.0f);
    const glm::mat4 model = computeModelMatrix(resolution);
    GraphicsStandardResources* resources = renderer.getStandardResources();
    if (resources == nullptr)
        return false;
    qix::Ref<Transform2d> holder;
    if (Transform2d* transform = getTransform(holder, texturePlacement.get()))
        texture = resources->getTransformedTexture(texture, transform, wrapModes, 1.0);

    renderer.enterCamera();
    renderer.pushModelMatrix(model);
    renderer.pushDepthState(depthBuffer.test.getValue(), depthBuffer.write.getValue());
    const bool alphaTested = alphaTest.pushForThreshold(renderer, depthBuffer.alphaThreshold.getValue());
    renderer.pushBlendingMode(static_cast<int32_t>(blendingMode.getValue()));
    bool drawn = false;
    // The opacity reaches the shader as it is: a 3D plane may glow.
    if (FragmentColorShader* shader =
            resources->getTextureShader(texture, static_cast<float>(opacityFactor * opacity.getValue())))
        drawn = interpreter.drawGeometry(renderer, plane, graphics::GeometryType::triangles, *shader, nullptr, 2);
    renderer.popBlendingMode();
    if (alphaTested)
        renderer.popFragmentModifier();
    renderer.popDepthState();
    renderer.popModelMatrix();
    renderer.leaveCamera();
    return drawn;
}
} // namespace kavel
