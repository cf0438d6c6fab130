#pragma once

#include <Plugins/Node/Modifier/Utility/ComputedGeometry.kglsl.h>
#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>

#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>

namespace kavel
{
// Draws, in place of the geometry it decorates, recordings of that
// geometry's triangles, lines and points made on the graphics card: the
// rest of a chain and the renderers then work on plain recorded primitives.
// Each recording is made on first need and kept, and reused, until the
// geometry goes. Shaders sample the recorded points through the two
// members. Volumes, hits and validity are the decorated geometry's.
// Rendering thread only, inside a frame.
class ComputedGeometry : public DecoratorGeometry
{
public:
    ComputedGeometry();
    ~ComputedGeometry() override;

    qix::WeakPointer<qix::Buffer> geometryBuffer;
    qix::PositiveInteger geometryBufferNumVertices;

    // One recording of the decorated geometry's primitives of that kind; on
    // false the message says why and the recording holds none.
    bool computeTriangles(GraphicsRenderer& renderer, juce::String& message);
    bool computeLines(GraphicsRenderer& renderer, juce::String& message);
    bool computePoints(GraphicsRenderer& renderer, juce::String& message);

    // Lets the recording of that kind go, with what it holds on the card
    // when a context is given: for an input that no longer has that kind.
    void dropRecording(int32_t geometryType, graphics::GraphicsContext* context);

    IdentityTrianglesRenderedGeometry* getTrianglesGeometry() const noexcept { return trianglesGeometry.get(); }
    IdentityLinesRenderedGeometry* getLinesGeometry() const noexcept { return linesGeometry.get(); }
    IdentityPointsRenderedGeometry* getPointsGeometry() const noexcept { return pointsGeometry.get(); }

    bool hasProperty(int32_t property) override;
    // Publishes the recorded points to shaders; the decorated geometry is
    // not updated.
    void update(graphics::GraphicsContext& context) override;
    void releaseGraphicsResources(graphics::GraphicsContext& context) override;
    bool prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool instanced,
                       juce::String& message) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override;
    uint64_t getNumLines() override;
    uint64_t getNumTriangles() override;
    bool isComputed(int32_t kind) override;

    QIX_CLASS(ComputedGeometry, DecoratorGeometry,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Utility_ComputedGeometry},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/Utility/ComputedGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(geometryBuffer), .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(geometryBufferNumVertices), .attributes = {{"internal", "True"}}}})

private:
    qix::OwnedPointer<IdentityTrianglesRenderedGeometry> trianglesGeometry;
    qix::OwnedPointer<IdentityLinesRenderedGeometry> linesGeometry;
    qix::OwnedPointer<IdentityPointsRenderedGeometry> pointsGeometry;

    // The recording of that kind, none when there is none yet or for
    // another kind.
    RenderedGeometry* findRecording(int32_t geometryType) const;
};

// A computed geometry that records only for instanced draws: drawn once it
// is a plain decorator; drawn several times, it records each kind once and
// instances the recording, since a geometry that instances itself cannot be
// instanced again. The owner resets the three flags whenever the decorated
// geometry may have changed; a failed recording leaves its flag down, so the
// next instanced preparation tries again.
class ComputeIfInstancedGeometry : public ComputedGeometry
{
public:
    bool trianglesComputed = false;
    bool linesComputed = false;
    bool pointsComputed = false;

    // Every recording is out of date.
    void resetComputed() noexcept { trianglesComputed = linesComputed = pointsComputed = false; }

    // Counts, properties and updates are the decorated geometry's.
    bool hasProperty(int32_t property) override;
    void update(graphics::GraphicsContext& context) override;
    bool prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool instanced,
                       juce::String& message) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override;
    uint64_t getNumLines() override;
    uint64_t getNumTriangles() override;
    bool isComputed(int32_t kind) override;

    QIX_CLASS(ComputeIfInstancedGeometry, ComputedGeometry)
};
} // namespace kavel
