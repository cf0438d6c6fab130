#pragma once

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Tool/Function/NoiseFunctionParameters.kglsl.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/Seed.h>

namespace kavel
{
// The settings a noise function is drawn with: its seed, the scale and
// offset of its domain and its fractal octaves. The graphics card reads them
// as the uniforms of "NoiseFunctionParameters.kglsl".
class NoiseFunctionParameters : public Element
{
public:
    NoiseFunctionParameters();

    qix::Seed seed;
    Size2d scale;
    Canvas2dPosition offset;
    // The time the noise moves along: it plays by itself unless driven.
    StandalonePlayableCueTransport transport;
    qix::Percentage fractalize{1.0};
    qix::StrictlyPositiveInteger octaves;
    qix::Percentage frequencyMultiplier{0.5};
    qix::Boolean absolute{false};

    QIX_CLASS(NoiseFunctionParameters, Element,
              .attributes = {{"shaderSourceCode", shadersource::Tool_Function_NoiseFunctionParameters},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/NoiseFunctionParameters.kglsl\""}},
              .members = {
                  {QIX_MEMBER(seed)},
                  {QIX_MEMBER(scale), .type = "Size2d(PositiveReal)",
                   .attributes = {{"default", "{width=0.1, height=0.1, linked=True}"}}},
                  {QIX_MEMBER(offset), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}, {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(fractalize), .attributes = {{"default", "1."}, {"advanced", "True"}}},
                  {QIX_MEMBER(octaves)},
                  {QIX_MEMBER(frequencyMultiplier), .attributes = {{"default", "0.5"}, {"advanced", "True"}}},
                  {QIX_MEMBER(absolute)}})
};

class NoiseFunctionParametersClass : public qix::DeclaredClass<NoiseFunctionParameters>
{
};
} // namespace kavel
