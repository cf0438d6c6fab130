#pragma once

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Stage/Surface3dMappingFragmentColorShader.kglsl.h>
#include <KavelSDK/Stage/SurfaceLightShader.kglsl.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

namespace kavel
{
// The colour of content projected on a surface through a 3D mapping, faded
// where the surface is seen at a grazing angle. Its members are the
// uniforms of its source.
class Surface3dMappingFragmentColorShader : public FragmentColorShader
{
public:
    qix::WeakPointer<Mapping3d> mapping;
    qix::WeakPointer<Texture> texture;
    // From world coordinates into the mapping's local space.
    graphics::Matrix4d mappingInverseModelMatrix;
    // Pi or more: no fade.
    qix::PositiveAngle cutoffThreshold;
    qix::PositiveReal cutoffExponent;

    QIX_CLASS(Surface3dMappingFragmentColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode", shadersource::Stage_Surface3dMappingFragmentColorShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Stage/Surface3dMappingFragmentColorShader.kglsl\""}},
              .members = {{QIX_MEMBER(mapping)},
                          {QIX_MEMBER(texture)},
                          {QIX_MEMBER(mappingInverseModelMatrix)},
                          {QIX_MEMBER(cutoffThreshold)},
                          {QIX_MEMBER(cutoffExponent)}})
};

// The light of a screen showing a texture: what a surface point reflects of
// the texture's colour there.
class SurfaceLightShader : public LightShader
{
public:
    qix::WeakPointer<Texture> texture;

    QIX_CLASS(SurfaceLightShader, LightShader,
              .attributes = {{"shaderSourceCode", shadersource::Stage_SurfaceLightShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Stage/SurfaceLightShader.kglsl\""}},
              .members = {{QIX_MEMBER(texture)}})
};
} // namespace kavel
