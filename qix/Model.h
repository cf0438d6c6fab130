#pragma once

#include <qix/Object.h>

namespace qix
{
// Base of objects whose views register per thread and are told on their own
// thread.
class Model : public Object
{
    QIX_OBJECT(Model)
};
} // namespace qix
