#pragma once

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Geometry/PointsRenderedGeometry.kglsl.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>

namespace kavel
{
// A geometry whose vertices a pass on the graphics card computes and
// captures. Shaders read the captured vertices through the two members. The
// pass itself is not here yet: the C++ classes stay abstract until it is.
class RenderedGeometry : public Geometry
{
public:
    qix::WeakPointer<qix::Buffer> geometryBuffer;
    qix::PositiveInteger geometryBufferNumVertices;

    QIX_CLASS(RenderedGeometry, Geometry, .abstract = true,
              .members = {{QIX_MEMBER(geometryBuffer), .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(geometryBufferNumVertices), .attributes = {{"internal", "True"}}}})
};

// Captured vertices drawn as points; embedded by the classes that generate them.
class PointsRenderedGeometry : public RenderedGeometry
{
    QIX_CLASS(PointsRenderedGeometry, RenderedGeometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_PointsRenderedGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/PointsRenderedGeometry.kglsl\""}})
};

// Captured vertices drawn as lines; embedded by the classes that generate them.
class LinesRenderedGeometry : public RenderedGeometry
{
    QIX_CLASS(LinesRenderedGeometry, RenderedGeometry, .abstract = true)
};
} // namespace kavel
