#pragma once

#include <Plugins/Node/Generator/Spline/SplineGeometry.h>

#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Integer.h>

namespace kavel
{
// The curve a function of a fraction traces in space (a keyframe path by
// default, from the origin to (0, 0, 1)), sampled evenly from input 0 to
// input 1: `precision` + 1 samples, or, `closed`, a loop of `precision`
// samples (2 at least). Its tangents are unit vectors along the curve,
// taken from the samples on either side (one beyond each end: the function
// is evaluated once outside 0..1 there), with their direction frames.
// "Function" is its polyline, "Function Dots" its vertices; without a
// function both are empty. Editing the function rebuilds the curve.
class FunctionSplineGeometry : public ParametricGeometry
{
public:
    FunctionSplineGeometry();

    qix::OwnedPointer<Function> function;
    qix::Boolean closed;
    qix::StrictlyPositiveInteger precision{100};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void buildVertices() override;
    void buildPrimitives() override;

    // The samples of the curve built: none without a function.
    int64_t getNumSamples() const;

    static const char* getUsEnglishDescription() { return ""; }

    static constexpr const char* defaultFunction =
        "=> 'KeyframeFunction({input=Percentage,output=Position3d}) {\n"
        "  keyframes = {=> {position = 0.0, key = {x=0.0, y=0.0, z=0.0}, interpolator = \"default\"},\n"
        "               => {position = 1.0, key = {x=0.0, y=0.0, z=1.0}, interpolator = \"default\"}}}";

    QIX_CLASS(FunctionSplineGeometry, ParametricGeometry,
              .members = {{QIX_MEMBER(function), .type = "OwnedPointer(Function({input=Percentage,output=Position3d}))",
                           .attributes = {{"default", defaultFunction}}},
                          {QIX_MEMBER(closed)},
                          {QIX_MEMBER(precision), .attributes = {{"default", "100"}}}})
};
} // namespace kavel
