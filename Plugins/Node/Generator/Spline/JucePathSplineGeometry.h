#pragma once

#include <Plugins/Node/Generator/Spline/SplineGeometry.h>

#include <KavelSDK/Type/Canvas2d.h>

#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <juce_graphics/juce_graphics.h>

#include <glm/vec2.hpp>

#include <cstddef>
#include <vector>

namespace kavel
{
// A 2D vector path laid in the XY plane: one polyline per sub-path, flattened
// within `maxDeviation` of its curves and cut into edges of at most
// `maxDistance` (0: not cut), its bounds placed so that `anchor` (fractions
// of the bounds) lands on the origin, its y axis turned upward. Subclasses
// fill the path; it is filled again only after they mark it dirty, so a change
// of the flattening members re-flattens the same path.
//
// "PathSpline" is the polylines (one primitive for all, or one each with
// `enableGroupId`), "Path Dots" their points without the repeated last point of
// a closed one.
class JucePathSplineGeometry : public ParametricGeometry
{
public:
    JucePathSplineGeometry();

    qix::PositiveMeters maxDeviation{0.6};
    qix::PositiveMeters maxDistance{1.0};
    Canvas2dPosition anchor{glm::vec2(0.5f)};
    qix::Boolean enableGroupId;

    struct Point
    {
        glm::vec2 position;
        glm::vec2 tangent;
    };

    struct Polyline
    {
        std::vector<Point> points;
        // The sum of its edges' lengths.
        float length = 0.0f;
        // Its last point then repeats its first.
        bool closed = false;
    };

    // The most points one build lays out, whatever the path and the members
    // ask for: a path too detailed for its tolerance is cut there.
    static constexpr size_t maximumPathPoints = static_cast<size_t>(maximumSplineSegments);

    // Fills the given empty path.
    virtual void buildPath(juce::Path& path) = 0;
    // Metres of the result per path unit.
    virtual float getScale() const { return 1.0f; }

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void buildVertices() override;
    void buildPrimitives() override;

    // The path is filled again at the next build.
    void setPathDirty();
    bool isPathDirty() const noexcept { return pathDirty; }
    const juce::Path& getPath() const noexcept { return path; }
    // The polylines of the last build.
    const std::vector<Polyline>& getPolylines() const noexcept { return polylines; }

    static const char* getUsEnglishDescription() { return ""; }

    QIX_CLASS(JucePathSplineGeometry, ParametricGeometry, .abstract = true,
              .members = {{QIX_MEMBER(maxDeviation), .attributes = {{"default", "0.6"}, {"minimum", "0.001"}}},
                          {QIX_MEMBER(maxDistance), .attributes = {{"default", "1.0"}, {"minimum", "0.01"}}},
                          {QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                          {QIX_MEMBER(enableGroupId), .attributes = {{"default", "False"}, {"advanced", "True"}}}})

private:
    juce::Path path;
    bool pathDirty = true;
    std::vector<Polyline> polylines;
    // The length walked along its polyline up to each point, all polylines
    // after another.
    std::vector<float> walked;

    void flattenPath();
    // The polylines' lengths and their points' tangents.
    void measurePolylines();
};
} // namespace kavel
