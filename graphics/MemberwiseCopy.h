#pragma once

#include <qix/core/Class.h>

#include <array>
#include <cstddef>

namespace graphics
{
// Copies value V member by member into a target of the same type; a target
// member without a class takes the source member's first. Other targets get
// the object library's copy. membersOf answers the members of a value in order.
template <class V, size_t N>
void copyMembers(const V& source, qix::Object& target, std::array<qix::Object*, N> (*membersOf)(V&))
{
    auto* typed = dynamic_cast<V*>(&target);
    if (typed == nullptr)
    {
        source.qix::Object::copyTo(target);
        return;
    }
    if (typed == &source)
        return;
    const auto from = membersOf(const_cast<V&>(source));
    const auto to = membersOf(*typed);
    for (size_t i = 0; i < N; ++i)
    {
        if (to[i]->getClassIfKnown() == nullptr && from[i]->getClassIfKnown() != nullptr)
            to[i]->setClass(from[i]->getClassIfKnown());
        from[i]->copyTo(*to[i]);
    }
}
} // namespace graphics
