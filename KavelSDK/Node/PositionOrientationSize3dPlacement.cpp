#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif
#include <glm/gtx/matrix_decompose.hpp>

namespace kavel
{
PositionOrientationSize3dPlacement::PositionOrientationSize3dPlacement()
{
    // The sides exist once the member knows its generated class.
    if (qix::Class* sizeClass = qix::findClass("Size3d(Real)"))
        size.setClass(sizeClass);
    for (qix::Object* side : {size.getX(), size.getY(), size.getZ()})
        setNumber(side, 1.0, false);
    size.storeProportions();
    size.linked.setValue(true, false);
}

void PositionOrientationSize3dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    glm::vec3 scale(1.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 translation(0.0f);
    glm::vec3 skew(0.0f);
    glm::vec4 perspective(0.0f, 0.0f, 0.0f, 1.0f);
    if (!glm::decompose(matrix, scale, rotation, translation, skew, perspective))
    {
        scale = glm::vec3(1.0f);
        rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        translation = glm::vec3(0.0f);
    }
    position.setVector(translation, true);
    orientation.setFromQuaternion(rotation);
    size.setSize(scale);
}

void PositionOrientationSize3dPlacement::computeMatrix(glm::mat4& result, qix::Object* /*state*/) const
{
    const glm::mat4 identity(1.0f);
    result = glm::translate(identity, position.getVector()) * orientation.getMatrix()
             * glm::scale(identity, glm::vec3(size.getValues())) * glm::translate(identity, -anchor.getVector());
}

bool PositionOrientationSize3dPlacement::canRepresent(const glm::mat4& matrix)
{
    // In double precision, so that the tolerance judges the matrix and not
    // the rounding of the check.
    const glm::dmat4 m(matrix);
    glm::dvec3 scale, translation, skew;
    glm::dquat rotation;
    glm::dvec4 perspective;
    if (!glm::decompose(m, scale, rotation, translation, skew, perspective))
        return false;
    // An affine matrix decomposes with the perspective (0, 0, 0, 1), exactly.
    constexpr double perspectiveTolerance = 1e-9;
    // Axes turned in single precision are orthogonal only to a few 1e-9: a
    // tighter bound on the skew would refuse most rotated matrices. A real
    // skew fails the column check below anyway.
    constexpr double skewTolerance = 1e-6;
    if (glm::length(skew) > skewTolerance
        || glm::length(perspective - glm::dvec4(0.0, 0.0, 0.0, 1.0)) > perspectiveTolerance)
        return false;
    const glm::dmat4 identity(1.0);
    const glm::dmat4 rebuilt =
        glm::translate(identity, translation) * glm::mat4_cast(rotation) * glm::scale(identity, scale);
    constexpr double columnTolerance = 1e-6;
    for (int c = 0; c < 4; ++c)
        if (glm::length(rebuilt[c] - m[c]) > columnTolerance)
            return false;
    return true;
}
} // namespace kavel
