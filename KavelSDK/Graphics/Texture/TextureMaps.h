#pragma once

#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/DepthMap.kglsl.h>
#include <KavelSDK/Graphics/Texture/DirectionalMap.kglsl.h>
#include <KavelSDK/Graphics/Texture/EmptyDepthMap.kglsl.h>
#include <KavelSDK/Graphics/Texture/Sampler2dDepthMap.kglsl.h>
#include <KavelSDK/Graphics/Texture/Sampler3dTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/SamplerCubeDirectionalMap.kglsl.h>
#include <KavelSDK/Graphics/Texture/Texture3d.kglsl.h>

#include <graphics/Matrix.h>
#include <graphics/Sampler.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>

// The maps shaders read besides 2D textures: depths left by a 3D render,
// colours by direction and colours by 3D coordinate. None is a texture: they
// carry no helpers and no lookup cost.
namespace kavel
{
// Depths turned back into view-space positions through the inverse of the
// projection they were rendered with, which the owner sets.
class DepthMap : public qix::Object
{
public:
    graphics::Matrix4d projectionMatrix;
    graphics::Matrix4d inverseProjectionMatrix;

    QIX_CLASS(DepthMap, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_DepthMap},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/DepthMap.kglsl\""}},
              .members = {{QIX_MEMBER(projectionMatrix), .attributes = {{"dynamic", "True"}}},
                          {QIX_MEMBER(inverseProjectionMatrix), .attributes = {{"dynamic", "True"}}}})
};

// Nothing rendered.
class EmptyDepthMap : public DepthMap
{
public:
    QIX_CLASS(EmptyDepthMap, DepthMap,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_EmptyDepthMap},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/EmptyDepthMap.kglsl\""}})
};

// Depths read from a depth pixel buffer.
class Sampler2dDepthMap : public DepthMap
{
public:
    graphics::Sampler2d sampler;
    qix::PixelSize resolution;

    // With a buffer, takes its size first (the normals need it); then
    // samples it, or nothing.
    void setPixelBuffer(graphics::Pixel2dBuffer* pixelBuffer);

    QIX_CLASS(Sampler2dDepthMap, DepthMap,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_Sampler2dDepthMap},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/Sampler2dDepthMap.kglsl\""}},
              .members = {{QIX_MEMBER(sampler)}, {QIX_MEMBER(resolution)}})
};

// A colour per direction, turned by the rotation on request.
class DirectionalMap : public qix::Object
{
public:
    graphics::Matrix3d rotationMatrix;

    QIX_CLASS(DirectionalMap, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_DirectionalMap},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/DirectionalMap.kglsl\""}},
              .members = {{QIX_MEMBER(rotationMatrix)}})
};

// A cube-map pixel buffer read by direction.
class SamplerCubeDirectionalMap : public DirectionalMap
{
public:
    graphics::SamplerCube sampler;
    qix::Boolean bottomToTop{true};
    qix::OwnedPointer<AlphaInterpreter> alphaInterpreter;

    // With a buffer, takes its orientation and the interpreter of its alpha
    // convention; then samples it, or nothing.
    void setPixelBuffer(graphics::PixelCubeMapBuffer* pixelBuffer);

    QIX_CLASS(SamplerCubeDirectionalMap, DirectionalMap,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_SamplerCubeDirectionalMap},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Texture/SamplerCubeDirectionalMap.kglsl\""}},
              .members = {{QIX_MEMBER(sampler)},
                          {QIX_MEMBER(bottomToTop), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(alphaInterpreter)}})
};

// A colour per 3D coordinate.
class Texture3d : public qix::Object
{
public:
    QIX_CLASS(Texture3d, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_Texture3d},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/Texture3d.kglsl\""},
                             {"creatableInteractively", "False"}})
};

// A 3D pixel buffer read as it is.
class Sampler3dTexture : public Texture3d
{
public:
    graphics::Sampler3d sampler;

    // Points the sampler at the buffer, or at nothing.
    void setPixelBuffer(graphics::Pixel3dBuffer* pixelBuffer);

    QIX_CLASS(Sampler3dTexture, Texture3d,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_Sampler3dTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/Sampler3dTexture.kglsl\""}},
              .members = {{QIX_MEMBER(sampler)}})
};
} // namespace kavel
