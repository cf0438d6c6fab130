#pragma once

#include <qix/core/ClassDeclaration.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

namespace kavel
{
// Each member of T's own declaration that declares a default, given it: a
// mask made with new is then the mask its class makes, owned parts
// included.
template <class T>
void loadMaskDeclaredDefaults(T& object)
{
    for (const auto& declared : T::getClassDeclaration().members)
        if (declared.member.isSet())
            for (const qix::AttributeDeclaration& attribute : declared.attributes)
                if (attribute.name == "default")
                    if (qix::Object* member = declared.member.get(object))
                    {
                        qix::ExecutionContext silent;
                        if (const qix::StatePtr state = qix::State::parse(silent, attribute.literal, "default"))
                            member->loadFromState(silent, *state, nullptr, 1);
                    }
}
} // namespace kavel
