#include <KavelSDK/Node/Placement3d.h>

#include <KavelSDK/Type/VectorMath.h>

#include <graphics/Matrix.h>

#include <glm/geometric.hpp>

namespace kavel
{
Placement3d::Placement3d() = default;

glm::mat4 Placement3d::getMatrix() const
{
    ensureMatrixUpToDate();
    return cachedMatrix;
}

void Placement3d::ensureMatrixUpToDate() const
{
    if (!matrixOutOfDate)
        return;
    glm::mat4 scratch(1.0f);
    computeMatrix(scratch, getStateVariable());
    cachedMatrix = scratch;
    matrixOutOfDate = false;
}

glm::vec3 Placement3d::getPosition() const
{
    return glm::vec3(getMatrix() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

glm::mat3 Placement3d::getAxes() const
{
    const glm::mat4 m = getMatrix();
    return glm::mat3(glm::vec3(m * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)), glm::vec3(m * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)),
                     glm::vec3(m * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)));
}

glm::mat3 Placement3d::getNormalizedAxes() const
{
    glm::mat3 axes = getAxes();
    for (int i = 0; i < 3; ++i)
        axes[i] /= glm::length(axes[i]);
    return axes;
}

bool Placement3d::isAxisAligned() const
{
    return isAxisAlignedMatrix(getMatrix());
}

bool Placement3d::isMirroring() const
{
    return graphics::isMirroringTransform(getMatrix());
}

void Placement3d::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Members kept for display only (read-only) leave the matrix as it is.
    if (const qix::VariableSignature* declaration = getDeclarationOfVariable(variable);
        declaration != nullptr && !declaration->readOnly)
        invalidateMatrix();
    Element::variableChanged(variable, origin);
}

bool Placement3d::canAssignTo(const qix::Object& target) const
{
    if (castTo<Placement3d>(&target) != nullptr || castTo<graphics::Matrix4d>(&target) != nullptr)
        return true;
    return Element::canAssignTo(target);
}

void Placement3d::assignTo(qix::Object& target) const
{
    if (auto* other = castTo<Placement3d>(&target); other != nullptr && other->getClass() != getClass())
    {
        other->setFromMatrix(getMatrix());
        return;
    }
    if (auto* matrix = castTo<graphics::Matrix4d>(&target))
    {
        matrix->setMatrix(getMatrix());
        return;
    }
    Element::assignTo(target);
}
} // namespace kavel
