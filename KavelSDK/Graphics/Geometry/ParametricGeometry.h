#pragma once

#include <KavelSDK/Graphics/Geometry/BaseSphereGeometry.kglsl.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/PlaneGeometry.kglsl.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Precision.h>

namespace kavel
{
// A mesh generated from parameters, regenerated lazily after a change: every
// query that reads the data brings it up to date first.
class ParametricGeometry : public BufferArrayGeometry
{
public:
    // The largest precision on either axis. Documents can ask for any count;
    // this keeps a plane or sphere within about 1 million vertices and
    // 100 MB of buffers, and every index below the restart index.
    static constexpr int maximumPrecision = 1024;

    void ensureUpToDate();
    void invalidate() override;
    virtual void buildVertices() = 0;
    virtual void buildPrimitives() = 0;

    bool hasProperty(int32_t property) override;
    void update(graphics::GraphicsContext& context) override;
    bool isValid(graphics::GraphicsContext& context) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override;
    uint64_t getNumLines() override;
    uint64_t getNumTriangles() override;
    bool isComputed(int32_t property) override;

protected:
    // Keeps the precision's counts between the minimum and the maximum,
    // through a volatile transaction.
    void boundPrecision(Precision2d& precision, int minimum);
    // The counts to build with, bounded again: a loaded document may have
    // bypassed the member reaction.
    static glm::ivec2 getBoundedPrecision(const Precision2d& precision, int minimum);
    static qix::Class* findPercentageClass();

private:
    bool verticesToRebuild = true;
    bool primitivesToRebuild = true;

    QIX_CLASS(ParametricGeometry, BufferArrayGeometry, .abstract = true)
};

// A unit square in the XZ plane, centred on the origin, as a grid of
// precision.x columns and precision.y rows of cells.
class PlaneGeometry : public ParametricGeometry
{
public:
    PlaneGeometry();

    Precision2d precision{10, 10};
    Interval widthSlice;
    Interval heightSlice;
    Wireframe wireframe;

    void buildVertices() override;
    void buildPrimitives() override;
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(PlaneGeometry, ParametricGeometry,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_PlaneGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/PlaneGeometry.kglsl\""}},
              .members = {
                  {QIX_MEMBER(precision), .attributes = {{"default", "{x=10, y=10}"}}},
                  {QIX_MEMBER(widthSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(heightSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(wireframe), .attributes = {{"advanced", "True"}}}})
};

// The unit sphere's bounding volumes and ray test, for every sphere-like
// geometry.
class BaseSphereGeometry : public ParametricGeometry
{
public:
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    // Writes the crossing of the ray's line with the sphere nearest its start.
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;

    QIX_CLASS(BaseSphereGeometry, ParametricGeometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_BaseSphereGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/BaseSphereGeometry.kglsl\""}})
};

// A unit sphere of precision.y latitude rings, pole to pole, and
// precision.x longitude segments.
class SphereGeometry : public BaseSphereGeometry
{
public:
    SphereGeometry();

    Precision2d precision{80, 50};
    Interval longitudeSlice;
    Interval latitudeSlice;
    Wireframe wireframe;

    void buildVertices() override;
    void buildPrimitives() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(SphereGeometry, BaseSphereGeometry,
              .members = {
                  {QIX_MEMBER(precision), .attributes = {{"default", "{x=80,y=50,uniform=False}"}}},
                  {QIX_MEMBER(longitudeSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(latitudeSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(wireframe), .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
