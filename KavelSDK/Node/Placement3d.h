#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Type/Position3d.h>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kavel
{
// The base of every 3D placement: an element that places something in space
// by a 4x4 transform. Concrete placements say how the matrix follows from
// their members and how a matrix is taken back; the base caches the matrix
// and recomputes it at the first read after a change, once.
class Placement3d : public Element
{
public:
    Placement3d();

    // The pivot of the concrete placements; the base does not read it.
    Anchor3d anchor;

    // Makes the placement produce the matrix as far as its parameters allow.
    virtual void setFromMatrix(const glm::mat4& matrix) = 0;
    virtual void setPosition(const glm::vec3& /*point*/) {}
    // The matrix of the placement's members and the given state object.
    virtual void computeMatrix(glm::mat4& result, qix::Object* state) const = 0;

    glm::mat4 getMatrix() const;
    void ensureMatrixUpToDate() const;
    void invalidateMatrix() noexcept { matrixOutOfDate = true; }
    bool isMatrixOutOfDate() const noexcept { return matrixOutOfDate; }
    // Evaluates the placement for a state of the caller's choosing, leaving the cache alone.
    void computeMatrixFromState(glm::mat4& result, qix::Object* state) const { computeMatrix(result, state); }
    // The variable named "state" of placements that keep their parameters apart.
    qix::Object* getStateVariable() const { return getVariableByName("state"); }
    bool hasStateVariable() const { return getStateVariable() != nullptr; }

    glm::vec3 getPosition() const;
    // Columns: the images of the x, y and z unit vectors.
    glm::mat3 getAxes() const;
    glm::mat3 getNormalizedAxes() const;
    bool isAxisAligned() const;
    // A negative determinant: renderers then flip the front-face winding.
    bool isMirroring() const;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

private:
    mutable glm::mat4 cachedMatrix{1.0f};
    mutable bool matrixOutOfDate = true;

    QIX_CLASS(Placement3d, Element, .abstract = true,
              .attributes = {{"friendlyName", "\"3D Placement\""}, {"nameForFriendlyNames", "\"3dPlacement\""}},
              .members = {{QIX_MEMBER(anchor), .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
