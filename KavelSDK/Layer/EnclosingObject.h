#pragma once

#include <qix/core/Object.h>

namespace kavel
{
// The nearest owner of the object of class T (its owner first), none
// without one.
template <class T>
T* findEnclosing(const qix::Object* object)
{
    return object != nullptr ? static_cast<T*>(object->findParentOfClass(T::getStaticClass())) : nullptr;
}
} // namespace kavel
