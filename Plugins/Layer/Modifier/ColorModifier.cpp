#include <Plugins/Layer/Modifier/ColorModifier.h>

#include <graphics/Sampler.h>

#include <qix/containers/Container.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectSharedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
namespace
{
// Whether an object holds, at any depth, a sampler, a pointer or a list:
// what could make a colour block read a picture.
bool mayReadPictures(const qix::Object& object)
{
    for (int i = 0; i < object.getNumVariables(); ++i)
    {
        const qix::Object* variable = object.getVariable(i);
        if (variable == nullptr)
            continue;
        if (dynamic_cast<const graphics::SamplerPixelBuffer*>(variable) != nullptr
            || dynamic_cast<const qix::ObjectWeakPointer*>(variable) != nullptr
            || dynamic_cast<const qix::ObjectOwnedPointer*>(variable) != nullptr
            || dynamic_cast<const qix::ObjectSharedPointer*>(variable) != nullptr
            || dynamic_cast<const qix::Container*>(variable) != nullptr || mayReadPictures(*variable))
            return true;
    }
    return false;
}
} // namespace

bool ModifyColorTexture::collectSamePositionReads(std::vector<const Sampler2dTexture*>& reads) const
{
    const ColorModifier* modifier = colorModifier.get();
    const Texture* input = inputTexture.get();
    const Texture* mask = maskTexture.get();
    return modifier != nullptr && !mayReadPictures(*modifier) && input != nullptr
           && input->collectSamePositionReads(reads) && (mask == nullptr || mask->collectSamePositionReads(reads));
}

Texture* ColorLayerModifier::modify(const LayerTexture& input)
{
    modified.inputTexture.set(input.texture, true);
    modified.maskTexture.set(applyMasks(input), true);
    modified.colorModifier.set(getShader(), true);
    return &modified;
}

bool ColorFragmentModifier::onPreload()
{
    colorModifier.set(getShader(), true);
    return true;
}
} // namespace kavel
