#pragma once

#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/Shape2d.h>

#include <Plugins/Layer/Mask/MaskTexture.h>
#include <Plugins/Layer/Mask/ShapeMaskTexture.kglsl.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

#include <glm/glm.hpp>

namespace kavel
{
// 1 outside the shader of a 2D shape, 0 inside it. The soft edge and the
// outside filling are kept and saved but do not shape the value yet.
class ShapeMaskTexture : public MaskTexture
{
public:
    qix::WeakPointer<Shape2dSdf> shape;
    FeatherParameter feather;
    qix::Boolean fillOutside;

    QIX_CLASS(ShapeMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_ShapeMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/ShapeMaskTexture.kglsl\""}},
              .members = {{QIX_MEMBER(shape)},
                          {QIX_MEMBER(feather)},
                          {QIX_MEMBER(fillOutside), .attributes = {{"advanced", "True"}}}})
};

// The mask of a 2D shape element it holds; without one it masks nothing.
// Its members after `shape` are its texture's.
class ShapeMask : public Mask
{
public:
    ShapeMask();
    ~ShapeMask() override;

    qix::OwnedPointer<Shape2d> shape;

    // None without a shape; else the texture, pointing at the shape's shader.
    Texture* getMaskTexture(const LayerTexture& input) override;
    // The mask, then its shape.
    void acceptMaskVisitor(HelpersHost& visitor) override;
    // A shape mask is never hit.
    bool hitTest(const glm::vec3& /*point*/, glm::vec3& /*hitPoint*/) { return false; }

    ShapeMaskTexture* getMemberTexture() noexcept { return destroying ? nullptr : &texture; }

    static qix::Class* createShapeMaskClass();

private:
    bool destroying = false;
    ShapeMaskTexture texture;

    QIX_CLASS(ShapeMask, Mask, .members = {{QIX_MEMBER(shape)}})
};
} // namespace kavel
