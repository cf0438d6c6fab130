#include <KavelSDK/Node/Placed3dElement.h>

namespace kavel
{
Placed3dElement* findPlaced3dElementAncestor(const qix::Object* object)
{
    for (const qix::Object* o = object; o != nullptr; o = o->getOwner())
        if (const auto* placed = qix::Object::castTo<Placed3dElement>(o))
            return const_cast<Placed3dElement*>(placed);
    return nullptr;
}
} // namespace kavel
