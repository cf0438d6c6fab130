#include <KavelSDK/Stage/VideoProjector.h>

#include <KavelSDK/File/DataService.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/StageVisitors.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Number.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kavel
{
namespace
{
constexpr double opticsDegree = std::numbers::pi / 180.0;
const glm::mat4 opticsIdentity(1.0f);

// A ratio a picture can be built for: 0, infinities and NaN give none.
bool isUsablePictureRatio(double ratio)
{
    return ratio != 0.0 && std::isfinite(ratio);
}

glm::mat4 matrixOfPlacement(const Placement3d* placement)
{
    return placement != nullptr ? placement->getMatrix() : opticsIdentity;
}

// The angle clamped to [0, pi], written with notification; a NaN leaves
// the angle as it is.
void writeAngle(qix::PositiveAngle& angle, double value)
{
    if (!std::isnan(value))
        angle.setValue(std::clamp(value, 0.0, std::numbers::pi));
}

// The light shader is a plug-in's: its members are reached by name, and a
// member it lacks is left out.
void writeNumberMember(qix::Object& object, const char* name, double value)
{
    if (auto* number = qix::Object::castTo<qix::Number>(object.getVariableByName(name)))
        number->setNumericValue(value);
}

void writeMatrixMember(qix::Object& object, const char* name, const glm::mat4& value)
{
    if (auto* matrix = qix::Object::castTo<graphics::Matrix4d>(object.getVariableByName(name)))
        matrix->setMatrix(value);
}

void writePointerMember(qix::Object& object, const char* name, qix::Object* target)
{
    if (auto* pointer = dynamic_cast<qix::ObjectWeakPointer*>(object.getVariableByName(name)))
        if (pointer->get() != target)
            pointer->set(target, true);
}

// The setup's processor composition of that uid; none when absent.
ProcessorCompo* findSetupCompo(Setup& setup, uint64_t uid)
{
    for (int i = 0; i < setup.compos.size(); ++i)
        if (ProcessorCompo* compo = setup.compos.getElement(i); compo != nullptr && compo->getUid() == uid)
            return compo;
    return nullptr;
}

// The uid of an older reference to an object of the data space: a list
// whose first entry is the text "data" and whose second is the object's
// uid; 0 for any other form.
uint64_t dataReferenceUid(const qix::State* stored)
{
    if (stored == nullptr || stored->getKind() != qix::State::Kind::Variables || stored->getNumVariables() < 2)
        return 0;
    if (stored->getVariable(0) == nullptr || stored->getVariableState(0).getKind() != qix::State::Kind::String
        || stored->getVariableState(0).getString() != "data")
        return 0;
    if (stored->getVariable(1) == nullptr)
        return 0;
    const qix::State& target = stored->getVariableState(1);
    if (target.getKind() == qix::State::Kind::WeakPointer)
        return target.getWeakPointerUid();
    if (target.getKind() == qix::State::Kind::Integer)
        return static_cast<uint64_t>(target.getInteger());
    return 0;
}

bool isStoredDataReference(const qix::State* stored)
{
    return stored != nullptr && stored->getKind() == qix::State::Kind::Variables && stored->getNumVariables() > 0
           && stored->getVariable(0) != nullptr && stored->getVariableState(0).getKind() == qix::State::Kind::String
           && stored->getVariableState(0).getString() == "data";
}
} // namespace

// --- VideoProjectorFrustum -------------------------------------------------------------------------

class VideoProjectorFrustum::VideoProjectorFrustumClass : public InheritedDefaultClass<VideoProjectorFrustum>
{
public:
    // Ten metres away, the automatic distances are 0.1 to 100.
    VideoProjectorFrustumClass() : InheritedDefaultClass("clippingDistances", "{begin=0.1, end=100.0}") {}
};

qix::Class* VideoProjectorFrustum::createVideoProjectorFrustumClass()
{
    return new VideoProjectorFrustumClass();
}

VideoProjectorFrustum::VideoProjectorFrustum()
{
    const double distance = focalDistance.getValue();
    clippingDistances.setBounds(0.01 * distance, 10.0 * distance);
}

VideoProjector* VideoProjectorFrustum::findProjector() const
{
    for (qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
        if (auto* projector = castTo<VideoProjector>(o))
            return projector;
    return nullptr;
}

float VideoProjectorFrustum::getAspectRatio() const
{
    const int32_t q = displayAspectRatio.q.getValue();
    if (q == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(displayAspectRatio.p.getValue()) / q);
}

bool VideoProjectorFrustum::affectsProjection(const qix::Object* variable) const
{
    // The display aspect ratio enters the projection too: a picture that
    // loses its height must lose its projection, though no angle moves then.
    return variable == &throwRatio || variable == &horizontal || variable == &vertical
           || variable == &displayAspectRatio || PerspectiveFrustum::affectsProjection(variable);
}

glm::mat4 VideoProjectorFrustum::computeBaseProjectionMatrix(float /*aspectRatio*/) const
{
    const float n = static_cast<float>(getNearDistance());
    const float f = static_cast<float>(getFarDistance());
    const float e = getAspectRatio();
    const float t = std::tan(static_cast<float>(vertical.getValue()) / 2.0f);
    if (!isUsablePictureRatio(e) || !isUsablePictureRatio(t))
        return opticsIdentity;
    glm::mat4 p(0.0f);
    p[0][0] = 0.5f / (t * e);
    p[1][1] = -0.5f / t;
    p[2][0] = -0.5f;
    p[2][1] = -0.5f;
    p[2][2] = -(f + n) / (f - n);
    p[2][3] = -1.0f;
    p[3][2] = -2.0f * f * n / (f - n);
    return isFiniteMatrix(p) ? p : opticsIdentity;
}

void VideoProjectorFrustum::applyThrowRatio()
{
    const double t = throwRatio.getValue();
    const double a = getAspectRatio();
    writeAngle(horizontal, 2.0 * std::atan(0.5 / t));
    // A picture without a usable aspect ratio keeps its vertical angle.
    if (isUsablePictureRatio(a))
        writeAngle(vertical, 2.0 * std::atan((0.5 / a) / t));
}

void VideoProjectorFrustum::keepOpticsConsistent(const qix::Object* variable)
{
    const bool angles = variable == &throwRatio || variable == &horizontal || variable == &vertical;
    const bool distances = variable == &focalDistance || variable == &clippingDistances;
    if (!angles && !distances)
        return;
    // The writes below come back here marked as being assigned, and are
    // taken as they are.
    const qix::ScopedAssignment assignment(*this);
    const double a = getAspectRatio();
    if (variable == &throwRatio)
        applyThrowRatio();
    else if (variable == &horizontal)
    {
        horizontal.setValue(std::clamp(horizontal.getValue(), opticsDegree, 170.0 * opticsDegree));
        const double t = 1.0 / (2.0 * std::tan(horizontal.getValue() / 2.0));
        throwRatio.setValue(t);
        if (isUsablePictureRatio(a))
            writeAngle(vertical, 2.0 * std::atan((0.5 / a) / t));
    }
    else if (variable == &vertical)
    {
        vertical.setValue(std::clamp(vertical.getValue(), opticsDegree, 170.0 * opticsDegree));
        // Without a usable aspect ratio the throw ratio cannot follow.
        if (isUsablePictureRatio(a))
        {
            const double t = 1.0 / (2.0 * a * std::tan(vertical.getValue() / 2.0));
            throwRatio.setValue(t);
            writeAngle(horizontal, 2.0 * std::atan(0.5 / t));
        }
    }
    else if (clippingDistances.automatic.getValue())
    {
        const double distance = focalDistance.getValue();
        clippingDistances.setBounds(0.01 * distance, 10.0 * distance);
    }
}

void VideoProjectorFrustum::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Loading and copying bring the optics as they were kept.
    if (!hasFlag(BeingAssigned))
        keepOpticsConsistent(variable);
    PerspectiveFrustum::variableChanged(variable, origin);
}

void VideoProjectorFrustum::update(const FrameInformation& frame)
{
    if (VideoProjector* projector = castTo<VideoProjector>(getOwner()))
    {
        const glm::vec2 size = projector->getProcessorResolution();
        const int width = truncatedPixels(size.x);
        const int height = truncatedPixels(size.y);
        const int32_t p = displayAspectRatio.p.getValue();
        const int32_t q = displayAspectRatio.q.getValue();
        const bool same = height == 0 ? (p == 0 && q == 1)
                                      : static_cast<int64_t>(p) * height == static_cast<int64_t>(q) * width && q != 0;
        if (!same)
        {
            const qix::ScopedVolatileTransaction quiet(this);
            displayAspectRatio.setValue(width, height);
        }
    }
    const float aspect = getAspectRatio();
    if (aspect != lastAspectRatio)
    {
        const qix::ScopedVolatileTransaction quiet(this);
        const qix::ScopedAssignment assignment(*this);
        applyThrowRatio();
        lastAspectRatio = aspect;
    }
    if (autoFocalDistance.getValue() && focusNeeded)
    {
        focusOnNearestSurface();
        focusNeeded = false;
    }
    PerspectiveFrustum::update(frame);
}

void VideoProjectorFrustum::focusOnNearestSurface()
{
    VideoProjector* projector = findProjector();
    if (projector == nullptr || projector->getPlacement() == nullptr)
        return;
    RootStageNode* root = findRootStageNode(projector);
    if (root == nullptr)
        return;
    const glm::mat4 world = projector->worldMatrix.getMatrix();
    const glm::mat4 toLens = glm::inverse(world);
    if (!isFiniteMatrix(toLens))
        return;
    Ray axis;
    axis.start = glm::vec3(world * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    axis.end = glm::vec3(world * glm::vec4(0.0f, 0.0f, -1.0f, 1.0f));

    std::vector<Surface*> surfaces;
    EnumerateActiveElementsVisitor<Surface> visitor(surfaces);
    root->accept(visitor);
    double nearest = std::numeric_limits<double>::infinity();
    for (Surface* surface : surfaces)
    {
        NodeGenerator* generator = surface->geometry.get();
        if (generator == nullptr)
            continue;
        const glm::mat4 surfaceWorld = surface->worldMatrix.getMatrix();
        const Ray local = transformRayByInverse(axis, surfaceWorld);
        glm::vec3 hit(0.0f);
        if (!generator->rayHitTest(local, hit))
            continue;
        const glm::vec4 seen = toLens * surfaceWorld * glm::vec4(hit, 1.0f);
        if (!(seen.w != 0.0f))
            continue;
        const glm::vec3 point = glm::vec3(seen) / seen.w;
        // Only what lies ahead of the lens, along -z.
        if (!(point.z <= 0.0f))
            continue;
        const double distance = glm::length(point);
        if (std::isfinite(distance) && distance < nearest)
            nearest = distance;
    }
    if (!(nearest > 0.0) || !std::isfinite(nearest))
        return;
    const qix::ScopedVolatileTransaction quiet(this);
    focalDistance.setValue(nearest);
}

bool VideoProjectorFrustum::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older optics kept a window the picture no longer has.
    if (name == "window")
        return true;
    return PerspectiveFrustum::loadVariable(importer, name);
}

bool VideoProjectorFrustum::declareVariableDependencies(const qix::Object* variable,
                                                        qix::VariableDependenciesDeclarator& declarator) const
{
    const bool allowed = PerspectiveFrustum::declareVariableDependencies(variable, declarator);
    if (variable != &focalDistance)
        return allowed;
    declarator.declare(const_cast<qix::Boolean*>(&autoFocalDistance));
    return allowed && !autoFocalDistance.getValue();
}

// --- VideoProjectorDepthRenderer -------------------------------------------------------------------

int64_t VideoProjectorDepthRenderer::getRenderStamp(qix::Object* projector)
{
    const auto* element = qix::Object::castTo<Element>(projector);
    return element != nullptr ? element->getCurrentFrameNumber() : 0;
}

void VideoProjectorDepthRenderer::renderContent(qix::Object* source)
{
    auto* projector = qix::Object::castTo<VideoProjector>(source);
    GraphicsRenderer* target = renderer.get();
    if (projector == nullptr || target == nullptr)
        return;
    const glm::mat4 projection = projector->getProjectionMatrix();
    const glm::mat4 view = projector->getViewMatrix();
    RootStageNode* root = findRootStageNode(projector);
    if (root == nullptr)
        return;
    target->setCamera(projection, view, nullptr);
    if (context != nullptr)
        context->setColorMask(false, false, false, false);
    renderStage(*root, *target, options, nullptr, true, false);
    if (context != nullptr)
        context->setColorMask(true, true, true, true);
}

// --- VideoProjector --------------------------------------------------------------------------------

class VideoProjector::VideoProjectorClass : public InheritedDefaultClass<VideoProjector>
{
public:
    VideoProjectorClass()
        : InheritedDefaultClass("placement", "=> 'PositionOrientation3dPlacement {orientation = {order = \"zxy\"}}")
    {
    }
};

qix::Class* VideoProjector::createVideoProjectorClass()
{
    return new VideoProjectorClass();
}

VideoProjector::VideoProjector()
{
    auto* own = new PositionOrientation3dPlacement();
    own->orientation.order.setValue(EulerAnglesOrder::zxy);
    placement.set(own, false);
    // Moving the projector's placement is a change of the projector.
    placement.setFlag(PropagateChildrenChanges);
}

VideoProjector::~VideoProjector() = default;

glm::vec2 VideoProjector::getProcessorResolution() const
{
    return processor.processor.getResolution();
}

glm::mat4 VideoProjector::getProjectionMatrix()
{
    return optics.getProjectionMatrix(optics.getAspectRatio());
}

glm::mat4 VideoProjector::getViewMatrix() const
{
    if (getPlacement() == nullptr)
        return opticsIdentity;
    // A placement scaled to nothing has no view.
    const glm::mat4 view = glm::inverse(worldMatrix.getMatrix());
    return isFiniteMatrix(view) ? view : opticsIdentity;
}

DepthMap* VideoProjector::getDepthMap()
{
    return depthRenderer.render(this, getProcessorResolution());
}

bool VideoProjector::makeLightObjects()
{
    if (lightShader.get() == nullptr)
        if (qix::Class* lightClass = qix::findClass("VideoProjectorLightShader"))
            lightShader = castTo<LightShader>(lightClass->createObject());
    if (attenuation.get() == nullptr)
        if (qix::Class* functionClass = qix::findClass("ConstantFunction({input=PositiveMeters,output=Percentage})"))
        {
            attenuation = functionClass->createObject();
            if (attenuation.get() != nullptr)
                writeNumberMember(*attenuation, "value", 1.0);
        }
    return lightShader.get() != nullptr && attenuation.get() != nullptr;
}

LightShader* VideoProjector::getLightShader(Texture* image, DepthMap* depthMap, double maxIllumination)
{
    if (getPlacement() == nullptr || !makeLightObjects())
        return nullptr;
    LightShader& light = *lightShader;
    writePointerMember(light, "attenuation", attenuation.get());
    writeNumberMember(light, "influenceRadius", optics.getFarDistance());
    writePointerMember(light, "colorTexture", image);
    writePointerMember(light, "depthMap", depthMap);
    writeMatrixMember(light, "frustumMatrix", getProjectionMatrix());
    const glm::mat4 world = worldMatrix.getMatrix();
    writeMatrixMember(light, "lightWorldMatrix", world);
    const glm::mat4 inverse = glm::inverse(world);
    writeMatrixMember(light, "inverseLightWorldMatrix", isFiniteMatrix(inverse) ? inverse : opticsIdentity);
    if (qix::Object* shadow = light.getVariableByName("shadowParameters"))
    {
        writeNumberMember(*shadow, "intensity", 1.0);
        writeNumberMember(*shadow, "bias", optics.getNearDistance());
    }
    writeNumberMember(light, "gamma", luminance.gamma.getValue());
    const int32_t q = luminance.contrast.q.getValue();
    writeNumberMember(light, "contrast", q != 0 ? static_cast<double>(luminance.contrast.p.getValue()) / q : 0.0);

    // The illuminance of the full-white picture at one metre (the flux over
    // the picture's area there, 1 / (T² A)), relative to the maximum
    // illumination. A picture of no height lights nothing, and neither does
    // a maximum of 0 or below.
    const glm::vec2 canvas = getProcessorResolution();
    const double pictureRatio = canvas.y > 0.0f ? static_cast<double>(canvas.x) / canvas.y : 0.0;
    const double t = optics.throwRatio.getValue();
    double r = 0.0;
    if (maxIllumination > 0.0)
        r = t * t * pictureRatio * luminance.intensity.getValue() * luminance.intensityMultiplier.getValue()
            / maxIllumination;
    if (!std::isfinite(r))
        r = 0.0;
    if (auto* diffuse = castTo<graphics::Vector3d>(light.getVariableByName("diffuseColor")))
        diffuse->setValues(r, r, r);
    return &light;
}

void VideoProjector::render(GraphicsRenderer& renderer, StageRenderArguments& arguments)
{
    StageElement::render(renderer, arguments);
    renderer.pushModelMatrix(worldMatrix.getMatrix());
    renderer.addHelper(optics);
    renderer.popModelMatrix();
    if (Placement3d* own = getPlacement())
        renderer.addHelper(*own);
}

void VideoProjector::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    renderer.pushModelMatrix(matrixOfPlacement(getPlacement()));
    if (GraphicsStandardResources* resources = renderer.getStandardResources())
        if (Geometry* model = resources->getHelperGeometry(getClass()))
            renderer.drawGeometry(*resources->getUniformColorShader(glm::vec4(1.0f)), *model,
                                  graphics::GeometryType::lines);
    if (selected)
        optics.drawHelper(renderer);
    renderer.popModelMatrix();
}

bool VideoProjector::onPreload()
{
    if (processor.currentCamera.get() != this)
    {
        const qix::ScopedVolatileTransaction quiet(this);
        processor.currentCamera.set(this, true);
    }
    depthRenderer.initialize(getGraphicsContext(), this, getFriendlyName() + " Depth", false);
    return StageElement::onPreload();
}

void VideoProjector::onUnload()
{
    depthRenderer.release();
    StageElement::onUnload();
}

void VideoProjector::update(const FrameInformation& frame)
{
    if (processor.currentCamera.get() != this)
    {
        const qix::ScopedVolatileTransaction quiet(this);
        processor.currentCamera.set(this, true);
    }
    StageElement::update(frame);
}

void VideoProjector::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &worldMatrix)
        optics.requestFocus();
    StageElement::variableChanged(variable, origin);
}

bool VideoProjector::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "focalDistance")
        return importer.importVariable(name, optics.focalDistance);
    if (name == "videoTarget")
        return importer.importVariable(name, processor);
    if (name == "processor" && isDataServiceThread())
    {
        const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
        if (isStoredDataReference(stored.get()))
            return loadStoredProcessorReference(importer);
    }
    return StageElement::loadVariable(importer, name);
}

bool VideoProjector::loadStoredProcessorReference(qix::ObjectImporter& importer)
{
    const qix::StatePtr stored = importer.getCurrentState().findVariable("processor");
    const uint64_t uid = dataReferenceUid(stored.get());
    Setup* setup = findEnclosingSetup(getOwner());
    ProcessorCompo* found = setup != nullptr && uid != 0 ? findSetupCompo(*setup, uid) : nullptr;
    // A composition that is not there leaves the projector's own as it is.
    if (found == nullptr)
        return true;
    found->copyTo(processor);
    setup->compos.remove(found, true);
    return true;
}

Geometry* VideoProjector::getGeometry(glm::mat4& matrix)
{
    matrix = matrixOfPlacement(getPlacement());
    GraphicsStandardResources* resources = GraphicsStandardResources::getInstance();
    return resources != nullptr ? resources->getHelperGeometry(getClass()) : nullptr;
}
} // namespace kavel
