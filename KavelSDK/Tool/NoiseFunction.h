#pragma once

#include <KavelSDK/Element/Element.h>

namespace kavel
{
// A noise written in the shader dialect, evaluated on the graphics card.
class NoiseFunction : public Element
{
public:
    QIX_CLASS(NoiseFunction, Element, .abstract = true)
};

// A noise whose values are shaped after they are drawn; made by the
// program, not by the user.
class ProcessedNoiseFunction : public NoiseFunction
{
public:
    QIX_CLASS(ProcessedNoiseFunction, NoiseFunction, .attributes = {{"creatableInteractively", "False"}})
};
} // namespace kavel
