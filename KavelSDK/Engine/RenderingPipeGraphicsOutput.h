#pragma once

#include <KavelSDK/Graphics/PipeGraphicsOutput.h>

namespace kavel
{
// The pipe output of the rendering side: the engine space makes one for
// every pipe output class asked of it. It renders nothing yet.
class RenderingPipeGraphicsOutput : public PipeGraphicsOutput
{
public:
    RenderingPipeGraphicsOutput() = default;

    QIX_CLASS(RenderingPipeGraphicsOutput, PipeGraphicsOutput)
};
} // namespace kavel
