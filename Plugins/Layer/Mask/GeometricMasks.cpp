#include <Plugins/Layer/Mask/GeometricMasks.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace kavel
{
// --- PlacementMask ---------------------------------------------------------------------------------------

PlacementMask::PlacementMask()
{
    // The placement module may not be loaded: the default is made by name.
    if (qix::Class* parametric = qix::findClass("Parametric2dPlacement"))
        placement.set(castTo<Placement2d>(parametric->createObject()), false);
    adoptMembers(*this, {&texture.feather, &texture.gamma, &texture.dithering});
}

PlacementMask::~PlacementMask()
{
    destroying = true;
}

qix::Class* PlacementMask::createPlacementMaskClass()
{
    return new TextureMembersMaskClass<PlacementMask>();
}

glm::mat4 PlacementMask::getCanvasToSquare()
{
    Placement2d* placed = placement.get();
    return placed != nullptr ? glm::inverse(placed->getMatrix()) : glm::mat4(1.0f);
}

Texture* PlacementMask::getMaskTexture(const LayerTexture& /*input*/)
{
    passInverseOn(*this, texture);
    texture.transform.setMatrix(getCanvasToSquare());
    return &texture;
}

void PlacementMask::draw(GraphicsRenderer& renderer, const LayerTexture& input)
{
    if (inverse.getValue())
    {
        Mask::draw(renderer, input);
        return;
    }
    lastMaskTexture.set(getMaskTexture(input), true);
    // The copy draws on the placement's quad, whose texture coordinates are
    // the point on the square already.
    texture.copyTo(drawingTexture);
    drawingTexture.inverse.setValue(false, true);
    drawingTexture.transform.setMatrix(glm::mat4(1.0f));
    renderer.pushBlendingMode(MaskBlendingMode::getGraphicsBlendingMode(blendingMode.getValue()));
    const qix::Ref<Transform2d> transform = placement.get() != nullptr ? placement->getTransform2d() : nullptr;
    renderer.drawTextureOnTransform(&drawingTexture, transform.get(), opacity.getValue());
    renderer.popBlendingMode();
}

bool PlacementMask::isValid() const
{
    Placement2d* placed = placement.get();
    if (placed == nullptr)
        return true;
    const qix::Ref<Transform2d> transform = placed->getTransform2d();
    return transform.get() == nullptr || transform->getClass()->inheritsFrom(Homogeneous2dTransform::getStaticClass());
}

bool PlacementMask::hitTest(const glm::vec3& point, glm::vec3& hitPoint)
{
    const glm::vec3 q = transformPointProjective(getCanvasToSquare(), point);
    if (q.x < 0.0f || q.x > 1.0f || q.y < 0.0f || q.y > 1.0f)
        return false;
    hitPoint = q;
    return true;
}

// --- LinearMask ------------------------------------------------------------------------------------------

LinearMask::LinearMask()
{
    segment.begin.setPoint({0.5f, 0.0f}, false);
    segment.end.setPoint({0.5f, 1.0f}, false);
}

Texture* LinearMask::getMaskTexture(const LayerTexture& /*input*/)
{
    texture.segment.begin.setPoint(segment.begin.getPoint(), true);
    texture.segment.end.setPoint(segment.end.getPoint(), true);
    passInverseOn(*this, texture);
    return &texture;
}

bool LinearMask::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "begin")
        return importer.importVariable(name, segment.begin);
    if (name == "end")
        return importer.importVariable(name, segment.end);
    return Mask::loadVariable(importer, name);
}

// --- RadialMask ------------------------------------------------------------------------------------------

RadialMask::RadialMask()
{
    adoptMembers(*this, {&texture.ellipse, &texture.feather, &texture.fillOutside});
}

RadialMask::~RadialMask()
{
    destroying = true;
}

qix::Class* RadialMask::createRadialMaskClass()
{
    return new TextureMembersMaskClass<RadialMask>();
}

Texture* RadialMask::getMaskTexture(const LayerTexture& /*input*/)
{
    passInverseOn(*this, texture);
    return &texture;
}

bool RadialMask::hitTest(const glm::vec3& point, glm::vec3& hitPoint)
{
    const glm::vec3 e = glm::inverse(texture.ellipse.getTransform()) * glm::vec3(point.x, point.y, 1.0f);
    const glm::vec2 p = glm::vec2(e) / e.z;
    if (glm::length(p) > 1.0f)
        return false;
    hitPoint = glm::vec3(p, 0.0f);
    return true;
}
} // namespace kavel
