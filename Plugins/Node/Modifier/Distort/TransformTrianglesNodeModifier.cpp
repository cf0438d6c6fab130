#include <Plugins/Node/Modifier/Distort/TransformTrianglesNodeModifier.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>

#include <initializer_list>

namespace kavel
{
TransformTrianglesGeometryShader::TransformTrianglesGeometryShader()
{
    // The sides exist once the member knows its generated class.
    if (qix::Class* sizeClass = qix::findClass("Size3d(Real)"))
        scale.setClass(sizeClass);
    for (qix::Object* side : {scale.getX(), scale.getY(), scale.getZ()})
        setNumber(side, 1.0, false);
    scale.storeProportions();
}

TransformTrianglesGeometry::TransformTrianglesGeometry()
{
    shader.setOwner(this);
}

TransformTrianglesNodeModifier::TransformTrianglesNodeModifier()
{
    transformed.setOwner(this);
    // The shader's shown members are the modifier's: their changes reach it.
    TransformTrianglesGeometryShader& shader = transformed.shader;
    for (qix::Object* member :
         std::initializer_list<qix::Object*>{&shader.anchor, &shader.translation, &shader.rotation, &shader.scale,
                                             &shader.flatNormals, &shader.extrude})
        member->setOwner(this);
}

bool TransformTrianglesNodeModifier::checkValidity(qix::SuccessStatus& result)
{
    if (lastError.isNotEmpty())
    {
        result.setError(lastError);
        return false;
    }
    return NodeModifier::checkValidity(result);
}

Geometry* TransformTrianglesNodeModifier::applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry,
                                                          VertexMask* inputMask)
{
    lastError = {};
    TransformTrianglesGeometryShader& shader = transformed.shader;
    shader.mask.set(computeMask(geometry, inputMask), true);
    // The face, and when extruding two triangles for each of its three sides.
    const uint64_t inputTriangles = geometry.getNumTriangles();
    const uint64_t triangles = shader.extrude.getValue() ? 7 * inputTriangles : inputTriangles;
    if (transformed.preRenderTriangles(renderer, geometry, 1, triangles, shader, lastError))
        return &transformed;
    return nullptr;
}
} // namespace kavel
