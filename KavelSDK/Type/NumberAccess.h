#pragma once

#include <qix/Object.h>

namespace kavel
{
// The value of a number object as a double; 0 for none or a non-number.
double getNumber(const qix::Object* object);
// Writes a number object as a double: reals store it unclamped (canvas values
// end their waiting conversion), other numbers through their own setter.
void setNumber(qix::Object* object, double value, bool notify);
} // namespace kavel
