#pragma once

#include <Plugins/Node/Modifier/Distort/PositionNoiseVertexModifier.kglsl.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Layer/HostedShaderMembersClass.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Tool/OwnNoisePointer.h>
#include <KavelSDK/Type/Size3d.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// Moves each vertex by one noise per axis, scaled by `strength` and by the
// intensity, drifting through the noise's fourth dimension as its own
// transport plays. The shader reads `noise` through `noiseShader`, which
// points at it whatever is copied into the modifier: the shader machinery
// binds the shading objects that members point at.
class PositionNoiseVertexModifier : public VertexModifier
{
public:
    PositionNoiseVertexModifier();

    OwnNoisePointer noiseShader;
    ProcessedNoiseFunction noise;
    StandalonePlayableCueTransport transport;
    Size3d strength;

    QIX_CLASS(PositionNoiseVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Distort_PositionNoiseVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Distort/PositionNoiseVertexModifier.kglsl\""}},
              .members = {
                  {QIX_MEMBER(noiseShader), .type = "WeakPointer(NoiseFunction)",
                   .attributes = {{"internal", "True"}, {"dynamic", "True"}}},
                  {QIX_MEMBER(noise)},
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}}},
                  {QIX_MEMBER(strength), .type = "Size3d(PositiveReal)", .attributes = {{"default", "{linked=True}"}}}})
};

// The node modifier hosting a PositionNoiseVertexModifier, whose members
// after the shader's own pointer are its own variables.
class PositionNoiseNodeModifier : public ShaderVertexNodeModifier
{
    QIX_CLASS(PositionNoiseNodeModifier, ShaderVertexNodeModifier)
};
} // namespace kavel
