#include <Plugins/Layer/Effect/TextureLayerRendererEffects.h>

#include <Plugins/Layer/Effect/EmbeddedMembersClass.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/VectorMath.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace kavel
{
namespace
{
// The block's members are the effect's: their changes reach the effect, and
// they measure against the layer's canvas. The block itself stays unowned,
// so that refreshing its uniforms is no change of the effect.
void adoptMembers(qix::Object& effect, qix::Object& block, int first)
{
    for (int i = first; i < block.getNumVariables(); ++i)
        if (qix::Object* member = block.getVariable(i))
            member->setOwner(&effect);
}

void returnMembers(qix::Object& block, int first)
{
    for (int i = first; i < block.getNumVariables(); ++i)
        if (qix::Object* member = block.getVariable(i))
            member->setOwner(&block);
}

float atLeastAThousandth(const CanvasValue& side)
{
    return std::max(static_cast<float>(side.getValue()), 0.001f);
}
} // namespace

// --- FrameEdgesLayerRendererEffect ------------------------------------------------------------------

FrameEdgesLayerRendererEffect::FrameEdgesLayerRendererEffect()
{
    adoptMembers(*this, edges, 0);
}

FrameEdgesLayerRendererEffect::~FrameEdgesLayerRendererEffect()
{
    returnMembers(edges, 0);
}

void FrameEdgesLayerRendererEffect::draw(GraphicsRenderer& renderer, Texture* /*texture*/, bool afterLayer,
                                         const glm::mat4& matrix)
{
    if (!afterLayer || (!edges.innerSoft.isNonZero() && !edges.outerSoft.isNonZero()))
        return;
    const float l = atLeastAThousandth(edges.outerSoft.left);
    const float t = atLeastAThousandth(edges.outerSoft.top);
    const float r = atLeastAThousandth(edges.outerSoft.right);
    const float b = atLeastAThousandth(edges.outerSoft.bottom);
    // The unit square onto [-l, 1 + r] × [-t, 1 + b] of the layer's square.
    const glm::mat3 grown(glm::vec3(l + 1.0f + r, 0.0f, 0.0f), glm::vec3(0.0f, t + 1.0f + b, 0.0f),
                          glm::vec3(-l, -t, 1.0f));
    renderer.pushWindowMatrix(matrix * xyHomographyToMat4(grown));
    renderer.drawTexture(&edges, 1.0);
    renderer.popWindowMatrix();
}

qix::Class* FrameEdgesLayerRendererEffect::createFrameEdgesLayerRendererEffectClass()
{
    return new EmbeddedMembersClass<FrameEdgesLayerRendererEffect>(SoftEdgesTexture::getClassExpression(), 0);
}

// --- DropShadowLayerRendererEffect ------------------------------------------------------------------

DropShadowLayerRendererEffect::DropShadowLayerRendererEffect()
{
    placement.setOwner(this);
    placement.setFlag(PropagateChildrenChanges);
    adoptMembers(*this, shadow, 1);
}

DropShadowLayerRendererEffect::~DropShadowLayerRendererEffect()
{
    returnMembers(shadow, 1);
}

void DropShadowLayerRendererEffect::draw(GraphicsRenderer& renderer, Texture* /*texture*/, bool afterLayer,
                                         const glm::mat4& matrix)
{
    if (afterLayer || !(shadow.color.alpha.getValue() > 0.0))
        return;
    const float canvasRatio = CanvasProvider::findCanvas(this).getAspectRatio();
    const glm::vec3 p0 = transformPointProjective(matrix, glm::vec3(0.0f));
    const glm::vec3 px = transformPointProjective(matrix, glm::vec3(canvasRatio, 0.0f, 0.0f));
    const glm::vec3 py = transformPointProjective(matrix, glm::vec3(0.0f, 1.0f, 0.0f));
    const float high = glm::length(py - p0);
    // The layer's displayed aspect ratio; a layer drawn without height
    // counts as square.
    float m = high > 0.0f ? glm::length(px - p0) / high : 1.0f;
    if (!std::isfinite(m) || m <= 0.0f)
        m = 1.0f;
    if (shadow.aspectRatio.getValue() != static_cast<double>(m))
        shadow.aspectRatio.setValue(m, true);

    const glm::mat4 identity(1.0f);
    const glm::mat4 placed = glm::translate(identity, glm::vec3(0.5f, 0.5f, 0.0f)) * placement.getMatrix();
    const glm::vec2 s = m > 1.0f ? glm::vec2(1.0f / m, 1.0f) : glm::vec2(1.0f, m);
    const glm::vec2 e = 0.5f * static_cast<float>(shadow.blur.getValue()) * s;
    glm::mat4 q = glm::translate(placed, glm::vec3(-e.x, -e.y, 0.0f));
    q = glm::scale(q, glm::vec3(1.0f + 2.0f * e.x, 1.0f + 2.0f * e.y, 0.0f));
    renderer.pushWindowMatrix(matrix * q);
    renderer.drawTexture(&shadow, 1.0);
    renderer.popWindowMatrix();
}

qix::Object* DropShadowLayerRendererEffect::getVariableByName(const juce::String& name) const
{
    if (name == "opacity")
        return &const_cast<DropShadowLayerRendererEffect*>(this)->shadow.color.alpha;
    return LayerRendererEffect::getVariableByName(name);
}

qix::Class* DropShadowLayerRendererEffect::createDropShadowLayerRendererEffectClass()
{
    return new EmbeddedMembersClass<DropShadowLayerRendererEffect>(DropShadowTexture::getClassExpression(), 1);
}
} // namespace kavel
