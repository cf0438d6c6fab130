#pragma once

#include <KavelSDK/Layer/BorderParameters.kglsl.h>
#include <KavelSDK/Layer/FeatherParameter.kglsl.h>
#include <KavelSDK/Layer/FeatherParameters.kglsl.h>
#include <KavelSDK/Type/CanvasValue.h>

#include <graphics/Vector.h>

#include <qix/values/EnumerationTypes.h>
#include <qix/values/Real.h>

namespace kavel
{
// Four frame sides measured on the canvas, for masks, borders and effects
// that inset or outline a layer.
class BorderParameters : public qix::Object
{
public:
    qix::FrameSidesLink link{qix::FrameSidesLink::all};
    ClampedVerticalCanvasValue top;
    ClampedVerticalCanvasValue bottom;
    ClampedHorizontalCanvasValue left;
    ClampedHorizontalCanvasValue right;

    // Whether the stored value of at least one side is not 0 (a NaN counts).
    bool isNonZero() const;

    bool isTransactionUnit() const override { return true; }
    int getNumNumericComponents() const override { return 4; }
    // 0 top, 1 bottom, 2 left, any other index right.
    qix::Object* getNumericComponent(int index) const override;
    // From and to a four-component vector: top, bottom, left, right.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    // Older documents stored the sides in pixels as "topPx", "bottomPx",
    // "leftPx" and "rightPx".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // An edited side is clamped into its range and carries the sides the
    // link ties to it along, all in one assignment.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(BorderParameters, Object,
              .attributes = {{"shaderSourceCode", shadersource::Layer_BorderParameters},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/BorderParameters.kglsl\""}},
              .members = {{QIX_MEMBER(link), .attributes = {{"default", "\"all\""}}},
                          {QIX_MEMBER(top)},
                          {QIX_MEMBER(bottom)},
                          {QIX_MEMBER(left)},
                          {QIX_MEMBER(right)}})
};

// The width of a soft edge and the curve of its softness. Older documents
// stored a border in its place: its sides are read as the width.
class FeatherParameter : public qix::Object
{
public:
    qix::Pixels width;
    qix::SignedPercentage centering{1.0};
    qix::PositiveReal exponent{2.0};
    qix::Percentage centralBrightness{0.5};

    // A stored side goes to `width`, the last one read winning; a stored
    // link is accepted and dropped.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(FeatherParameter, Object,
              .attributes = {{"shaderSourceCode", shadersource::Layer_FeatherParameter},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/FeatherParameter.kglsl\""}},
              .members = {{QIX_MEMBER(width)},
                          {QIX_MEMBER(centering), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(exponent), .attributes = {{"default", "2.0"}, {"minimum", "1.0"}}},
                          {QIX_MEMBER(centralBrightness), .attributes = {{"default", "0.5"}}}})
};

// A border whose edges fade by a softness curve.
class FeatherParameters : public BorderParameters
{
public:
    qix::PositiveReal exponent{2.0};
    qix::Percentage centralBrightness{0.5};

    int getNumNumericComponents() const override { return 6; }
    // 4 exponent, 5 centralBrightness, the others as the border's.
    qix::Object* getNumericComponent(int index) const override;
    // "power" is the older name of the exponent.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(FeatherParameters, BorderParameters,
              .attributes = {{"shaderSourceCode", shadersource::Layer_FeatherParameters},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/FeatherParameters.kglsl\""}},
              .members = {{QIX_MEMBER(exponent), .attributes = {{"default", "2.0"}, {"minimum", "1.0"}}},
                          {QIX_MEMBER(centralBrightness), .attributes = {{"default", "0.5"}}}})
};
} // namespace kavel
