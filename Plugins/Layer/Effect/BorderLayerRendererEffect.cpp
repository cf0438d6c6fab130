#include <Plugins/Layer/Effect/BorderLayerRendererEffect.h>

#include <Plugins/Layer/Effect/EmbeddedMembersClass.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsEnumerations.h>

#include <glm/geometric.hpp>

namespace kavel
{
namespace
{
// The direction of a placed edge; none for an edge collapsed to a point.
glm::vec2 edgeDirection(const glm::mat3& m, const glm::vec2& along)
{
    const glm::vec2 d = applyLinearPart(m, along);
    const float length = glm::length(d);
    return length > 0.0f ? d / length : glm::vec2(0.0f);
}

float sideOf(const CanvasValue& side)
{
    return static_cast<float>(side.getValue());
}
} // namespace

BorderEdgesGeometry::BorderEdgesGeometry()
{
    thickness.setOwner(this);
    centering.setOwner(this);
    targetMatrix.setOwner(this);
}

void BorderEdgesGeometry::buildVertices()
{
    ++numBuilds;
    reserveVertices(8, true, true, true);
    const glm::mat3 m = targetMatrix.getMatrix();
    const float T = sideOf(thickness.top);
    const float B = sideOf(thickness.bottom);
    const float L = sideOf(thickness.left);
    const float R = sideOf(thickness.right);
    const float inner = 0.5f - 0.5f * static_cast<float>(centering.getValue());
    const float outer = 1.0f - inner;

    const glm::vec2 p00 = applyHomography(m, {0.0f, 0.0f});
    const glm::vec2 p10 = applyHomography(m, {1.0f, 0.0f});
    const glm::vec2 p01 = applyHomography(m, {0.0f, 1.0f});
    const glm::vec2 p11 = applyHomography(m, {1.0f, 1.0f});
    const glm::vec2 ux = edgeDirection(m, {1.0f, 0.0f});
    const glm::vec2 uy = edgeDirection(m, {0.0f, 1.0f});

    const glm::vec2 iTL = p00 + ux * L * inner + uy * T * inner;
    const glm::vec2 iTR = p10 - ux * R * inner + uy * T * inner;
    const glm::vec2 iBR = p11 - ux * R * inner - uy * B * inner;
    const glm::vec2 iBL = p01 + ux * L * inner - uy * B * inner;
    const glm::vec2 oTL = p00 - ux * L * outer - uy * T * outer;
    const glm::vec2 oTR = p10 + ux * R * outer - uy * T * outer;
    const glm::vec2 oBR = p11 + ux * R * outer + uy * B * outer;
    const glm::vec2 oBL = p01 - ux * L * outer + uy * B * outer;

    const float w = glm::length(p10 - p00) + (L + R) * outer;
    const float h = glm::length(p01 - p00) + (T + B) * outer;
    // A band around a square collapsed to nothing still gets finite
    // texture coordinates.
    const float uw = w > 0.0f ? w : 1.0f;
    const float uh = h > 0.0f ? h : 1.0f;
    const glm::vec3 normal(0.0f, 0.0f, -1.0f);
    const auto add = [&](const glm::vec2& p, const glm::vec2& uv) { addVertex(glm::vec3(p, 0.0f), normal, uv); };
    add(oTL, {0.0f, 0.0f});
    add(oTR, {1.0f, 0.0f});
    add(oBR, {1.0f, 1.0f});
    add(oBL, {0.0f, 1.0f});
    add(iTL, {L / uw, T / uh});
    add(iTR, {(uw - R) / uw, T / uh});
    add(iBR, {(uw - R) / uw, (uh - B) / uh});
    add(iBL, {L / uw, (uh - B) / uh});
}

void BorderEdgesGeometry::buildPrimitives()
{
    addPrimitive("Borders", graphics::PrimitiveType::triangleStrip, 10);
    struct Quad
    {
        const CanvasValue& side;
        uint32_t a, b, c, d;
        bool restartAfter;
    };
    // The corner squares belong to the bands on either side of them.
    const Quad quads[] = {{thickness.top, 0, 1, 4, 5, true},
                          {thickness.right, 1, 2, 5, 6, true},
                          {thickness.bottom, 2, 3, 6, 7, true},
                          {thickness.left, 3, 0, 7, 4, false}};
    for (const Quad& q : quads)
    {
        if (!(q.side.getValue() > 0.0))
            continue;
        addIndex(q.a);
        addIndex(q.b);
        addIndex(q.c);
        addIndex(q.d);
        if (q.restartAfter)
            restartPrimitive();
    }
    endPrimitive();
}

void BorderEdgesGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &thickness || variable == &centering || variable == &targetMatrix)
        invalidate();
}

BorderLayerRendererEffect::BorderLayerRendererEffect()
{
    // The geometry's parameters are the effect's: their changes reach the
    // effect, and they measure against the layer's canvas.
    geometry.thickness.setOwner(this);
    geometry.centering.setOwner(this);
    geometry.targetMatrix.setOwner(this);
}

BorderLayerRendererEffect::~BorderLayerRendererEffect()
{
    geometry.thickness.setOwner(&geometry);
    geometry.centering.setOwner(&geometry);
    geometry.targetMatrix.setOwner(&geometry);
}

void BorderLayerRendererEffect::draw(GraphicsRenderer& renderer, Texture* /*texture*/, bool afterLayer,
                                     const glm::mat4& matrix)
{
    if (!afterLayer)
        return;
    // Sides given in pixels (the declared default among them) convert once
    // the layer's canvas is known: at the latest here.
    BorderParameters& sides = geometry.thickness;
    for (CanvasValue* side : {static_cast<CanvasValue*>(&sides.top), static_cast<CanvasValue*>(&sides.bottom),
                              static_cast<CanvasValue*>(&sides.left), static_cast<CanvasValue*>(&sides.right)})
        if (side->isWaiting())
            side->resolve();
    if (!sides.isNonZero())
        return;
    const glm::mat3 target = mat4ToXYHomography(matrix);
    if (geometry.targetMatrix.getMatrix() != target)
        geometry.targetMatrix.setMatrix(target);
    GraphicsStandardResources* resources = renderer.getStandardResources();
    if (resources == nullptr)
        return;
    const glm::vec4 rgba(static_cast<float>(color.red.getValue()), static_cast<float>(color.green.getValue()),
                         static_cast<float>(color.blue.getValue()), static_cast<float>(color.alpha.getValue()));
    if (auto* shader = resources->getUniformColorShader(rgba))
        renderer.drawGeometry(*shader, geometry, graphics::GeometryType::triangles);
}

void BorderLayerRendererEffect::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &geometry.thickness || variable == &geometry.centering || variable == &geometry.targetMatrix)
        geometry.variableChanged(variable, origin);
    LayerRendererEffect::variableChanged(variable, origin);
}

void BorderLayerRendererEffect::onUnload()
{
    if (graphics::GraphicsContext* context = getGraphicsContext())
        geometry.releaseGraphicsResources(*context);
    LayerRendererEffect::onUnload();
}

qix::Class* BorderLayerRendererEffect::createBorderLayerRendererEffectClass()
{
    return new EmbeddedMembersClass<BorderLayerRendererEffect>(BorderEdgesGeometry::getClassExpression(), 0);
}
} // namespace kavel
