#pragma once

#include <KavelSDK/Layer/LayerGenerator.h>

namespace kavel
{
// The common ground of the generators whose members and pictures have not
// joined the module yet: they are registered and can be made and stored,
// and show nothing meanwhile.
class DeclaredConfigurableResolutionLayerGenerator : public ConfigurableResolutionLayerGenerator
{
public:
    Texture* getTexture() override { return nullptr; }
};

class DeclaredExternalResolutionLayerGenerator : public ExternalResolutionLayerGenerator
{
public:
    Texture* getSourceTexture() override { return nullptr; }
};
} // namespace kavel
