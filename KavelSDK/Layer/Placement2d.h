#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Enumeration.h>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kavel
{
// A quarter-turn orientation of placed content.
class Placement2dOrientation : public qix::Enumeration
{
public:
    enum : int32_t
    {
        normal = 0,
        rotated90Cw = 1,
        rotated180 = 2,
        rotated90Ccw = 3
    };

    QIX_ENUMERATION(Placement2dOrientation, .attributes = {{"friendlyName", "\"2D Placement Orientation\""}},
                    .elements = {{"normal", normal, "Normal"},
                                 {"rotated90Cw", rotated90Cw, "+90 deg"},
                                 {"rotated180", rotated180, "+180 deg"},
                                 {"rotated90Ccw", rotated90Ccw, "-90 deg"}})
};

// Where content goes on a 2D canvas; the placements themselves are plug-ins.
// What it owns measures against what it measures against, but its anchor
// lies on the placed content. Its transform and matrix are built on demand
// and kept until a writable member or the extent of either canvas changes.
class Placement2d : public DefaultCanvasProvider<Element>
{
public:
    ~Placement2d() override;

    Canvas2dPosition anchor{glm::vec2(0.5f)};

    // Makes the placement produce the matrix as far as its kind allows.
    virtual void setFromMatrix(const glm::mat4& matrix) = 0;
    // Takes over where the other placement puts the content, with the 3 × 3
    // canvas matrix applied after it; with `snap` the result sits on whole
    // pixels. Nothing in the base.
    virtual void assignFromPlacement(Placement2d& /*other*/, const glm::mat3& /*canvasMatrix*/, bool /*snap*/) {}
    // Whether the point lies on the placed unit square, edges included.
    virtual bool contains(const glm::vec3& point);
    // Writes the placement's values into a transform of getTransformClass.
    virtual void updateTransform(Transform2d& transform) = 0;
    virtual qix::Class* getTransformClass() const = 0;

    // None when the transform class cannot be made.
    qix::Ref<Transform2d> getTransform2d();
    const glm::mat4& getMatrix();
    void ensureUpToDate();
    void rebuild();
    // The next request rebuilds, whatever the canvases say.
    void markDirty() noexcept { dirty = true; }
    bool isDirty() const noexcept { return dirty; }

    // A position (canvas fractions) moved onto the nearest whole pixels of
    // the canvas; unchanged while the canvas has no resolution.
    glm::vec2 snapToPixels(const glm::vec2& position) const;

    const Canvas* getCanvas(const qix::Object* child) const override;

    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(Placement2d, Element, .abstract = true,
              .attributes = {{"friendlyName", "\"2D Placement\""}, {"nameForFriendlyNames", "\"2dPlacement\""}},
              .members = {{QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5}"}, {"advanced", "True"}}}})

private:
    // What the cache was built for: the resolution and size of the canvas,
    // then of the placement canvas.
    struct CanvasKey
    {
        glm::vec2 resolution{0.0f}, size{0.0f}, placementResolution{0.0f}, placementSize{0.0f};
        bool operator==(const CanvasKey&) const = default;
    };

    qix::Ref<Transform2d> transform;
    glm::mat4 matrix{1.0f};
    CanvasKey canvasKey;
    bool dirty = true;
};

// Puts a parametric placement at the anchor and position, scaled by a size
// or by a factor, into the pointer, making the placement when it holds none
// or another kind. False, with the pointer and whatever it holds untouched,
// when the placement or scale class cannot be made.
bool setParametricPlacement(qix::OwnedPointer<Placement2d>& pointer, const glm::vec2& anchor, const glm::vec2& position,
                            const glm::vec2& scale, bool bySize);
} // namespace kavel
