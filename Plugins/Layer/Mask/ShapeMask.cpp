#include <Plugins/Layer/Mask/ShapeMask.h>

#include <KavelSDK/Graphics/HelpersHost.h>

namespace kavel
{
ShapeMask::ShapeMask()
{
    adoptMembers(*this, {&texture.feather, &texture.fillOutside});
}

ShapeMask::~ShapeMask()
{
    destroying = true;
}

qix::Class* ShapeMask::createShapeMaskClass()
{
    // After the texture's `inverse` and `shape`.
    return new TextureMembersMaskClass<ShapeMask>(ShapeMaskTexture::getClassExpression(), 2);
}

Texture* ShapeMask::getMaskTexture(const LayerTexture& /*input*/)
{
    Shape2d* held = shape.get();
    if (held == nullptr)
        return nullptr;
    texture.shape.set(held->getShape2dSdf(), true);
    // Unlike the other masks' textures, this one would otherwise never be
    // inverted: the mask's `inverse` is passed on as theirs is.
    passInverseOn(*this, texture);
    return &texture;
}

void ShapeMask::acceptMaskVisitor(HelpersHost& visitor)
{
    Mask::acceptMaskVisitor(visitor);
    if (Shape2d* held = shape.get())
        visitor.addHelper(*held);
}
} // namespace kavel
