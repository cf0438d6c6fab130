#include <Plugins/Node/Generator/Mesh/AutoResolution.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/Type/VectorMath.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// The canvas in metres for a pitch in millimetres per pixel.
glm::vec2 getPhysicalCanvasSize(const qix::Object& object, const Size2d& pitch)
{
    const glm::vec2 resolution = findEnclosingCanvasResolution(object);
    return {static_cast<float>(pitch.getWidthValue()) * resolution.x * 0.001f,
            static_cast<float>(pitch.getHeightValue()) * resolution.y * 0.001f};
}

int autoResolutionCount(float pixels, float spacing)
{
    const float cells = std::trunc(pixels / spacing);
    if (!(cells > 1.0f))
        return 1;
    return static_cast<int>(std::min(cells, static_cast<float>(ParametricGeometry::maximumPrecision)));
}
} // namespace

glm::vec2 findEnclosingCanvasResolution(const qix::Object& object)
{
    qix::Object* owner = object.getOwner();
    if (owner == nullptr)
        return glm::vec2(0.0f);
    const auto* compo = qix::Object::castTo<Compo>(owner);
    if (compo == nullptr)
        compo = qix::Object::castTo<Compo>(owner->findParentOfClass(Compo::getStaticClass()));
    return compo != nullptr ? compo->getResolution() : glm::vec2(0.0f);
}

// --- auto-resolution plane -------------------------------------------------------------------------

class AutoResolutionPlaneNodeGenerator::AutoResolutionPlaneNodeGeneratorClass
    : public qix::DeclaredClass<AutoResolutionPlaneNodeGenerator>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("ParametricNodeGenerator(PlaneGeometry)"); }
};

qix::Class* AutoResolutionPlaneNodeGenerator::createAutoResolutionPlaneNodeGeneratorClass()
{
    return new AutoResolutionPlaneNodeGeneratorClass();
}

AutoResolutionPlaneNodeGenerator::AutoResolutionPlaneNodeGenerator()
    : pixelsSpacing(qix::Pixels::getStaticClass(), 10.0, 10.0),
      pitch(qix::PositiveMillimeters::getStaticClass(), 1.0, 1.0)
{
    pixelsSpacing.linked.setValue(true, false);
    pitch.linked.setValue(true, false);
}

glm::ivec2 AutoResolutionPlaneNodeGenerator::getGridCounts(const glm::vec2& resolution, const glm::vec2& spacing)
{
    return {autoResolutionCount(resolution.x, spacing.x), autoResolutionCount(resolution.y, spacing.y)};
}

glm::mat4 AutoResolutionPlaneNodeGenerator::getBaseMatrix() const
{
    const glm::vec2 size = getPhysicalCanvasSize(*this, pitch);
    return glm::scale(glm::mat4(1.0f), glm::vec3(size.x, 1.0f, size.y));
}

Geometry* AutoResolutionPlaneNodeGenerator::createGeometry(GraphicsRenderer& renderer)
{
    const glm::ivec2 target = renderer.getTargetResolution();
    if (target != lastTargetResolution)
        updateLocalMatrix();
    lastTargetResolution = target;
    return ParametricNodeGenerator::createGeometry(renderer);
}

void AutoResolutionPlaneNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if ((variable == &pixelsSpacing || variable == &pitch) && isRenderingServiceThread() && isActivationOn())
    {
        updateLocalMatrix();
        const glm::vec2 spacing = pixelsSpacing.getVector();
        if (variable == &pixelsSpacing && isNonZeroSize(spacing))
            if (auto* plane = castTo<PlaneGeometry>(getGeometryObject(true)))
            {
                const glm::ivec2 counts = getGridCounts(findEnclosingCanvasResolution(*this), spacing);
                plane->precision.setPrecision(counts.x, counts.y, false);
            }
    }
    ParametricNodeGenerator::variableChanged(variable, origin);
}

// --- auto-resolution frustum -----------------------------------------------------------------------

class AutoResolutionFrustum::AutoResolutionFrustumClass : public InheritedDefaultClass<AutoResolutionFrustum>
{
public:
    AutoResolutionFrustumClass() : InheritedDefaultClass("clippingDistances", "{begin=-100.0, end=100.0}") {}
};

qix::Class* AutoResolutionFrustum::createAutoResolutionFrustumClass()
{
    return new AutoResolutionFrustumClass();
}

AutoResolutionFrustum::AutoResolutionFrustum() : pitch(qix::PositiveMillimeters::getStaticClass(), 1.0, 1.0)
{
    pitch.linked.setValue(true, false);
    clippingDistances.setBounds(-100.0, 100.0);
}

glm::vec2 AutoResolutionFrustum::getSize() const
{
    return getPhysicalCanvasSize(*this, pitch);
}

float AutoResolutionFrustum::getAspectRatio() const
{
    const glm::vec2 size = getSize();
    return size.y != 0.0f ? size.x / size.y : 1.0f;
}

bool AutoResolutionFrustum::affectsProjection(const qix::Object* variable) const
{
    return variable == &pitch || variable == &perspectiveAmount || Frustum::affectsProjection(variable);
}

void AutoResolutionFrustum::update(const FrameInformation& frame)
{
    Frustum::update(frame);
    const glm::vec2 size = getSize();
    if (size == projectedSize)
        return;
    projectedSize = size;
    projectionMatrix.setMatrix(computeProjectionMatrix(getAspectRatio()));
}

glm::mat4 AutoResolutionFrustum::computeProjectionMatrix(float aspectRatio) const
{
    if (aspectRatio == 0.0f || !std::isfinite(aspectRatio))
        return glm::mat4(1.0f);
    const glm::vec2 size = getSize();
    float w = size.x;
    float h = size.y;
    // Grown to cover the target.
    if (w < aspectRatio * h)
        w = aspectRatio * h;
    else
        h = w / aspectRatio;
    constexpr float smallest = 1.1920929e-7f;
    if (w == 0.0f)
        w = smallest;
    if (h == 0.0f)
        h = smallest;
    const auto fov = static_cast<float>(3.141592653589793 * perspectiveAmount.getValue() * 170.0 / 180.0);
    glm::mat4 projection(0.0f);
    if (!(fov >= static_cast<float>(3.141592653589793 / 180.0)))
    {
        // Depth -100..100 whatever the clipping distances.
        projection[0][0] = 2.0f / w;
        projection[1][1] = 2.0f / h;
        projection[2][2] = -0.01f;
        projection[3] = glm::vec4(0.0f, 0.0f, -0.0f, 1.0f);
    }
    else
    {
        const float tau = std::tan(fov / 2.0f);
        // The distance at which the height fills the vertical angle.
        const float distance = h / (2.0f * tau);
        const float nearDistance = 0.01f * distance;
        const float farDistance = 100.0f * distance;
        projection[0][0] = 1.0f / ((w / h) * tau);
        projection[1][1] = 1.0f / tau;
        projection[2][2] = -(farDistance + nearDistance) / (farDistance - nearDistance);
        projection[2][3] = -1.0f;
        projection[3][2] = -2.0f * farDistance * nearDistance / (farDistance - nearDistance);
        projection = projection * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -distance));
    }
    return getImageBiasMatrix() * projection;
}
} // namespace kavel
