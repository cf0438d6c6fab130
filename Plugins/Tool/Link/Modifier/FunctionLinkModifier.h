#pragma once

#include <KavelSDK/Tool/Link.h>

namespace kavel
{
// The base of the modifiers that pass their value through a function they
// own; the concrete classes are made per pair of input and output classes.
class FunctionLinkModifier : public LinkModifier
{
public:
    QIX_CLASS(FunctionLinkModifier, LinkModifier, .abstract = true)
};
} // namespace kavel
