#pragma once

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Precision.h>

#include <qix/values/Real.h>

#include <cstdint>

namespace kavel
{
// A torus centred on the origin, its ring in the XY plane (its axis is Z):
// precision.x segments around the ring of radius `ringRadius`, precision.y
// around the tube of radius `thickness`. The tube's cross-section turns by
// `twist` over one trip around the ring, starting at `twistOffset`. The last
// column repeats the first, the last row the first row.
class TorusGeometry : public ParametricGeometry
{
public:
    TorusGeometry();

    Precision2d precision{80, 20};
    qix::PositiveMeters ringRadius{1.0};
    qix::PositiveMeters thickness{0.2};
    qix::Angle twist{0.0};
    qix::Angle twistOffset{0.0};
    Interval ringRadiusSlice;
    Interval thicknessSlice;
    Wireframe wireframe;

    void buildVertices() override;
    void buildPrimitives() override;
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The mesh's vertices in the last build, before the line ends the
    // primitives add past them.
    uint32_t getNumMeshVertices() const noexcept { return numMeshVertices; }

private:
    uint32_t numMeshVertices = 0;

    QIX_CLASS(TorusGeometry, ParametricGeometry,
              .members = {
                  {QIX_MEMBER(precision), .attributes = {{"default", "{x=80,y=20,uniform=False}"}}},
                  {QIX_MEMBER(ringRadius), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(thickness), .attributes = {{"default", "0.2"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(twist), .attributes = {{"default", "0.0"}, {"advanced", "True"}}},
                  {QIX_MEMBER(twistOffset), .attributes = {{"default", "0.0"}, {"advanced", "True"}}},
                  {QIX_MEMBER(ringRadiusSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(thicknessSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(wireframe), .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
