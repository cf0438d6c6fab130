#pragma once

// The vertex stage of the node module's probe programs: a quad over the whole
// target, its fragments knowing where they are (`uv`, 0 to 1), and a vertex
// record of plain values (`nodeProbeVertex`) for the probe stages that run
// masks, modifiers and fields on one vertex. A test library declares the
// includes, and the vertex stage when it draws with it.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <qix/core/ClassDeclaration.h>

namespace nodetest
{
class NodeProbeIncludes : public qix::Object
{
    QIX_CLASS(NodeProbeIncludes, Object,
              .attributes = {{"shaderIncludeNodeProbeTypes", sdkshadertest::shaderSourceLiteral(R"(
#include "VertexAttributes.kglsl"

struct NodeProbeVertexIn { vec2 position; vec4 color; };
struct NodeProbeVertexOut { vec4 position; vec4 color; vec2 uv; };

VertexAttributes nodeProbeVertex()
{
    VertexAttributes a;
    a.position = vec3(0.25, 0.5, 0.0);
    a.texCoord = vec2(0.0);
    a.color = vec4(0.0);
    a.normal = vec3(0.0, 0.0, 1.0);
    a.tangent = vec3(1.0, 0.0, 0.0);
    a.bitangent = vec3(0.0, 1.0, 0.0);
    a.seed = 0.0;
    a.scale = vec3(1.0);
    a.rotation = vec3(0.0);
    a.group = 0.0;
    a.age = 0.0;
    a.velocity = 1.0;
    a.mask = 1.0;
    a.vertexId = 0;
    return a;
}
)")}})
};

class NodeProbeVertex : public qix::Object
{
    QIX_CLASS(NodeProbeVertex, Object, .attributes = {{"shaderSourceCode", sdkshadertest::shaderSourceLiteral(R"(
#include "NodeProbeTypes.kglsl"
struct NodeProbeVertex
{
    NodeProbeVertexOut kglslMain(NodeProbeVertexIn v)
    {
        NodeProbeVertexOut o;
        o.position = vec4(v.position, 0.0, 1.0);
        o.color = v.color;
        o.uv = v.position * 0.5 + 0.5;
        return o;
    }
};
)")}})
};
} // namespace nodetest
