#pragma once

#include <KavelSDK/Stage/PixelLocator.kglsl.h>

#include <qix/core/Class.h>

namespace kavel
{
// The shader interface of stage elements that tell where their pixels lie
// in 3D; the class carries only the interface's source.
class PixelLocator : public qix::Object
{
public:
    QIX_CLASS(PixelLocator, Object,
              .attributes = {{"shaderSourceCode", shadersource::Stage_PixelLocator},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Stage/PixelLocator.kglsl\""}})
};
} // namespace kavel
