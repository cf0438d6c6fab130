#pragma once

#include <KavelSDK/Element/Element.h>

namespace kavel
{
// How a surface point gets its texture coordinates in 3D: from the
// geometry's own coordinates or by a projection.
class Mapping3d : public Element
{
public:
    QIX_CLASS(Mapping3d, Element, .abstract = true, .attributes = {{"nameForFriendlyNames", "\"3dMapping\""}})
};

// The geometry's own texture coordinates.
class UVMapping : public Mapping3d
{
public:
    QIX_CLASS(UVMapping, Mapping3d)
};
} // namespace kavel
