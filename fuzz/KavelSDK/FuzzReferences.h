#pragma once

// Loaded states name what their references point at by addresses that lead
// nowhere inside a harness: pointing them at the holder of the whole tree
// lets the harness walk a reference that reaches its own tree, and itself.

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Object.h>

namespace fuzzsupport
{
// Points every `Reference` below the object whose address has no element of
// its own at the holder, through owned pointers and vectors.
template <class Reference>
void pointStrayReferences(qix::Object& object, qix::ObjectOwnedPointer& holder, int depth = 0)
{
    if (depth > 64)
        return;
    if (auto* reference = qix::Object::castTo<Reference>(&object))
        if (reference->referencer.address.elementPointer.get() == nullptr)
        {
            reference->referencer.address.setInternalElement(&holder);
            reference->referencer.address.refresh();
        }
    for (int i = 0; i < object.getNumVariables(); ++i)
    {
        qix::Object* member = object.getVariable(i);
        if (auto* owned = dynamic_cast<qix::ObjectOwnedPointer*>(member))
        {
            if (qix::Object* held = owned->get())
                pointStrayReferences<Reference>(*held, holder, depth + 1);
        }
        else if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(member))
        {
            for (qix::Object* element : vector->getElements())
                if (element != nullptr)
                    pointStrayReferences<Reference>(*element, holder, depth + 1);
        }
    }
}
} // namespace fuzzsupport
