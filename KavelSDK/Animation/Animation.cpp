#include <KavelSDK/Animation/Animation.h>

namespace kavel
{
uint32_t AnimationBank::getTypeColour() const
{
    return 0xFFFF9A7Cu;
}

qix::Percentage* AnimationBank::getIntensityVariable() const
{
    for (qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
        if (const auto* element = castTo<Element>(o))
            return element->getIntensityVariable();
    return nullptr;
}
} // namespace kavel
