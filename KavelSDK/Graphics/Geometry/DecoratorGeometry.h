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

#include <vector>

namespace kavel
{
// Stands for another geometry. Until forwarding lands it answers as a
// decorator whose geometry does not resolve: no property, nothing counted,
// nothing drawn.
class DecoratorGeometry : public Geometry
{
public:
    DecoratorGeometry() = default;
    explicit DecoratorGeometry(Geometry* decorated);

    qix::WeakPointer<Geometry> geometry;
    qix::Boolean ownGeometry;

    bool hasProperty(int32_t /*property*/) override { return false; }
    bool render(GraphicsRenderer& /*renderer*/, int32_t /*geometryType*/, int /*instanceCount*/) override
    {
        return false;
    }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    QIX_CLASS(DecoratorGeometry, Geometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_DecoratorGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/DecoratorGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(geometry)}, {QIX_MEMBER(ownGeometry)}})
};

// A decorated geometry whose vertices a modifier moves in the vertex stage.
class VertexModifiedGeometry : public DecoratorGeometry
{
public:
    VertexModifiedGeometry() = default;
    VertexModifiedGeometry(Geometry* decorated, VertexModifier* vertexModifier);

    qix::WeakPointer<VertexModifier> modifier;

    QIX_CLASS(VertexModifiedGeometry, DecoratorGeometry,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_VertexModifiedGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/VertexModifiedGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(modifier)}})
};

// A decorated geometry placed by a 4 x 4 matrix (identity when new).
class HomogeneousTransformGeometry : public DecoratorGeometry
{
public:
    graphics::Matrix4d localMatrix;

    QIX_CLASS(HomogeneousTransformGeometry, DecoratorGeometry,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_HomogeneousTransformGeometry},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Geometry/HomogeneousTransformGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(localMatrix)}})
};

// Several geometries at once. Until the group answers land it answers as an
// empty group: no property, nothing counted, nothing drawn.
class GroupGeometry : public Geometry
{
public:
    virtual void setGeometries(const std::vector<Geometry*>& geometries) = 0;
    virtual int getNumGeometries() = 0;
    virtual Geometry* getGeometry(int index) = 0;

    bool hasProperty(int32_t /*property*/) override { return false; }
    bool render(GraphicsRenderer& /*renderer*/, int32_t /*geometryType*/, int /*instanceCount*/) override
    {
        return false;
    }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    QIX_CLASS(GroupGeometry, Geometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_GroupGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/GroupGeometry.kglsl\""}})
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
