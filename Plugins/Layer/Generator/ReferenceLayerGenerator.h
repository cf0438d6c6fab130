#pragma once

#include <Plugins/Layer/Generator/DeclaredLayerGenerators.h>

namespace kavel
{
// The picture of another generator, found by its address. Until element
// references reach generators it is declared only, and shows nothing.
class ReferenceLayerGenerator : public DeclaredExternalResolutionLayerGenerator
{
public:
    QIX_CLASS(ReferenceLayerGenerator, ExternalResolutionLayerGenerator,
              .attributes = {{"creatableInteractively", "False"}, {"canShareReferences", "True"}})
};
} // namespace kavel
