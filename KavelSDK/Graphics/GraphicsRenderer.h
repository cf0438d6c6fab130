#pragma once

#include <KavelSDK/Graphics/HelpersHost.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/core/Object.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace qix
{
class Buffer;
class BufferArray;
class Color;
} // namespace qix

namespace graphics
{
class FragmentShader;
class GeometryShader;
class GraphicsContext;
class TransformFeedback;
class VertexShader;
} // namespace graphics

namespace kavel
{
class Camera;
class FragmentColorShader;
class FragmentModifier;
class FrameBufferRenderer;
class Geometry;
class GraphicsStandardResources;
class LightShader;
class Texture;
class Transform2d;
class FrameWrapModes;
class VertexModifier;

// The one drawing interface everything that draws receives: window and
// model matrix stacks, a camera, stacks of render states, the scene's
// lights, draws that take their colour from a fragment colour shader,
// standard shapes, raw array draws, group counters and the standard
// resources; as a helpers host it collects the helpers drawn over the
// output afterwards.
//
// Window coordinates are the unit square of the target, (0, 0) top-left.
// Every push is matched by a pop from the same caller, and draws lie
// between a successful beginDraw and its endDraw. The defaults below are
// those of a renderer that draws nothing.
class GraphicsRenderer : public qix::Object, public HelpersHost
{
public:
    virtual graphics::GraphicsContext* getGraphicsContext() const { return nullptr; }
    virtual void setFrameBufferRenderer(FrameBufferRenderer* /*renderer*/) {}
    virtual FrameBufferRenderer* getFrameBufferRenderer() const { return nullptr; }
    // Pixels of the frame-buffer renderer's target when one is set, else of
    // the context's viewport.
    virtual glm::ivec2 getTargetResolution() const = 0;

    // New top = current top × matrix: the pushed matrix acts first.
    virtual void pushWindowMatrix(const glm::mat4& /*matrix*/) {}
    virtual void popWindowMatrix() {}

    virtual void setCamera(const glm::mat4& projection, const glm::mat4& view, Camera* camera) = 0;
    virtual Camera* getCamera() const = 0;
    // Between these two, draws are 3D: projection, view and model apply.
    virtual void enterCamera() {}
    virtual void leaveCamera() {}
    virtual bool isInsideCamera() const = 0;

    virtual void pushLightShaders(const std::vector<LightShader*>& lights) = 0;
    virtual void popLightShaders(int count) = 0;
    // Copies the current lights into the list; with useDefault and no
    // light, the renderer's own default light.
    virtual void getLightShaders(bool useDefault, std::vector<LightShader*>& lights) const = 0;

    // Later 2D draws lie slightly in front of earlier ones.
    virtual void advanceDrawDepth() {}

    virtual void pushModelMatrix(const glm::mat4& /*matrix*/) {}
    virtual void popModelMatrix() {}

    virtual glm::mat4 getWindowMatrix() const { return glm::mat4(1.0f); }
    virtual glm::mat4 getProjectionMatrix() const { return glm::mat4(1.0f); }
    virtual glm::mat4 getViewMatrix() const { return glm::mat4(1.0f); }
    virtual glm::mat4 getModelMatrix() const { return glm::mat4(1.0f); }
    virtual glm::mat4 getModelToWindowMatrix() const = 0;

    // Captures the vertices of the following draws; false inside an open
    // draw or when the capture below cannot be paused.
    virtual bool pushTransformFeedback(graphics::TransformFeedback& /*capture*/, int32_t /*primitiveType*/)
    {
        return false;
    }
    virtual void popTransformFeedback() {}

    virtual void pushDepthState(bool /*depthTest*/, bool /*depthWrite*/) {}
    virtual void popDepthState() {}

    // A BlendingMode value: the mode of the following draws (replace when
    // none is pushed).
    virtual void pushBlendingMode(int32_t /*mode*/) {}
    virtual void popBlendingMode() {}

    // The vertex stage of the following draws runs the pushed modifiers in
    // push order.
    virtual void pushVertexModifier(VertexModifier& /*modifier*/) {}
    virtual void popVertexModifier() {}
    // The modifier of a geometry that decorates another, pushed around the
    // decorated geometry's render: it acts after every modifier pushed before
    // it and also after those pushed until its pop, so that in a chain of
    // decorators the innermost modifier acts first and each decorator
    // modifies what the geometry it decorates draws. A renderer that keeps no
    // order takes these as a plain push and pop.
    virtual void pushDecoratorVertexModifier(VertexModifier& modifier) { pushVertexModifier(modifier); }
    virtual void popDecoratorVertexModifier() { popVertexModifier(); }
    virtual void pushFragmentModifier(FragmentModifier& /*modifier*/) {}
    virtual void popFragmentModifier() {}

    // Opens a draw whose fragments take their colour from the shader, with
    // the geometry stage given or none. On false the caller neither draws
    // nor calls endDraw.
    virtual bool beginDraw(FragmentColorShader& /*colorShader*/, graphics::GeometryShader* /*geometryShader*/)
    {
        return true;
    }
    virtual bool isDrawing() const { return true; }
    virtual void endDraw() {}

    virtual void drawPoint(const glm::vec3& /*position*/, float /*size*/) {}
    virtual void drawDisc(const glm::vec3& /*center*/, float /*radius*/) {}
    virtual void drawLine(const glm::vec3& /*from*/, const glm::vec3& /*to*/) {}
    // The arc of the ellipse around the centre with those two axes between
    // the two angles (radians); nothing for two zero axes or a start after
    // the end.
    virtual void drawArc(const glm::vec3& /*center*/, const glm::vec3& /*firstAxis*/, const glm::vec3& /*secondAxis*/,
                         float /*startAngle*/, float /*endAngle*/)
    {
    }
    // The unit square (0, 0)-(1, 1).
    virtual void drawQuad() {}
    // The triangle spanned by the two edges from the corner; nothing when
    // either edge is zero.
    virtual void drawTriangle(const glm::vec3& /*corner*/, const glm::vec3& /*firstEdge*/,
                              const glm::vec3& /*secondEdge*/)
    {
    }
    // One plain draw for one instance, an instanced draw for more, nothing
    // for none.
    virtual void drawArrays(qix::BufferArray& /*arrays*/, int32_t /*primitiveType*/, int /*firstVertex*/,
                            int /*vertexCount*/, int /*instanceCount*/)
    {
    }
    virtual void drawElements(qix::BufferArray& /*arrays*/, int32_t /*primitiveType*/, qix::Buffer& /*indices*/,
                              int /*instanceCount*/)
    {
    }
    virtual void drawTransformFeedback(graphics::TransformFeedback& /*captured*/, int32_t /*primitiveType*/,
                                       int /*instanceCount*/)
    {
    }
    // Fills the whole target, whatever the matrices.
    virtual void drawFullScreen(graphics::FragmentShader& /*shader*/) {}

    virtual GraphicsStandardResources* getStandardResources() = 0;

    virtual bool bindShaderChain(graphics::VertexShader& /*vertexShader*/, graphics::GeometryShader* /*geometryShader*/,
                                 graphics::FragmentShader& /*fragmentShader*/)
    {
        return false;
    }

    virtual void flipFrontFace() = 0;
    virtual bool isFrontFaceClockwise() const = 0;

    // Exposes the group index and count to shaders; nested calls only count.
    virtual void beginGroup(int groupIndex, int groupCount) = 0;
    virtual void endGroup() = 0;

    // Pushes the normal blending mode and begins a draw in the standard
    // uniform colour shader set to the colour; false, with the mode popped
    // again, when the draw cannot begin. endColorDraw ends that draw and pops
    // the mode. Virtual so that a renderer can record them.
    virtual bool beginUniformColorDraw(const glm::vec4& color);
    virtual void endColorDraw();
    // beginUniformColorDraw in the opaque colour; a colour of zero red, green
    // and blue (the colour not set) draws in white.
    bool beginColorDraw(const qix::Color& color);

    // Takes on the state of the record (window matrix, camera without an
    // element, model matrix, inside the camera when the record was), and
    // undoes it in reverse: to draw a helper where it was recorded.
    void pushMatrices(const RendererMatrices& matrices);
    void popMatrices(const RendererMatrices& matrices);

    void pushVertexModifiers(const std::vector<VertexModifier*>& modifiers);
    void popVertexModifiers(int count);

    // A line from `from` to `to` with a head at `to`, in the plane the
    // normal is perpendicular to; nothing for a zero normal or from == to.
    void drawArrow(const glm::vec3& from, const glm::vec3& to, const glm::vec3& normal);
    // Dashes and gaps from `from`, starting with a dash; the last dash ends
    // at `to`. Nothing for a dash of 0 or less, one line for a gap of 0 or
    // less, and for a line of more than maxDashesPerLine dashes.
    void drawDashedLine(const glm::vec3& from, const glm::vec3& to, float dashLength, float gapLength);
    static constexpr double maxDashesPerLine = 1.0e6;

    // Draws the primitives of one graphics::GeometryType of the geometry,
    // once, in the colour of the shader; nothing when the geometry cannot be
    // prepared for this renderer or the draw cannot begin.
    void drawGeometry(FragmentColorShader& colorShader, Geometry& geometry, int32_t geometryType);
    // The same in the standard texture shader showing the texture at the opacity.
    void drawGeometryWithTexture(Texture* texture, Geometry& geometry, int32_t geometryType, double opacity);
    // The texture over the unit quad. Its helpers are collected even when
    // the draw cannot begin.
    void drawTexture(Texture* texture, double opacity);
    // The texture over the transformed unit quad; its helpers are recorded
    // under the transform's matrix.
    void drawTextureOnTransform(Texture* texture, Transform2d* transform, double opacity);
    // Inside an open draw: the unit quad seen through the transform. A
    // homogeneous transform moves one quad, any other one warps the
    // standard 100-cell grid vertex by vertex, none draws the unit quad.
    void drawTransformGeometry(Transform2d* transform);
    // The texture seen through the transform: its transformed quad alone
    // with the default wrap modes, else the whole target, the wrap modes
    // filling what lies outside the transformed texture.
    void drawTransformedTexture(Texture* texture, Transform2d* transform, double opacity,
                                const FrameWrapModes& wrapModes);

    QIX_CLASS(GraphicsRenderer, Object, .abstract = true)
};
} // namespace kavel
