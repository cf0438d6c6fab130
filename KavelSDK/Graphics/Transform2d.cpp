#include <KavelSDK/Graphics/Transform2d.h>

#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/Class.h>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <cfloat>
#include <cmath>
#include <limits>

namespace kavel
{
// --- Transform2d -------------------------------------------------------------------------------

Transform2d::~Transform2d() = default;

bool Transform2d::inverseTransformPosition(const glm::vec2& p, glm::vec2& q)
{
    const qix::Ref<Transform2d> undo = getInverse();
    return undo && undo->transformPosition(p, q);
}

bool Transform2d::transformPosition(const glm::vec2&, glm::vec2&) const
{
    return false;
}

glm::mat4 Transform2d::getHomogeneousMatrix() const
{
    const glm::vec2 corners[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    std::vector<HomographyCorrespondence> pairs;
    pairs.reserve(4);
    for (const glm::vec2& corner : corners)
        pairs.push_back({corner, getTransformedPosition(corner)});
    glm::mat3 h(1.0f);
    float residual = 0.0f;
    fitHomography(pairs, h, residual);
    return xyHomographyToMat4(h);
}

qix::Class* Transform2d::getInverseClass() const
{
    return nullptr;
}

void Transform2d::updateInverse(Transform2d&)
{
}

void Transform2d::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Object::variableChanged(variable, origin);
    const qix::VariableSignature* declaration = getDeclarationOfVariable(variable);
    if (declaration == nullptr || !declaration->readOnly)
        markInverseOutdated();
}

glm::mat3 Transform2d::computeInverseHomography() const
{
    return mat4ToXYHomography(glm::inverse(getHomogeneousMatrix()));
}

void Transform2d::refreshInverseObject(qix::Ref<Transform2d>& held, bool& outdated)
{
    qix::Class* inverseClass = getInverseClass();
    bool approximatedNow = false;
    if (!held)
    {
        if (inverseClass != nullptr)
        {
            qix::Object* made = inverseClass->createObject();
            auto* transform = dynamic_cast<Transform2d*>(made);
            if (transform == nullptr && made != nullptr)
                qix::Ref<qix::Object> discard(made);
            held = qix::Ref<Transform2d>(transform);
        }
        else
        {
            held = qix::Ref<Transform2d>(new Homogeneous2dTransform(computeInverseHomography()));
            approximatedNow = true;
        }
    }
    if (outdated && held)
    {
        if (inverseClass != nullptr)
            updateInverse(*held);
        else if (!approximatedNow)
        {
            // Rebuilt in place, so that those holding the inverse keep a valid
            // one that matches the transform as it is now.
            if (auto* approximation = dynamic_cast<Homogeneous2dTransform*>(held.get()))
                approximation->matrix.setMatrix(computeInverseHomography());
        }
    }
    outdated = false;
}

qix::Ref<Transform2d> Transform2d::getInverse()
{
    refreshInverseObject(inverse, inverseOutdated);
    return inverse;
}

qix::Ref<Transform2d> Transform2d::getShaderTransform()
{
    refreshInverseObject(shaderTransform, shaderTransformOutdated);
    return shaderTransform;
}

glm::vec2 Transform2d::getTransformedPosition(const glm::vec2& p) const
{
    glm::vec2 q(0.0f);
    return transformPosition(p, q) ? q : glm::vec2(0.0f);
}

glm::vec2 Transform2d::getUnitSquareExtent() const
{
    glm::vec2 low(FLT_MAX), high(-FLT_MAX);
    const glm::vec2 corners[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (const glm::vec2& corner : corners)
    {
        const glm::vec2 image = getTransformedPosition(corner);
        low = glm::vec2(std::fmin(low.x, image.x), std::fmin(low.y, image.y));
        high = glm::vec2(std::fmax(high.x, image.x), std::fmax(high.y, image.y));
    }
    return high - low;
}

// --- Homogeneous2dTransform --------------------------------------------------------------------

Homogeneous2dTransform::Homogeneous2dTransform(const glm::mat3& h) : matrix(h)
{
    setClass(getStaticClass());
}

bool Homogeneous2dTransform::transformPosition(const glm::vec2& p, glm::vec2& q) const
{
    const glm::vec3 image = matrix.getMatrix() * glm::vec3(p, 1.0f);
    q = glm::vec2(image.x / image.z, image.y / image.z);
    return true;
}

glm::mat4 Homogeneous2dTransform::getHomogeneousMatrix() const
{
    return xyHomographyToMat4(matrix.getMatrix());
}

qix::Class* Homogeneous2dTransform::getInverseClass() const
{
    return getStaticClass();
}

void Homogeneous2dTransform::updateInverse(Transform2d& inverseObject)
{
    if (auto* other = dynamic_cast<Homogeneous2dTransform*>(&inverseObject))
        other->matrix.setMatrix(glm::inverse(matrix.getMatrix()));
}

juce::String Homogeneous2dTransform::toString() const
{
    return "Homogeneous2dTransform(" + matrix.toString() + ")";
}

// --- Bilerp2dTransform -------------------------------------------------------------------------

Bilerp2dTransform::Bilerp2dTransform() = default;

Bilerp2dTransform::Bilerp2dTransform(const glm::vec2& cornerA, const glm::vec2& cornerB, const glm::vec2& cornerC,
                                     const glm::vec2& cornerD)
{
    setCorners(cornerA, cornerB, cornerC, cornerD);
}

void Bilerp2dTransform::setCorners(const glm::vec2& cornerA, const glm::vec2& cornerB, const glm::vec2& cornerC,
                                   const glm::vec2& cornerD)
{
    const std::pair<graphics::Vector2d*, glm::vec2> corners[] = {
        {&a, cornerA}, {&b, cornerB}, {&c, cornerC}, {&d, cornerD}};
    for (const auto& [corner, value] : corners)
    {
        corner->x.setValue(value.x);
        corner->y.setValue(value.y);
    }
    updateParameters();
}

void Bilerp2dTransform::updateParameters()
{
    const glm::vec2 pa = a.getVector(), pb = b.getVector(), pc = c.getVector(), pd = d.getVector();
    const glm::vec2 ab = pb - pa, ad = pd - pa, twist = pa + pc - pb - pd;
    parameters.setMatrix(glm::mat4(glm::vec4(pa, 0.0f, 0.0f), glm::vec4(ab, 0.0f, 0.0f), glm::vec4(ad, 1.0f, 0.0f),
                                   glm::vec4(twist, 0.0f, 1.0f)));
}

void Bilerp2dTransform::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Transform2d::variableChanged(variable, origin);
    // The parameters are derived: a corner edited alone carries them along.
    if (variable == &a || variable == &b || variable == &c || variable == &d)
        updateParameters();
}

bool Bilerp2dTransform::load(qix::ObjectImporter& importer)
{
    const bool ok = Transform2d::load(importer);
    // Stored parameters that disagree with the stored corners are not kept:
    // the corners are what the transform is.
    updateParameters();
    return ok;
}

bool Bilerp2dTransform::transformPosition(const glm::vec2& p, glm::vec2& q) const
{
    const glm::vec4 image = parameters.getMatrix() * glm::vec4(1.0f, p.x, p.y, p.x * p.y);
    q = glm::vec2(image.x, image.y);
    return true;
}

namespace
{
double bilerpCross(const glm::dvec2& u, const glm::dvec2& w)
{
    return u.x * w.y - u.y * w.x;
}
} // namespace

bool Bilerp2dTransform::inverseTransformPosition(const glm::vec2& position, glm::vec2& q)
{
    constexpr double epsilon = 1e-8;
    const auto near = [](double x, double y) { return x == y || std::abs(x - y) <= epsilon; };
    const auto inRange = [](double x) { return x >= -epsilon && x <= 1.0 + epsilon; };

    const glm::dvec2 p(position), pa(a.getVector()), pb(b.getVector()), pc(c.getVector()), pd(d.getVector());
    const double coefA = bilerpCross(pa - p, pa - pd);
    const double coefB = (bilerpCross(pa - p, pb - pc) + bilerpCross(pb - p, pa - pd)) / 2.0;
    const double coefC = bilerpCross(pb - p, pb - pc);
    const double coefD = coefA - 2.0 * coefB + coefC;

    double candidates[2] = {0.0, 0.0};
    int numCandidates = 0;
    if (near(coefD, 0.0))
    {
        if (near(coefA - coefC, 0.0))
            return false;
        candidates[0] = coefA / (coefA - coefC);
        numCandidates = inRange(candidates[0]) ? 1 : 0;
    }
    else
    {
        const double f = std::sqrt(coefB * coefB - coefA * coefC);
        const double s1 = ((coefA - coefB) - f) / coefD;
        const double s2 = ((coefA - coefB) + f) / coefD;
        if (inRange(s1))
        {
            candidates[numCandidates++] = s1;
            if (inRange(s2))
                candidates[numCandidates++] = s2;
        }
        else if (inRange(s2))
            candidates[numCandidates++] = s2;
    }

    bool found = false;
    glm::dvec2 best(0.0);
    double bestDenominator = 0.0;
    for (int i = 0; i < numCandidates; ++i)
    {
        const double s = candidates[i];
        const glm::dvec2 e0 = (1.0 - s) * (pa - pd) + s * (pb - pc);
        if (near(e0.x, 0.0) && near(e0.y, 0.0))
            continue;
        const int k = std::abs(e0.x) >= std::abs(e0.y) ? 0 : 1;
        const glm::dvec2 numerator = (1.0 - s) * (pa - p) + s * (pb - p);
        const double t = numerator[k] / e0[k];
        if (!inRange(t))
            continue;
        if (!found || e0[k] > bestDenominator)
        {
            best = glm::dvec2(s, t);
            bestDenominator = e0[k];
            found = true;
        }
    }
    if (found)
        q = glm::vec2(best);
    return found;
}

// --- fitHomography -----------------------------------------------------------------------------

void fitHomography(const std::vector<HomographyCorrespondence>& pairs, glm::mat3& h, float& residual)
{
    for (const HomographyCorrespondence& pair : pairs)
        if (!std::isfinite(pair.source.x) || !std::isfinite(pair.source.y) || !std::isfinite(pair.target.x)
            || !std::isfinite(pair.target.y))
        {
            // The solver has nothing to say about such points.
            h = glm::mat3(std::numeric_limits<float>::quiet_NaN());
            residual = std::numeric_limits<float>::infinity();
            return;
        }
    Eigen::MatrixXd system;
    Eigen::VectorXd targets;
    buildHomographySystem(pairs, system, targets);
    const Eigen::VectorXd solution = solveLeastSquares(system, targets, residual);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const int index = row * 3 + column;
            h[column][row] = index < solution.size() ? static_cast<float>(solution(index)) : 1.0f;
        }
}
} // namespace kavel
