#pragma once

#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <glm/vec2.hpp>

namespace kavel
{
// How large placed content is on its canvas: the factor by which the
// content's unit square is stretched along each canvas axis, in canvas
// fractions. Either given as a size on the canvas or as a factor of the
// content's own size; one kind assigned to the other keeps the picture.
class Placement2dScale : public qix::Object
{
public:
    virtual glm::vec2 getScale() const = 0;
    // Sets the members so that getScale answers the scale.
    virtual void setScale(const glm::vec2& scale) = 0;

    // Into another scale (the same effective scale) or a Vector2d.
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(Placement2dScale, Object, .abstract = true,
              .attributes = {{"friendlyName", "\"2D Size or Scale factor\""}})
};

// A size on the canvas: (1, 1) fills it.
class SizePlacement2dScale : public Placement2dScale
{
public:
    SizePlacement2dScale();

    Canvas2dSize size;

    glm::vec2 getScale() const override;
    void setScale(const glm::vec2& scale) override;

    QIX_CLASS(SizePlacement2dScale, Placement2dScale, .attributes = {{"friendlyName", "\"Size\""}},
              .members = {{QIX_MEMBER(size), .attributes = {{"default", "{width = 0.0, height = 0.0, linked = True}"},
                                                            {"oftenAnimated", "True"}}}})
};

// A factor of the content's own size: 1 shows the content as large,
// relative to the canvas, as its own canvas is.
class ScaleFactorPlacement2dScale : public Placement2dScale
{
public:
    ScaleFactorPlacement2dScale();

    Size2d scaleFactor;

    // The canvas's extent over the content canvas's, per axis: by size when
    // both have one, else by resolution, (1, 1) when neither canvas is
    // known and (0, 0) when only one is.
    glm::vec2 getCanvasRatio() const;

    // (0, 0) while a component of the canvas ratio is 0.
    glm::vec2 getScale() const override;
    // A component whose canvas ratio is 0 keeps its factor: no factor gives
    // a scale there.
    void setScale(const glm::vec2& scale) override;

    QIX_CLASS(ScaleFactorPlacement2dScale, Placement2dScale, .attributes = {{"friendlyName", "\"Scale factor\""}},
              .members = {{QIX_MEMBER(scaleFactor), .type = "Size2d(UnboundedPercentage)",
                           .attributes = {{"default", "{width = 1.0, height = 1.0, linked = True}"},
                                          {"oftenAnimated", "True"}}}})
};

// The pointer through which a placement owns its scale. Besides an owned
// pointer's work it reads the older forms of the scale (a mode with a ratio,
// a size of version 1, a stretch flag), reaches the pointee's "size" and
// "scaleFactor" as its own, tells the placement of every change, and takes
// and gives the effective scale as a Vector2d.
class Placement2dScaleOwnedPointer : public qix::OwnedPointer<Placement2dScale>
{
public:
    bool load(qix::ObjectImporter& importer) override;
    qix::Object* getVariableByName(const juce::String& name) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(Placement2dScaleOwnedPointer, qix::OwnedPointer<Placement2dScale>)

private:
    bool loadModeForm(qix::ObjectImporter& importer);
    bool loadScaleForm(qix::ObjectImporter& importer);
    // Whether the placement holding this pointer is itself held by a member
    // of one of the names that kept older relative scales in percents.
    bool isHeldAsExtractorOrFrame() const;
};
} // namespace kavel
