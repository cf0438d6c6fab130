#pragma once

#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.kglsl.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Geometry/GroupGeometry.kglsl.h>
#include <KavelSDK/Graphics/Geometry/HomogeneousTransformGeometry.kglsl.h>
#include <KavelSDK/Graphics/Geometry/VertexModifiedGeometry.kglsl.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>

#include <atomic>
#include <vector>

namespace kavel
{
// Stands for another geometry and forwards every question to it. Without a
// geometry that resolves it answers as an empty geometry: no property,
// nothing counted or drawn, the zero volumes. Documents and plug-ins load the
// pointer by uid, so a decorator may reach itself again through its chain: a
// decorator asked again on the same thread while it answers answers as one
// without geometry, and reports the cycle once.
class DecoratorGeometry : public Geometry
{
public:
    DecoratorGeometry() = default;
    explicit DecoratorGeometry(Geometry* decorated);
    ~DecoratorGeometry() override;

    qix::WeakPointer<Geometry> geometry;
    // Whether the decorator keeps the decorated geometry alive.
    qix::Boolean ownGeometry;

    // The geometry kept alive while ownGeometry is on; none otherwise.
    Geometry* getOwnedGeometry() const noexcept { return owned.get(); }

    bool hasProperty(int32_t property) override;
    void update(graphics::GraphicsContext& context) override;
    bool isValid(graphics::GraphicsContext& context) override;
    void releaseGraphicsResources(graphics::GraphicsContext& context) override;
    bool prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool flag, juce::String& message) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override;
    uint64_t getNumLines() override;
    uint64_t getNumTriangles() override;
    bool isComputed(int32_t property) override;
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    glm::mat4 getPathMatrix(double t) override;
    double getPathLength() override;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;

protected:
    // The answer of the decorated geometry, or `without` when it does not
    // resolve or this decorator is already answering on this thread.
    template <class Answer, class Ask>
    Answer ask(Ask&& question, Answer without);
    // What the decorators that keep the vertices' positions answer.
    qix::UInt32Buffer* forwardVertexToPositionIndices(uint64_t& numPositions);

private:
    qix::Ref<Geometry> owned;
    std::atomic<bool> cycleReported{false};

    void keepDecoratedGeometry();

    QIX_CLASS(DecoratorGeometry, Geometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_DecoratorGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/DecoratorGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(geometry)}, {QIX_MEMBER(ownGeometry)}})
};

// A decorated geometry whose vertices a modifier moves in the vertex stage of
// its draws; volumes and hits stay those of the decorated geometry.
class VertexModifiedGeometry : public DecoratorGeometry
{
public:
    VertexModifiedGeometry() = default;
    VertexModifiedGeometry(Geometry* decorated, VertexModifier* vertexModifier);

    qix::WeakPointer<VertexModifier> modifier;

    // Also true for the property the modifier (or the modifier an
    // apply-mask modifier applies) names in its class attribute
    // "geometryProperty".
    bool hasProperty(int32_t property) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    qix::UInt32Buffer* getVertexToPositionIndices(uint64_t& numPositions) override;

    QIX_CLASS(VertexModifiedGeometry, DecoratorGeometry,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_VertexModifiedGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/VertexModifiedGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(modifier)}})
};

// A decorated geometry placed by a 4 x 4 matrix (identity when new): drawn
// through an embedded homogeneous vertex modifier, its volumes, hits, path
// and bounding-box drawing moved by the matrix.
class HomogeneousTransformGeometry : public DecoratorGeometry
{
public:
    graphics::Matrix4d localMatrix;

    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    void drawBoundingBox(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly) override;
    glm::mat4 getPathMatrix(double t) override;
    qix::UInt32Buffer* getVertexToPositionIndices(uint64_t& numPositions) override;

    QIX_CLASS(HomogeneousTransformGeometry, DecoratorGeometry,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_HomogeneousTransformGeometry},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Geometry/HomogeneousTransformGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(localMatrix)}})

private:
    HomogeneousVertexModifier vertexModifier;
};

// Several geometries at once: drawn one after the other, each inside its
// group bracket, counted together and hit by the first part that is hit. A
// group asked again on the same thread while it answers (a part that leads
// back to it) answers as a geometry without data, and reports the cycle once.
class GroupGeometry : public Geometry
{
public:
    virtual void setGeometries(const std::vector<Geometry*>& geometries) = 0;
    virtual int getNumGeometries() = 0;
    virtual Geometry* getGeometry(int index) = 0;

    bool hasProperty(int32_t property) override;
    void update(graphics::GraphicsContext& context) override;
    bool isValid(graphics::GraphicsContext& context) override;
    void releaseGraphicsResources(graphics::GraphicsContext& context) override;
    bool prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool flag, juce::String& message) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override;
    uint64_t getNumLines() override;
    uint64_t getNumTriangles() override;
    bool isComputed(int32_t property) override;
    // The empty box grown by every part's box.
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    // The path of the part whose stretch of the summed length holds t, at
    // t's place in that part; parts of no length are skipped.
    glm::mat4 getPathMatrix(double t) override;
    double getPathLength() override;

    QIX_CLASS(GroupGeometry, Geometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_GroupGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/GroupGeometry.kglsl\""}})

private:
    std::atomic<bool> cycleReported{false};

    // Every part in index order, or `without` when this group is already
    // answering on this thread.
    template <class Answer, class Visit>
    Answer visitParts(Answer without, Visit&& visit);
};

// A group of geometries it refers to without owning them.
class SelectionGroupGeometry : public GroupGeometry
{
public:
    qix::Selection<Geometry> geometries;

    void setGeometries(const std::vector<Geometry*>& list) override;
    int getNumGeometries() override;
    Geometry* getGeometry(int index) override;

    QIX_CLASS(SelectionGroupGeometry, GroupGeometry, .members = {{QIX_MEMBER(geometries)}})
};

// A group that owns its geometries.
class OwnedGroupGeometry : public GroupGeometry
{
public:
    void setGeometries(const std::vector<Geometry*>& list) override;
    int getNumGeometries() override;
    Geometry* getGeometry(int index) override;

private:
    qix::OwnedVector<Geometry> parts;

    QIX_CLASS(OwnedGroupGeometry, GroupGeometry)
};
} // namespace kavel
