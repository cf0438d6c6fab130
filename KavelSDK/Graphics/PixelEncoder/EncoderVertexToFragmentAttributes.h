#pragma once

#include <KavelSDK/Graphics/PixelEncoder/EncoderVertexToFragmentAttributes.kglsl.h>

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// What a full-target vertex stage hands to each fragment (its dialect struct).
class EncoderVertexToFragmentAttributes : public qix::Object
{
    QIX_CLASS(EncoderVertexToFragmentAttributes, Object,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_PixelEncoder_EncoderVertexToFragmentAttributes},
                  {"shaderSourceCodeOrigin",
                   "\"KavelSDK/Graphics/PixelEncoder/EncoderVertexToFragmentAttributes.kglsl\""}})
};
} // namespace kavel
