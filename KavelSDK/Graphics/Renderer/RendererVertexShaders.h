#pragma once

#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererWithGSVertexShader.kglsl.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererWithoutGSVertexShader.kglsl.h>
#include <KavelSDK/Graphics/Renderer/Simple2dVertexShader.kglsl.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectSelection.h>

namespace kavel
{
// The vertex stage of the renderer's draws without a geometry stage; its
// vertex modifiers run on every vertex in order (it does not own them).
class GraphicsRendererWithoutGSVertexShader : public graphics::VertexShader
{
public:
    qix::Selection<VertexModifier> vertexModifiers;

    QIX_CLASS(GraphicsRendererWithoutGSVertexShader, VertexShader,
              .attributes = {{"shaderSourceCode",
                              shadersource::Graphics_Renderer_GraphicsRendererWithoutGSVertexShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Renderer/GraphicsRendererWithoutGSVertexShader.kglsl\""}},
              .members = {{QIX_MEMBER(vertexModifiers)}})
};

// The vertex stage of the renderer's draws with a geometry stage: it hands the
// modified vertex records to that stage.
class GraphicsRendererWithGSVertexShader : public graphics::VertexShader
{
public:
    qix::Selection<VertexModifier> vertexModifiers;

    QIX_CLASS(GraphicsRendererWithGSVertexShader, VertexShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Renderer_GraphicsRendererWithGSVertexShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Renderer/GraphicsRendererWithGSVertexShader.kglsl\""}},
              .members = {{QIX_MEMBER(vertexModifiers)}})
};

// The vertex stage of full-target passes; it reads no uniform.
class Simple2dVertexShader : public graphics::VertexShader
{
    QIX_CLASS(Simple2dVertexShader, VertexShader,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Renderer_Simple2dVertexShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Renderer/Simple2dVertexShader.kglsl\""}})
};
} // namespace kavel
