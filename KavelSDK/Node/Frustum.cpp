#include <KavelSDK/Node/Frustum.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/Stage/VideoProjector.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>
#include <qix/core/ObjectImporter.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavel
{
namespace
{
const glm::mat4 identity(1.0f);

// An aspect ratio a projection can be built for: 0, infinities and NaN
// would fill the matrix with infinities and NaN.
bool isUsableRatio(double ratio)
{
    return ratio != 0.0 && std::isfinite(ratio);
}

// Every element finite, or the identity: whatever a document holds, no
// view-projection built on the answer carries an infinity or a NaN.
glm::mat4 finiteOrIdentity(const glm::mat4& m)
{
    return isFiniteMatrix(m) ? m : identity;
}

// The two translations about the image centre, made once per process.
const glm::mat4& toImageCentre()
{
    static const glm::mat4 m = glm::translate(identity, glm::vec3(0.5f, 0.5f, 0.0f));
    return m;
}

const glm::mat4& fromImageCentre()
{
    static const glm::mat4 m = glm::translate(identity, glm::vec3(-0.5f, -0.5f, 0.0f));
    return m;
}
} // namespace

// --- ClippingDistanceInterval ----------------------------------------------------------------------

// An interval of metres: its four sides are those of "Interval(Meters)".
class ClippingDistanceInterval::ClippingDistanceIntervalClass : public qix::DeclaredClass<ClippingDistanceInterval>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("Interval(Meters)"); }
};

qix::Class* ClippingDistanceInterval::createClippingDistanceIntervalClass()
{
    return new ClippingDistanceIntervalClass();
}

ClippingDistanceInterval::ClippingDistanceInterval() : Interval(qix::Meters::getStaticClass(), 0.5, 1.0, 0.0, 1.0)
{
    // The sides were made for "Interval(Meters)"; the interval is of this class.
    if (qix::Class* own = getStaticClass())
        setClass(own);
}

bool ClippingDistanceInterval::declareVariableDependencies(const qix::Object* variable,
                                                           qix::VariableDependenciesDeclarator& declarator) const
{
    const bool allowed = Interval::declareVariableDependencies(variable, declarator);
    if (variable == &automatic)
        return allowed;
    declarator.declare(const_cast<qix::Boolean*>(&automatic));
    return allowed && !automatic.getValue();
}

// --- Frustum ---------------------------------------------------------------------------------------

glm::mat4 Frustum::getImageBiasMatrix()
{
    glm::mat4 bias(0.0f);
    bias[0][0] = 0.5f;
    bias[1][1] = -0.5f;
    bias[2][2] = 1.0f;
    bias[3] = glm::vec4(0.5f, 0.5f, 0.0f, 1.0f);
    return bias;
}

bool Frustum::affectsProjection(const qix::Object* variable) const
{
    return variable == &clippingDistances;
}

glm::mat4 Frustum::getProjectionMatrix(float aspectRatio)
{
    if (aspectRatio != getAspectRatio())
        return computeProjectionMatrix(aspectRatio);
    updateProjectionMatrix();
    return projectionMatrix.getMatrix();
}

void Frustum::updateProjectionMatrix()
{
    if (!projectionDirty)
        return;
    projectionDirty = false;
    projectionMatrix.setMatrix(computeProjectionMatrix(getAspectRatio()));
}

void Frustum::update(const FrameInformation& frame)
{
    Mapping3d::update(frame);
    updateProjectionMatrix();
}

void Frustum::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (affectsProjection(variable))
        projectionDirty = true;
    Mapping3d::variableChanged(variable, origin);
}

bool Frustum::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older documents kept the two distances apart.
    if (name == "near" || name == "far")
    {
        qix::Real distance;
        if (!importer.importVariable(name, distance))
            return false;
        if (name == "near")
            clippingDistances.setBounds(distance.getValue(), getFarDistance());
        else
            clippingDistances.setBounds(getNearDistance(), distance.getValue());
        return true;
    }
    return Mapping3d::loadVariable(importer, name);
}

bool Frustum::checkValidity(qix::SuccessStatus& result)
{
    if (!Mapping3d::checkValidity(result))
        return false;
    const double nearDistance = getNearDistance();
    const double farDistance = getFarDistance();
    if (nearDistance > farDistance)
    {
        result.setError("Near plane is beyond far plane");
        return false;
    }
    if (!isPerspective())
        return true;
    if (nearDistance == 0.0)
    {
        result.setError("Near plane is null");
        return false;
    }
    if (farDistance / nearDistance > 1000000.0)
    {
        result.setWarning("Range between near and far planes is too high and may result in visual artefacts");
        return false;
    }
    return true;
}

void Frustum::drawHelper(GraphicsRenderer& renderer)
{
    const glm::mat4 inverse = glm::inverse(getProjectionMatrix(getAspectRatio()));
    const glm::vec3 imageCorners[4] = {{1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    glm::vec3 nearCorners[4];
    glm::vec3 farCorners[4];
    for (int i = 0; i < 4; ++i)
    {
        nearCorners[i] = transformPointProjective(inverse, imageCorners[i] + glm::vec3(0.0f, 0.0f, -1.0f));
        farCorners[i] = transformPointProjective(inverse, imageCorners[i] + glm::vec3(0.0f, 0.0f, 1.0f));
    }
    const glm::vec3 eye(0.0f);
    const bool perspective = isPerspective();

    if (renderer.beginUniformColorDraw(glm::vec4(1.0f)))
    {
        for (const glm::vec3* face : {nearCorners, farCorners})
            for (int i = 0; i < 4; ++i)
                renderer.drawLine(face[i], face[(i + 1) % 4]);
        for (int i = 0; i < 4; ++i)
            renderer.drawLine(nearCorners[i], farCorners[i]);
        renderer.drawPoint(eye, perspective ? 2.0f : 5.0f);
        renderer.endColorDraw();
    }
    if (renderer.beginUniformColorDraw(glm::vec4(0.7f)))
    {
        if (perspective)
            for (const glm::vec3& corner : nearCorners)
                renderer.drawLine(eye, corner);
        // Across each face, between the middles of its opposite sides.
        for (const glm::vec3* face : {nearCorners, farCorners})
        {
            renderer.drawLine((face[0] + face[1]) * 0.5f, (face[2] + face[3]) * 0.5f);
            renderer.drawLine((face[1] + face[2]) * 0.5f, (face[3] + face[0]) * 0.5f);
        }
        renderer.endColorDraw();
    }
    // A projector's axis ends where its optics focus.
    glm::vec3 axisEnd = (farCorners[0] + farCorners[1] + farCorners[2] + farCorners[3]) * 0.25f;
    for (const qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
        if (const auto* projector = castTo<VideoProjector>(o))
        {
            axisEnd = glm::vec3(0.0f, 0.0f, -static_cast<float>(projector->optics.focalDistance.getValue()));
            break;
        }
    if (renderer.beginUniformColorDraw(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)))
    {
        renderer.drawLine(eye, axisEnd);
        renderer.endColorDraw();
    }
}

void Frustum::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    if (selected)
        drawHelper(renderer);
}

// --- PerspectiveFrustum ------------------------------------------------------------------------------

class PerspectiveFrustum::PerspectiveFrustumClass : public InheritedDefaultClass<PerspectiveFrustum>
{
public:
    PerspectiveFrustumClass() : InheritedDefaultClass("clippingDistances", "{begin=0.1, end=100.0}") {}
};

qix::Class* PerspectiveFrustum::createPerspectiveFrustumClass()
{
    return new PerspectiveFrustumClass();
}

PerspectiveFrustum::PerspectiveFrustum()
{
    clippingDistances.setBounds(0.1, 100.0);
}

bool PerspectiveFrustum::affectsProjection(const qix::Object* variable) const
{
    return variable == &shift || variable == &rotation || Frustum::affectsProjection(variable);
}

glm::mat4 PerspectiveFrustum::computeProjectionMatrix(float aspectRatio) const
{
    const float ownRatio = getAspectRatio();
    if (!isUsableRatio(ownRatio) || !isUsableRatio(aspectRatio))
        return identity;
    // A base without a projection (degenerate clipping distances or angles)
    // leaves nothing to shift or turn.
    const glm::mat4 base = computeBaseProjectionMatrix(aspectRatio);
    if (base == identity)
        return identity;
    const glm::vec2 offset = shift.getPoint();
    const float angle = static_cast<float>(rotation.getValue());
    const glm::mat4 turn = glm::mat4_cast(glm::quat(std::cos(angle / 2.0f), 0.0f, 0.0f, std::sin(angle / 2.0f)));
    const glm::mat4 squeeze = glm::scale(identity, glm::vec3(1.0f / ownRatio, 1.0f, 1.0f));
    const glm::mat4 stretch = glm::scale(identity, glm::vec3(ownRatio, 1.0f, 1.0f));
    const glm::mat4 unshift = glm::translate(identity, glm::vec3(-offset.x, -offset.y, 0.0f));
    return finiteOrIdentity(toImageCentre() * squeeze * turn * stretch * fromImageCentre() * unshift * base);
}

// --- FieldOfViewPerspectiveFrustum -------------------------------------------------------------------

float FieldOfViewPerspectiveFrustum::getAspectRatio() const
{
    return static_cast<float>(std::tan(horizontal.getValue() / 2.0) / std::tan(vertical.getValue() / 2.0));
}

glm::mat4 FieldOfViewPerspectiveFrustum::computeBaseProjectionMatrix(float aspectRatio) const
{
    const double nearDistance = getNearDistance();
    const double farDistance = getFarDistance();
    if (nearDistance >= farDistance)
        return identity;
    // A vertical angle of 0 (or of pi, loaded without the editing clamps)
    // has no usable tangent.
    const double t = std::tan(vertical.getValue() / 2.0);
    if (!isUsableRatio(aspectRatio) || !isUsableRatio(t))
        return identity;
    glm::mat4 p(0.0f);
    p[0][0] = static_cast<float>(1.0 / (t * aspectRatio));
    p[1][1] = static_cast<float>(1.0 / t);
    p[2][2] = static_cast<float>(-(farDistance + nearDistance) / (farDistance - nearDistance));
    p[2][3] = -1.0f;
    p[3][2] = static_cast<float>(-2.0 * farDistance * nearDistance / (farDistance - nearDistance));
    return finiteOrIdentity(getImageBiasMatrix() * p);
}

bool FieldOfViewPerspectiveFrustum::affectsProjection(const qix::Object* variable) const
{
    return variable == &horizontal || variable == &vertical || variable == &linked || variable == &ratio
           || PerspectiveFrustum::affectsProjection(variable);
}

double FieldOfViewPerspectiveFrustum::getNearPlaneWidth() const
{
    return 2.0 * getNearDistance() * std::tan(horizontal.getValue() / 2.0);
}

double FieldOfViewPerspectiveFrustum::getNearPlaneHeight() const
{
    return 2.0 * getNearDistance() * std::tan(vertical.getValue() / 2.0);
}

void FieldOfViewPerspectiveFrustum::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Loading and copying bring the angles and the ratio as they were kept.
    if (!hasFlag(BeingAssigned))
        adjustLinkedAngles(variable);
    PerspectiveFrustum::variableChanged(variable, origin);
}

void FieldOfViewPerspectiveFrustum::adjustLinkedAngles(const qix::Object* variable)
{
    if (variable != &horizontal && variable != &vertical && variable != &ratio)
        return;
    // The writes below come back here: marked as being assigned, they are
    // taken as they are.
    const qix::ScopedAssignment assignment(*this);
    constexpr double degree = std::numbers::pi / 180.0;
    const auto tanHalf = [](const qix::PositiveAngle& angle) { return std::tan(angle.getValue() / 2.0); };
    // An angle or a ratio that cannot be computed (a NaN, or a ratio of no
    // positive width, from angles loaded out of range) leaves it as it is.
    const auto writeAngle = [](qix::PositiveAngle& angle, double value) {
        if (!std::isnan(value))
            angle.setValue(std::clamp(value, 0.0, std::numbers::pi));
    };
    const auto writeRatio = [this, &tanHalf] {
        const double value = tanHalf(horizontal) / tanHalf(vertical);
        if (std::isfinite(value) && value > 0.0)
            ratio.setFromReal(value);
    };
    const auto ratioValue = [this] { return static_cast<double>(ratio.p.getValue()) / ratio.q.getValue(); };

    if (variable == &horizontal)
    {
        horizontal.setValue(std::clamp(horizontal.getValue(), 10.0 * degree, 170.0 * degree));
        if (linked.getValue())
            writeAngle(vertical, 2.0 * std::atan(tanHalf(horizontal) / ratioValue()));
        else
            writeRatio();
    }
    else if (variable == &vertical)
    {
        vertical.setValue(std::clamp(vertical.getValue(), 10.0 * degree, 170.0 * degree));
        if (linked.getValue())
            writeAngle(horizontal, 2.0 * std::atan(tanHalf(vertical) * ratioValue()));
        else
            writeRatio();
    }
    else
    {
        if (ratio.p.getValue() == 0)
            ratio.p.setValue(1);
        if (ratio.q.getValue() == 0)
            ratio.q.setValue(1);
        const double r = ratioValue();
        const double a = std::sqrt(4.0 * tanHalf(horizontal) * tanHalf(vertical) / r);
        writeAngle(horizontal, 2.0 * std::atan(a * r / 2.0));
        writeAngle(vertical, 2.0 * std::atan(a / 2.0));
    }
}

// --- OrthographicFrustum -----------------------------------------------------------------------------

class OrthographicFrustum::OrthographicFrustumClass : public InheritedDefaultClass<OrthographicFrustum>
{
public:
    OrthographicFrustumClass() : InheritedDefaultClass("clippingDistances", "{begin=-100.0, end=100.0}") {}
};

qix::Class* OrthographicFrustum::createOrthographicFrustumClass()
{
    return new OrthographicFrustumClass();
}

OrthographicFrustum::OrthographicFrustum() : size(qix::PositiveMeters::getStaticClass(), 10.0, 10.0)
{
    clippingDistances.setBounds(-100.0, 100.0);
}

glm::vec2 OrthographicFrustum::getSize() const
{
    return {static_cast<float>(size.getWidthValue()), static_cast<float>(size.getHeightValue())};
}

float OrthographicFrustum::getAspectRatio() const
{
    return static_cast<float>(size.getWidthValue() / size.getHeightValue());
}

bool OrthographicFrustum::affectsProjection(const qix::Object* variable) const
{
    return variable == &size || Frustum::affectsProjection(variable);
}

glm::mat4 OrthographicFrustum::computeProjectionMatrix(float aspectRatio) const
{
    const double nearDistance = getNearDistance();
    const double farDistance = getFarDistance();
    if (nearDistance == farDistance || !isUsableRatio(aspectRatio))
        return identity;
    double w = size.getWidthValue();
    double h = size.getHeightValue();
    if (w < h * aspectRatio)
        w = h * aspectRatio;
    else
        h = w / aspectRatio;
    // A size of 0 by 0 stays empty whatever the widening.
    if (!isUsableRatio(w) || !isUsableRatio(h))
        return identity;
    glm::mat4 o(0.0f);
    o[0][0] = static_cast<float>(2.0 / w);
    o[1][1] = static_cast<float>(2.0 / h);
    o[2][2] = static_cast<float>(-2.0 / (farDistance - nearDistance));
    o[3][2] = static_cast<float>(-(farDistance + nearDistance) / (farDistance - nearDistance));
    o[3][3] = 1.0f;
    return finiteOrIdentity(getImageBiasMatrix() * o);
}
} // namespace kavel
