#include <KavelSDK/Layer/Compo.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/EnclosingObject.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/ResolutionSource.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Node/TargetOrientationDistance3dPlacement.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/ObjectImporter.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Rational.h>

#include <glm/gtc/matrix_inverse.hpp>

#include <cmath>

namespace kavel
{
namespace
{
// Constant added per counted light, so that the number of lights takes part
// in a change count.
constexpr uint64_t perLightCount = 166451;

// The element above the object: its owner when that is an element, else the
// nearest element among its owners.
Element* findEnclosingElement(const qix::Object* object)
{
    for (qix::Object* o = object != nullptr ? object->getOwner() : nullptr; o != nullptr; o = o->getOwner())
        if (auto* element = qix::Object::castTo<Element>(o))
            return element;
    return nullptr;
}

bool isSharedElement(const qix::Object* object)
{
    return isOfClassNamed(object, "SharedElement");
}

// Marks a light while its change count is computed, so that a light met
// again inside its own count is skipped.
constexpr uint32_t countingFlag = 1u << 20;

int indexOfVariable(const qix::State& state, const juce::String& name)
{
    for (int i = 0; i < state.getNumVariables(); ++i)
        if (state.getVariableEntry(i).name == name)
            return i;
    return -1;
}

float to8Bits(double value)
{
    return static_cast<float>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)) / 255.0f;
}
} // namespace

// --- CompoVideoRasterizer -----------------------------------------------------------

class CompoVideoRasterizer::CompoVideoRasterizerClass : public InheritedDefaultClass<CompoVideoRasterizer>
{
public:
    CompoVideoRasterizerClass() : InheritedDefaultClass("alphaLayer", "True") {}
};

qix::Class* CompoVideoRasterizer::createCompoVideoRasterizerClass()
{
    return new CompoVideoRasterizerClass();
}

Compo* CompoVideoRasterizer::getOwnerCompo() const
{
    return castTo<Compo>(getOwner());
}

void CompoVideoRasterizer::setCameraMatrices(const glm::mat4& newProjection, const glm::mat4& newView)
{
    projection = newProjection;
    view = newView;
    projectionView.setMatrix(newProjection * newView);
}

bool CompoVideoRasterizer::writesDepth(Renderable* /*content*/) const
{
    const Compo* compo = getOwnerCompo();
    return compo != nullptr && compo->hasDepthMap();
}

template <class Visit>
void CompoVideoRasterizer::forEachInheritedLight(Visit&& visit) const
{
    const Compo* compo = getOwnerCompo();
    for (Element* e = findEnclosingElement(compo); e != nullptr && !isSharedElement(e); e = findEnclosingElement(e))
        if (auto* enclosing = castTo<Compo>(e))
            for (const LightWithShader& lit : enclosing->processor.lightShaders)
                if (lit.light != nullptr && !lit.light->restrictedToCurrentGroup.getValue())
                    visit(lit);
}

juce::String CompoVideoRasterizer::getFriendlyName() const
{
    const qix::Object* owner = getOwner();
    if (owner == nullptr)
        return {};
    if (castTo<ProcessorCompo>(owner) != nullptr)
        if (const auto* holder = castTo<Element>(owner->getOwner()))
            return holder->getFriendlyName();
    return VideoRasterizer::getFriendlyName().removeCharacters("[]");
}

uint64_t CompoVideoRasterizer::getChangeCount() const
{
    const Compo* compo = getOwnerCompo();
    if (castTo<ProcessorCompo>(compo) != nullptr)
        return static_cast<uint64_t>(compo->getCurrentFrameNumber());
    uint64_t count = projectionView.getNumChanges() + VideoRasterizer::getChangeCount();
    forEachInheritedLight([&count](const LightWithShader& lit) {
        Light& light = *lit.light;
        if (light.hasFlag(countingFlag) || !light.isActivationOn())
            return;
        light.setFlag(countingFlag, true);
        count += light.getChangeCount() + perLightCount;
        light.setFlag(countingFlag, false);
    });
    return count;
}

void CompoVideoRasterizer::preUpdate(const FrameInformation& frame)
{
    if (const Compo* compo = getOwnerCompo())
    {
        juce::String name;
        const Canvas* source = findResolutionSource(compo, name);
        resolution.setInheritedSource(name + " Resolution", source);
    }
    VideoRasterizer::preUpdate(frame);
}

RenderingQuality* CompoVideoRasterizer::getRenderingQuality() const
{
    juce::String name;
    const Canvas* source = findResolutionSource(getOwnerCompo(), name);
    if (const auto* compo = source != nullptr ? castTo<Compo>(source->getObject()) : nullptr)
        return &const_cast<Compo*>(compo)->processor.quality;
    // Else the setup's default for processor compositions or for content.
    Setup* setup = findSetup(this, true);
    if (setup == nullptr)
        return nullptr;
    if (castTo<ProcessorCompo>(getOwnerCompo()) != nullptr)
        return &setup->parameters.defaultProcessorQuality;
    return &setup->parameters.defaultContentQuality;
}

bool CompoVideoRasterizer::rasterize(VideoRasterizerInfoMap& map, GraphicsRenderer& renderer)
{
    Compo* compo = getOwnerCompo();
    if (compo == nullptr || map.contentRenderable.get() == nullptr)
        return false;
    std::vector<LightShader*> one(1, nullptr);
    int pushed = 0;
    forEachInheritedLight([&](const LightWithShader& lit) {
        one[0] = lit.shader;
        renderer.pushLightShaders(one);
        ++pushed;
    });
    struct PopLights
    {
        GraphicsRenderer& renderer;
        int& count;
        ~PopLights()
        {
            if (count > 0)
                renderer.popLightShaders(count);
        }
    } pop{renderer, pushed};
    Renderable* target =
        castTo<ProcessorCompo>(compo) != nullptr ? &compo->renderableScene : map.contentRenderable.get();
    Camera* camera = compo->getCurrentCamera();
    CompoLayerInterpreter interpreter(this, camera->canDisplayFlatLayers());
    camera->renderThroughCamera(*target, renderer, interpreter, getAspectRatio());
    return true;
}

Texture* CompoVideoRasterizer::postProcess(Texture* color, DepthMap* depth)
{
    auto* compo = castTo<ProcessorCompo>(getOwner());
    return compo != nullptr ? compo->postProcess(*this, color, depth) : color;
}

// --- CompoBaker ----------------------------------------------------------------------

Compo* CompoBaker::getCompo() const
{
    return castTo<Compo>(getBakedElement());
}

// --- Compo ------------------------------------------------------------------------------

Compo::Compo()
{
    renderableScene.setOwner(this);
    // The default camera orbits the origin at 3.5 m, 0.1π above and aside.
    auto* orbit = new TargetOrientationDistance3dPlacement();
    orbit->distance.setValue(3.5, false);
    orbit->orientation.x.setValue(-0.31415927, false);
    orbit->orientation.y.setValue(0.31415927, false);
    orbit->orientation.z.setValue(0.0, false);
    defaultCamera.placement.set(orbit, false);
    if (qix::Class* frustumClass = qix::findClass("FieldOfViewPerspectiveFrustum"))
        defaultCamera.frustum.set(castTo<Frustum>(frustumClass->createObject(&defaultCamera.frustum)), false);
    elementCamera.placement.set(nullptr, false);
    elementCamera.frustum.set(nullptr, false);
}

Compo::~Compo()
{
    rasterizerInfos.releaseAll();
}

bool Compo::isTopLevel() const
{
    const qix::Object* owner = getOwner();
    if (owner == nullptr || dynamic_cast<const qix::ObjectSpace*>(owner) != nullptr)
        return true;
    const qix::Object* above = owner->getOwner();
    return castTo<Document>(above) != nullptr || castTo<Setup>(above) != nullptr;
}

Camera* Compo::getCurrentCamera()
{
    Compo* c = this;
    while (true)
    {
        if (Element* current = c->currentCamera.get())
        {
            if (auto* camera = castTo<Camera>(current))
                return camera;
            glm::mat4 matrix(1.0f);
            Mapping3d* mapping = getElementMapping(current, matrix);
            if (c->elementCamera.placement.get() == nullptr)
                if (qix::Class* placementClass = qix::findClass("PositionOrientationSize3dPlacement"))
                    c->elementCamera.placement.set(
                        castTo<Placement3d>(placementClass->createObject(&c->elementCamera.placement)), false);
            if (Placement3d* placement = c->elementCamera.placement.get())
                placement->setFromMatrix(matrix);
            if (auto* frustum = castTo<Frustum>(mapping))
                c->elementCamera.frustum.set(castTo<Frustum>(frustum->clone()), false);
            return &c->elementCamera;
        }
        if (auto* layer = castTo<Layer>(c->getParentElement()))
        {
            SceneTargetSet targets;
            layer->collectSceneTargets(targets, false);
            if (targets.size() == 1)
                if (Camera* camera = (*targets.begin())->getCamera())
                    return camera;
        }
        Compo* next = findEnclosing<Compo>(c);
        if (next == nullptr)
            return &c->defaultCamera;
        c = next;
    }
}

void Compo::computeCameraMatrices(glm::mat4& projection, glm::mat4& view)
{
    Camera* camera = getCurrentCamera();
    projection = camera->getProjectionMatrix(processor.getAspectRatio());
    view = glm::inverse(camera->getWorldMatrix());
}

void Compo::updateCameraReferences()
{
    Element* current = currentCamera.get();
    Element* counted = countedCamera.get();
    if (current == counted)
        return;
    const qix::ScopedVolatileTransaction edit(this);
    if (auto* old = castTo<Camera>(counted))
        old->numComposReferencingThisAsCurrentCamera.setValue(
            std::max<int64_t>(0, old->numComposReferencingThisAsCurrentCamera.getValue() - 1), true);
    if (auto* camera = castTo<Camera>(current))
        camera->numComposReferencingThisAsCurrentCamera.setValue(
            camera->numComposReferencingThisAsCurrentCamera.getValue() + 1, true);
    countedCamera.set(current, false);
}

Texture* Compo::getProxyTexture()
{
    CompoBaker* held = baker.get();
    auto* root = held != nullptr ? castTo<LayerGenerator>(held->getProxySpace().getRootElement()) : nullptr;
    return root != nullptr ? root->updateTexture() : nullptr;
}

Texture* Compo::getTexture()
{
    if (isProxyShown())
        return getProxyTexture();
    if (rasterizerInfos.contentRenderable.get() == nullptr)
        return nullptr;
    FrameBufferRenderer& target = rasterizerInfos.renderToTarget(processor, false);
    if (target.depthMap.sampler.getPixelBuffer() != nullptr)
    {
        target.depthMap.projectionMatrix.setMatrix(processor.projection);
        target.depthMap.inverseProjectionMatrix.setMatrix(glm::inverse(processor.projection));
    }
    target.setSamplingParameters(processor.quality.samplingParameters);
    lastFrameBuffer = &target;
    bool anyActive = false;
    for (int i = 0; i < renderables.size() && !anyActive; ++i)
        anyActive = renderables[i] != nullptr && renderables[i]->isActivationOn();
    if (anyActive)
        return target.outputTextures.empty() ? nullptr : target.outputTextures.front().get();
    const bool alpha = processor.alphaLayer.getValue();
    const glm::vec4 color(to8Bits(background.red.getValue()), to8Bits(background.green.getValue()),
                          to8Bits(background.blue.getValue()), alpha ? to8Bits(background.alpha.getValue()) : 1.0f);
    return rasterizerInfos.getFallbackTexture(processor, color);
}

bool Compo::hasDepthMap() const
{
    return const_cast<RenderableVectorScene&>(renderableScene).writesDepth();
}

DepthMap* Compo::getDepthMap()
{
    if (lastFrameBuffer == nullptr || lastFrameBuffer->depthMap.sampler.getPixelBuffer() == nullptr)
        return nullptr;
    return &lastFrameBuffer->depthMap;
}

void Compo::updateUnbaked(const FrameInformation& frame)
{
    // What the base update does: the status follows the validity.
    BakableElementWithMainAnimation::updateUnbaked(frame);
    if (processor.resolution.width.getValue() == 0 || processor.resolution.height.getValue() == 0)
        if (renderables.size() == 1)
            if (auto* layer = castTo<Layer>(renderables[0]); layer != nullptr && layer->isActivationOn())
                if (LayerGenerator* generator = layer->generator.get())
                {
                    const glm::vec2 size = generator->getResolution();
                    const qix::ScopedVolatileTransaction edit(this);
                    processor.resolution.setSize(static_cast<int>(size.x), static_cast<int>(size.y), true);
                }
    updateCameraReferences();
    glm::mat4 projection(1.0f);
    glm::mat4 view(1.0f);
    computeCameraMatrices(projection, view);
    processor.setCameraMatrices(projection, view);
    VideoRasterizerInfoMap* const previous = VideoRasterizerInfoMap::getCurrent();
    VideoRasterizerInfoMap::setCurrent(&rasterizerInfos);
    if (isTopLevel())
    {
        RenderablePrePassElementVisitor prePass(glm::mat4(1.0f));
        accept(prePass);
    }
    rasterizerInfos.update(static_cast<int64_t>(frame.number.getValue()));
    VideoRasterizerInfoMap::setCurrent(previous);
}

bool Compo::preloadUnbaked()
{
    rasterizerInfos.contentRenderable.set(&renderableScene, true);
    rasterizerInfos.setOwner(getGraphicsContext(), this);
    updateCameraReferences();
    return true;
}

bool Compo::unloadUnbaked()
{
    rasterizerInfos.releaseAll();
    lastFrameBuffer = nullptr;
    if (auto* counted = castTo<Camera>(countedCamera.get()))
    {
        const qix::ScopedVolatileTransaction edit(this);
        counted->numComposReferencingThisAsCurrentCamera.setValue(
            std::max<int64_t>(0, counted->numComposReferencingThisAsCurrentCamera.getValue() - 1), true);
    }
    countedCamera.set(nullptr, false);
    return true;
}

void Compo::invalidateCanvas()
{
    for (int i = 0; i < renderables.size(); ++i)
        if (auto* layer = castTo<Layer>(renderables[i]))
            layer->invalidateCanvas();
    LayerGenerator::invalidateCanvas();
}

qix::Percentage* Compo::getIntensityVariable() const
{
    const Layer* layer = castTo<Layer>(getOwner());
    if (layer == nullptr)
        layer = findEnclosing<Layer>(this);
    return layer != nullptr ? layer->getIntensityVariable() : nullptr;
}

uint64_t Compo::getChangeCount() const
{
    return BakableElementWithMainAnimation::getChangeCount() + processor.getChangeCount();
}

bool Compo::declareVariableDependencies(const qix::Object* variable,
                                        qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &background || variable == &processor || variable == &currentCamera || variable == &tools)
        if (isEditingLockedByProxy(declarator))
            return false;
    return BakableElementWithMainAnimation::declareVariableDependencies(variable, declarator);
}

void Compo::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &processor && (origin == &processor.resolution.width || origin == &processor.resolution.height))
        invalidateCanvas();
    BakableElementWithMainAnimation::variableChanged(variable, origin);
}

bool Compo::load(qix::ObjectImporter& importer)
{
    const qix::StatePtr stored = importer.getCurrentStatePtr();
    if (stored == nullptr || stored->getKind() != qix::State::Kind::Variables)
        return BakableElementWithMainAnimation::load(importer);
    // The upgrades work on a copy: the stored state may be shared.
    const qix::StatePtr state(new qix::State(*stored));
    const qix::StatePtr renderableList = state->findVariable("renderables");
    const bool hasRenderableList =
        renderableList != nullptr && renderableList->getKind() == qix::State::Kind::Variables;
    qix::StatePtr upgradedRenderables;
    if (hasRenderableList)
    {
        upgradedRenderables = new qix::State(*renderableList);
        const int index = indexOfVariable(*state, "renderables");
        state->setVariable(index, upgradedRenderables);
    }
    if (const qix::StatePtr tools = state->findVariable("tools");
        hasRenderableList && tools != nullptr && tools->getKind() == qix::State::Kind::Variables)
    {
        const qix::StatePtr upgradedTools(new qix::State(*tools));
        state->setVariable(indexOfVariable(*state, "tools"), upgradedTools);
        for (int i = 0; i < upgradedTools->getNumVariables();)
        {
            const qix::State& entry = upgradedTools->getVariableState(i);
            const qix::StatePtr environment =
                entry.getKind() == qix::State::Kind::OwnedPointer ? entry.getPointedState() : nullptr;
            if (environment == nullptr || !hasClassTag(*environment, "Environment3d"))
            {
                ++i;
                continue;
            }
            if (const qix::StatePtr lights = environment->findVariable("lights");
                lights != nullptr && lights->getKind() == qix::State::Kind::Variables)
                for (int k = lights->getNumVariables() - 1; k >= 0; --k)
                    upgradedRenderables->addUnnamedVariable(lights->getVariable(k), true);
            if (const qix::StatePtr environmentCameras = environment->findVariable("cameras");
                environmentCameras != nullptr && environmentCameras->getKind() == qix::State::Kind::Variables)
            {
                state->removeVariable("cameras");
                state->addVariable("cameras", environmentCameras);
            }
            upgradedTools->removeVariableAt(i);
        }
    }
    if (const qix::StatePtr soundTracks = state->findVariable("soundTracks");
        hasRenderableList && soundTracks != nullptr)
    {
        Renderable::appendStoredSoundTracks(*soundTracks, *upgradedRenderables);
        state->removeVariable("soundTracks");
    }
    importer.pushState(state);
    struct PopState
    {
        qix::ObjectImporter& importer;
        ~PopState() { importer.popState(); }
    } pop{importer};
    const char* processorName = state->findVariable("processor") != nullptr ? "processor"
                                : state->findVariable("target") != nullptr  ? "target"
                                                                            : nullptr;
    if (processorName != nullptr)
    {
        const qix::ObjectImporter::VariableScope scope(importer, juce::String(processorName));
        if (scope.isEntered())
            importer.importObject(processor);
    }
    if (castTo<ProcessorCompo>(this) != nullptr
        && processor.resolution.preset.getValue() == ImageResolutionPreset::inheritedResolution)
        processor.resolution.setResolution(processor.resolution.width.getValue(),
                                           processor.resolution.height.getValue());
    return BakableElementWithMainAnimation::load(importer);
}

bool Compo::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "target" || name == "processor" || name == "soundTracks")
        return true;
    return BakableElementWithMainAnimation::loadVariable(importer, name);
}

bool Compo::checkValidity(qix::SuccessStatus& result)
{
    if (auto* camera = castTo<Camera>(currentCamera.get()))
    {
        qix::Rational recommended;
        if (camera->getRecommendedAspectRatio(recommended))
        {
            qix::Rational wanted;
            wanted.setValue(static_cast<int>(recommended.p.getValue()), static_cast<int>(recommended.q.getValue()));
            qix::Rational actual;
            actual.setValue(static_cast<int>(processor.resolution.width.getValue()),
                            static_cast<int>(processor.resolution.height.getValue()));
            if (wanted.p.getValue() != actual.p.getValue() || wanted.q.getValue() != actual.q.getValue())
            {
                result.setError("Recommanded aspect ratio is " + juce::String(wanted.p.getValue()) + ":"
                                + juce::String(wanted.q.getValue()) + " (" + camera->getFriendlyName() + ")");
                return false;
            }
        }
    }
    return BakableElementWithMainAnimation::checkValidity(result);
}

// --- interpreters ------------------------------------------------------------------------

bool CompoLayerInterpreter::drawLayer(GraphicsRenderer& renderer, SingleLayerRenderer& layerRenderer, Texture* texture,
                                      double opacity)
{
    renderer.pushBlendingMode(static_cast<int32_t>(layerRenderer.blendingMode.getValue()));
    layerRenderer.drawLayerTexture(renderer, texture, opacity);
    renderer.popBlendingMode();
    return true;
}

bool SceneLayerInterpreter::acceptsSceneTarget(SceneTarget& target) const
{
    return target.belongsTo(contentMap);
}

bool SceneLayerInterpreter::drawLayer(GraphicsRenderer& renderer, SingleLayerRenderer& layerRenderer, Texture* texture,
                                      double opacity)
{
    auto* target = dynamic_cast<SceneTarget*>(layerRenderer.target.get());
    if (target == nullptr)
        return false;
    if (!noBlending)
        renderer.pushBlendingMode(static_cast<int32_t>(layerRenderer.blendingMode.getValue()));
    target->drawLayer(renderer, contentMap, layerRenderer, texture, opacity);
    if (!noBlending)
        renderer.popBlendingMode();
    return true;
}

VideoRasterizer* SceneLayerInterpreter::getOwner() const
{
    if (contentMap == nullptr)
        return nullptr;
    for (int i = 0; i < contentMap->getNumVariables(); ++i)
        if (auto* rasterizer = qix::Object::castTo<VideoRasterizer>(contentMap->getVariable(i)))
            return rasterizer;
    return nullptr;
}

bool Pure3dLayerInterpreter::drawGeometry(GraphicsRenderer& renderer, Geometry& geometry, int32_t pass,
                                          FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader,
                                          int32_t side)
{
    if (!uniformWhite || pass == 0)
        return LayerInterpreter::drawGeometry(renderer, geometry, pass, colorShader, geometryShader, side);
    GraphicsStandardResources* resources = renderer.getStandardResources();
    FragmentColorShader* white =
        resources != nullptr ? resources->getUniformColorShader(glm::vec4(1.0f, 1.0f, 1.0f, 1.0f)) : nullptr;
    if (white == nullptr)
        return false;
    const bool entersCamera = !renderer.isInsideCamera();
    if (entersCamera)
        renderer.enterCamera();
    bool drawn = false;
    juce::String message;
    if (geometry.prepareRender(renderer, pass, false, message) && renderer.beginDraw(*white, nullptr))
    {
        geometry.render(renderer, 1, 1);
        renderer.endDraw();
        drawn = true;
    }
    if (entersCamera)
        renderer.leaveCamera();
    return drawn;
}
} // namespace kavel
