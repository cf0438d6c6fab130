#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/VideoProcessor/ContentAreaTargetFragmentModifier.kglsl.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// Clips a layer drawn into a content area to the area and multiplies it by
// the area's mask: `inverseWindowMatrix` carries window positions back into
// the area's unit square, where `maskTexture` is read.
class ContentAreaTargetFragmentModifier : public FragmentModifier
{
public:
    graphics::Matrix4d inverseWindowMatrix;
    qix::WeakPointer<Texture> maskTexture;

    QIX_CLASS(ContentAreaTargetFragmentModifier, FragmentModifier,
              .attributes = {{"shaderSourceCode", shadersource::VideoProcessor_ContentAreaTargetFragmentModifier},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/VideoProcessor/ContentAreaTargetFragmentModifier.kglsl\""},
                             {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(inverseWindowMatrix), .attributes = {{"dynamic", "True"}}},
                          {QIX_MEMBER(maskTexture)}})
};
} // namespace kavel
