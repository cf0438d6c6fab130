#pragma once

#include <Plugins/Node/Modifier/Operator/DownloadablePointAttributes.kglsl.h>
#include <Plugins/Node/Modifier/Operator/DownloadablePointsGeometryShader.kglsl.h>

#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectWeakPointer.h>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
// One downloaded point as the card writes it and the CPU reads it: 9 packed
// floats, the layout of the dialect struct DownloadablePointAttributes.
struct DownloadablePoint
{
    glm::vec3 position;
    glm::vec4 color;
    float seed;
    float mask;
};
static_assert(sizeof(DownloadablePoint) == 36, "a downloaded point is 9 packed floats");
static_assert(offsetof(DownloadablePoint, color) == 12 && offsetof(DownloadablePoint, seed) == 28
                  && offsetof(DownloadablePoint, mask) == 32,
              "a downloaded point has no gaps");

// The host of the dialect's downloaded point record, for shaders to include.
class DownloadablePointAttributes : public qix::Object
{
    QIX_CLASS(DownloadablePointAttributes, Object,
              .attributes = {
                  {"shaderSourceCode", shadersource::NodeModifier_Operator_DownloadablePointAttributes},
                  {"shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/Operator/DownloadablePointAttributes.kglsl\""}})
};

// The geometry stage writing one record per input point: its position,
// colour and seed, and the value of `mask` there.
class DownloadablePointsGeometryShader : public graphics::GeometryShader
{
public:
    qix::WeakPointer<VertexMask> mask;

    QIX_CLASS(DownloadablePointsGeometryShader, GeometryShader,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Operator_DownloadablePointsGeometryShader},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Operator/DownloadablePointsGeometryShader.kglsl\""},
                             {"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""}},
              .members = {{QIX_MEMBER(mask)}})
};

// The points of an input brought to the CPU: capture runs them through the
// record stage on the card, download copies what it wrote into a list of
// the caller's, resized to the count and so reused from one computation to
// the next. Both leave their failure's text in the message. Rendering thread
// only.
class DownloadablePointsRenderedGeometry : public PointsRenderedGeometry
{
public:
    DownloadablePointsRenderedGeometry();

    DownloadablePointsGeometryShader shader;

    // One record per point of the input, the mask's value in each; without
    // a mask every point is fully in. On failure no point is counted.
    bool capture(GraphicsRenderer& renderer, Geometry& input, VertexMask* mask, juce::String& message);
    // The records the last capture wrote, counted as this geometry's points;
    // a capture that wrote none, or failed, leaves the list as it was.
    bool download(graphics::GraphicsContext& context, std::vector<DownloadablePoint>& points, juce::String& message);

    void declareOutputBuffers(qix::BufferArray& arrays) override;

    QIX_CLASS(DownloadablePointsRenderedGeometry, PointsRenderedGeometry)

private:
    FullVertexMask fullMask;
};
} // namespace kavel
