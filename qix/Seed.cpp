#include <qix/Seed.h>

namespace qix
{
bool Seed::canAssignTo(const Object& target) const
{
    return isInstanceOf<Integer>(&target) || Object::canAssignTo(target);
}

void Seed::assignTo(Object& target) const
{
    if (auto* integer = castTo<Integer>(&target))
    {
        integer->setValue(value.getValue(), true);
        return;
    }
    Object::assignTo(target);
}
} // namespace qix
