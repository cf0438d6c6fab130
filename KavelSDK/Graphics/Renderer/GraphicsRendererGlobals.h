#pragma once

#include <KavelSDK/Graphics/Renderer/BaseGeometryAttributes.kglsl.h>
#include <KavelSDK/Graphics/Renderer/GeometryAttributes.kglsl.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.kglsl.h>
#include <KavelSDK/Graphics/Renderer/VertexToFragmentAttributes.kglsl.h>

#include <graphics/Matrix.h>
#include <graphics/PreparedUniformBlock.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>

namespace kavel
{
// A vertex as capture passes store it, 18 floats a vertex (its dialect struct
// and the function that reads one back from a buffer texture).
class BaseGeometryAttributes : public qix::Object
{
    QIX_CLASS(BaseGeometryAttributes, Object,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Renderer_BaseGeometryAttributes},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Renderer/BaseGeometryAttributes.kglsl\""}})
};

// The vertex inputs of the renderer's vertex stages (its dialect struct).
class GeometryAttributes : public qix::Object
{
    QIX_CLASS(GeometryAttributes, Object,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Renderer_GeometryAttributes},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Renderer/GeometryAttributes.kglsl\""}})
};

// What the renderer's vertex stage hands to the fragments (its dialect struct).
class VertexToFragmentAttributes : public qix::Object
{
    QIX_CLASS(VertexToFragmentAttributes, Object,
              .attributes = {
                  {"shaderSourceCode", shadersource::Graphics_Renderer_VertexToFragmentAttributes},
                  {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Renderer/VertexToFragmentAttributes.kglsl\""}})
};

// The uniform block of every program the renderer binds. The renderer writes
// the primary values; the block derives the inverses and products itself, and
// only those whose inputs changed since they were last derived: all of them on
// an update, before a program's uniforms only those the program reads (a
// derived matrix no program reads is not derived for each draw). Rendering
// thread only.
class GraphicsRendererGlobals : public qix::Object, public graphics::PreparedUniformBlock
{
public:
    qix::PixelSize targetResolution;
    graphics::Matrix4d window;
    graphics::Matrix4d projection;
    graphics::Matrix4d view;
    graphics::Matrix4d model;
    qix::Boolean insideCamera;
    graphics::Matrix4d inverseWindow;
    graphics::Matrix4d inverseView;
    graphics::Matrix4d inverseModel;
    graphics::Matrix4d modelView;
    graphics::Matrix4d inverseModelView;
    graphics::Matrix4d projectionWindow;
    graphics::Matrix4d inverseProjectionWindow;
    graphics::Matrix4d modelViewProjectionWindow;
    graphics::Matrix4d inverseModelViewProjectionWindow;
    qix::PositiveInteger numGroups;
    qix::PositiveInteger currentGroup;
    qix::PositiveInteger numRenderingInstances;

    // Raised by a real change of their matrix, lowered by the next update; all
    // raised at first so that the first update computes everything.
    bool windowChanged = true;
    bool projectionChanged = true;
    bool viewChanged = true;
    bool modelChanged = true;

    // Recomputes the derived matrices whose inputs changed since they were
    // last derived, then lowers the four flags.
    void updateDerivedMatrices();

    // The same for the derived matrices among `members` (and those they are
    // made of); the others stay as they are until they are asked for.
    void prepareMembersRead(const std::vector<std::string>& members,
                            graphics::PreparedUniformBlock::Memo& memo) override;

    // Every member reports here (the declaration owns them all); only the four
    // primary matrices raise a flag.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    // The derived matrices whose inputs changed since they were last derived,
    // a bit each in declaration order.
    uint32_t outdated = 0;

    void updateDerived(uint32_t wanted);

public:
    QIX_CLASS(GraphicsRendererGlobals, Object,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Renderer_GraphicsRendererGlobals},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.kglsl\""}},
              .members = {{QIX_MEMBER(targetResolution)},
                          {QIX_MEMBER(window)},
                          {QIX_MEMBER(projection)},
                          {QIX_MEMBER(view)},
                          {QIX_MEMBER(model)},
                          {QIX_MEMBER(insideCamera)},
                          {QIX_MEMBER(inverseWindow), .readOnly = true},
                          {QIX_MEMBER(inverseView), .readOnly = true},
                          {QIX_MEMBER(inverseModel), .readOnly = true},
                          {QIX_MEMBER(modelView), .readOnly = true},
                          {QIX_MEMBER(inverseModelView), .readOnly = true},
                          {QIX_MEMBER(projectionWindow), .readOnly = true},
                          {QIX_MEMBER(inverseProjectionWindow), .readOnly = true},
                          {QIX_MEMBER(modelViewProjectionWindow), .readOnly = true},
                          {QIX_MEMBER(inverseModelViewProjectionWindow), .readOnly = true},
                          {QIX_MEMBER(numGroups)},
                          {QIX_MEMBER(currentGroup)},
                          {QIX_MEMBER(numRenderingInstances)}})
};
} // namespace kavel
