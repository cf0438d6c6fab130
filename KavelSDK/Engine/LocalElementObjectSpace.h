#pragma once

#include <qix/ObjectSpace.h>

namespace kavel
{
// A space "data" that holds one private element tree as its root: the copy of
// a referenced element, a baked proxy, or what a task renders off line. The
// object that holds the space is its owner; lookups of uids the copy does not
// hold go on to the parent space the copy was made from.
class LocalElementObjectSpace : public qix::ObjectSpace
{
public:
    LocalElementObjectSpace();
    // Releases the root before the space goes.
    ~LocalElementObjectSpace() override;

    qix::Object* getRootElement() const noexcept { return getRootObject(); }
    bool hasRootElement() const noexcept { return getRootObject() != nullptr; }

    QIX_CLASS(LocalElementObjectSpace, ObjectSpace)
};
} // namespace kavel
