#pragma once

#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// The attributes a fragment stage receives (its dialect struct).
class FragmentAttributes : public qix::Object
{
public:
    QIX_CLASS(FragmentAttributes, Object)
};

// The output of a colour fragment stage (its dialect struct).
class ColorFragmentOutputAttributes : public qix::Object
{
public:
    QIX_CLASS(ColorFragmentOutputAttributes, Object)
};
} // namespace kavel
