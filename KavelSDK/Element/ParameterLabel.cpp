#include <KavelSDK/Element/ParameterLabel.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>

namespace kavel
{
juce::String getParameterLabel(const qix::Object* object)
{
    if (object == nullptr)
        return {};
    const Element* holder = nullptr;
    int depth = 0;
    for (const qix::Object* o = object->getOwner(); o != nullptr && holder == nullptr && depth < maxOwnerDepth;
         o = o->getOwner(), ++depth)
        holder = qix::Object::castTo<Element>(o);
    if (holder == nullptr)
        return object->getFriendlyName();
    return holder->getFriendlyName() + " " + Element::getVariablePath(holder, object);
}
} // namespace kavel
