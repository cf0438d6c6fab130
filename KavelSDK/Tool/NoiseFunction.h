#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Tool/NoiseFunction.kglsl.h>
#include <KavelSDK/Tool/ProcessedNoiseFunction.kglsl.h>
#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/Size3d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/Seed.h>

namespace kavel
{
// A noise written in the shader dialect, evaluated on the graphics card.
class NoiseFunction : public Element
{
public:
    QIX_CLASS(NoiseFunction, Element, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Tool_NoiseFunction},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Tool/NoiseFunction.kglsl\""}})
};

// Another noise scaled about an anchor, summed over octaves and given a
// brightness, a contrast and a gamma; made by the program, not by the user.
// It starts with a Perlin noise when the tool plug-in has declared one, and
// with none otherwise.
class ProcessedNoiseFunction : public NoiseFunction
{
public:
    ProcessedNoiseFunction();

    qix::OwnedPointer<NoiseFunction> function;
    Size3d scale;
    Anchor3d anchor;
    qix::Seed seed;
    qix::Percentage fractalize{1.0};
    qix::StrictlyPositiveInteger octaves;
    qix::Percentage frequencyMultiplier{0.5};
    qix::Boolean absolute{false};
    qix::SignedPercentage brightness{0.0};
    qix::SignedPercentage contrast{0.0};
    qix::SignedPercentage gamma{0.0};

    QIX_CLASS(ProcessedNoiseFunction, NoiseFunction,
              .attributes = {{"shaderSourceCode", shadersource::Tool_ProcessedNoiseFunction},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Tool/ProcessedNoiseFunction.kglsl\""},
                             {"creatableInteractively", "False"}},
              .members = {
                  {QIX_MEMBER(function), .attributes = {{"default", "=> 'PerlinNoiseFunction void"}}},
                  {QIX_MEMBER(scale), .type = "Size3d(PositiveReal)", .attributes = {{"default", "{linked=True}"}}},
                  {QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5, z=0.5}"}}},
                  {QIX_MEMBER(seed)},
                  {QIX_MEMBER(fractalize), .attributes = {{"default", "1.0"}}},
                  {QIX_MEMBER(octaves), .attributes = {{"default", "1"}}},
                  {QIX_MEMBER(frequencyMultiplier), .attributes = {{"default", "0.5"}}},
                  {QIX_MEMBER(absolute), .attributes = {{"default", "False"}}},
                  {QIX_MEMBER(brightness), .attributes = {{"default", "0"}}},
                  {QIX_MEMBER(contrast), .attributes = {{"default", "0"}}},
                  {QIX_MEMBER(gamma), .attributes = {{"default", "0"}}}})
};
} // namespace kavel
