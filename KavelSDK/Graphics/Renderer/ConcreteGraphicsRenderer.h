#pragma once

#include <qix/core/Class.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Node/Light.h>

#include <qix/containers/ObjectWeakPointer.h>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <set>
#include <vector>

namespace kavel
{
class BlendingModeTechnique;

// The renderer that really draws: it keeps the window and model matrix
// stacks, the camera and the stacks of render states, and turns each draw
// call into a program bound on its graphics context (the renderer's vertex
// stage with the vertex modifiers, an optional geometry stage, the blend
// fragment stage of the blending mode on top of the stack with the draw's
// colour shader and the fragment modifiers) and a draw of that context.
// Every program shares the renderer's uniform block.
//
// It draws into the frame buffer of the frame-buffer renderer set on it, or
// into the context's current one. Rendering thread only; nothing is locked.
// It declares no class of its own: its objects report GraphicsRenderer's.
class ConcreteGraphicsRenderer : public GraphicsRenderer
{
public:
    // A renderer drawing with the context and the standard resources of the
    // calling thread's service; none when it cannot be allocated.
    static qix::Ref<ConcreteGraphicsRenderer> create(graphics::GraphicsContext& context);

    explicit ConcreteGraphicsRenderer(graphics::GraphicsContext& context);
    ~ConcreteGraphicsRenderer() override;

    ConcreteGraphicsRenderer(const ConcreteGraphicsRenderer&) = delete;
    ConcreteGraphicsRenderer& operator=(const ConcreteGraphicsRenderer&) = delete;

    // Maps the unit square of the target (x right, y down) onto clip space,
    // and back.
    static const glm::mat4& getDefaultWindowMatrix();
    static const glm::mat4& getInverseDefaultWindowMatrix();
    // Each advanceDrawDepth moves the following draws this far in z, before
    // the window matrix.
    static constexpr float drawDepthStep = -2.5e-5f;
    // The helper list is emptied when it reaches this many records.
    static constexpr size_t helperLimit = 1000;

    graphics::GraphicsContext* getGraphicsContext() const override { return context; }
    void setFrameBufferRenderer(FrameBufferRenderer* renderer) override;
    FrameBufferRenderer* getFrameBufferRenderer() const override { return frameBufferRenderer; }
    glm::ivec2 getTargetResolution() const override;

    void pushWindowMatrix(const glm::mat4& matrix) override;
    void popWindowMatrix() override;

    void setCamera(const glm::mat4& projection, const glm::mat4& view, Camera* camera) override;
    Camera* getCamera() const override;
    void enterCamera() override;
    void leaveCamera() override;
    bool isInsideCamera() const override;

    void pushLightShaders(const std::vector<LightShader*>& lights) override;
    void popLightShaders(int count) override;
    void getLightShaders(bool useDefault, std::vector<LightShader*>& lights) const override;

    void advanceDrawDepth() override { ++drawDepth; }

    void pushModelMatrix(const glm::mat4& matrix) override;
    void popModelMatrix() override;

    glm::mat4 getWindowMatrix() const override { return windowMatrices.back(); }
    glm::mat4 getProjectionMatrix() const override { return globals.projection.getMatrix(); }
    glm::mat4 getViewMatrix() const override { return globals.view.getMatrix(); }
    glm::mat4 getModelMatrix() const override { return modelMatrices.back(); }
    glm::mat4 getModelToWindowMatrix() const override;

    bool pushTransformFeedback(graphics::TransformFeedback& capture, int32_t primitiveType) override;
    void popTransformFeedback() override;

    void pushDepthState(bool depthTest, bool depthWrite) override;
    void popDepthState() override;

    void pushBlendingMode(int32_t mode) override { blendingModes.push_back(mode); }
    void popBlendingMode() override { blendingModes.pop_back(); }

    void pushVertexModifier(VertexModifier& modifier) override;
    void popVertexModifier() override;
    void pushDecoratorVertexModifier(VertexModifier& modifier) override;
    void popDecoratorVertexModifier() override;
    void pushFragmentModifier(FragmentModifier& modifier) override { fragmentModifierStack.push_back(&modifier); }
    void popFragmentModifier() override { fragmentModifierStack.pop_back(); }

    // False, with a warning the first time for each mode, when the blending
    // mode on top of the stack has no technique (passThrough, or a technique
    // class that is not registered): the draw does not open, and its draw
    // calls and endDraw do nothing.
    bool beginDraw(FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader) override;
    bool isDrawing() const override { return drawing; }
    void endDraw() override;

    void drawPoint(const glm::vec3& position, float size) override;
    void drawDisc(const glm::vec3& center, float radius) override;
    void drawLine(const glm::vec3& from, const glm::vec3& to) override;
    void drawArc(const glm::vec3& center, const glm::vec3& firstAxis, const glm::vec3& secondAxis, float startAngle,
                 float endAngle) override;
    void drawQuad() override;
    void drawTriangle(const glm::vec3& corner, const glm::vec3& firstEdge, const glm::vec3& secondEdge) override;
    void drawArrays(qix::BufferArray& arrays, int32_t primitiveType, int firstVertex, int vertexCount,
                    int instanceCount) override;
    void drawElements(qix::BufferArray& arrays, int32_t primitiveType, qix::Buffer& indices,
                      int instanceCount) override;
    void drawTransformFeedback(graphics::TransformFeedback& captured, int32_t primitiveType,
                               int instanceCount) override;
    void drawFullScreen(graphics::FragmentShader& shader) override;

    GraphicsStandardResources* getStandardResources() override { return standardResources; }

    bool bindShaderChain(graphics::VertexShader& vertexShader, graphics::GeometryShader* geometryShader,
                         graphics::FragmentShader& fragmentShader) override;

    void flipFrontFace() override;
    bool isFrontFaceClockwise() const override;

    void beginGroup(int groupIndex, int groupCount) override;
    void endGroup() override;

    // Collects only while the rendering service of the calling thread
    // collects helpers.
    void addHelper(Element& element) override;
    void addHelpersFrom(HelpersHost* other) override;
    // Also brings the draw depth back to 0.
    void clearHelpers() override;
    const std::vector<HelperRecord>& getHelpers() const override { return helpers; }

    // The matrices a helper recorded now carries: the window relative to the
    // whole target, the camera's, the model matrix, inside the camera or not.
    RendererMatrices computeHelperTransform() const;

    // The uniform block every program of the renderer reads.
    const GraphicsRendererGlobals& getGlobals() const noexcept { return globals; }
    uint64_t getDrawDepth() const noexcept { return drawDepth; }

private:
    // A capture of the following draws' vertices; begun at the next bind.
    struct Capture
    {
        graphics::TransformFeedback* target = nullptr;
        int32_t state = 0; // 0: not begun, 1: begun
        int32_t primitiveType = 0;
    };
    struct DepthState
    {
        bool test = false;
        bool write = false;
    };

    graphics::GraphicsContext* context = nullptr;
    GraphicsStandardResources* standardResources = nullptr;
    GraphicsRendererGlobals globals;
    GraphicsRendererWithoutGSVertexShader vertexShaderWithoutGS;
    GraphicsRendererWithGSVertexShader vertexShaderWithGS;
    Simple2dVertexShader simple2dVertexShader;
    // Its direction follows the view whenever the default light is asked for.
    mutable DefaultLightShader defaultLightShader;
    qix::ObjectWeakPointer camera;
    std::vector<glm::mat4> windowMatrices;
    uint64_t drawDepth = 0;
    std::vector<glm::mat4> modelMatrices;
    std::vector<LightShader*> lightShaders;
    std::vector<int32_t> blendingModes;
    std::vector<DepthState> depthStates;
    // In the order the vertex stage runs them. The last
    // `decoratorModifierCount` entries are those of the decorating geometries
    // being drawn, the innermost first; plain pushes go before them.
    std::vector<VertexModifier*> vertexModifierStack;
    size_t decoratorModifierCount = 0;
    std::vector<FragmentModifier*> fragmentModifierStack;
    FrameBufferRenderer* frameBufferRenderer = nullptr;
    bool drawing = false;
    uint64_t groupNesting = 0;
    std::vector<Capture> transformFeedbacks;
    graphics::GeometryShader* geometryShader = nullptr;
    std::vector<HelperRecord> helpers;
    // The blending modes already reported for having no technique.
    std::set<int32_t> modesWithoutTechnique;

    // The technique of the mode on top of the stack (replace when empty);
    // none for a mode without one.
    BlendingModeTechnique* getCurrentTechnique() const;
    void updateTargetResolution();
    // Whether the frame-buffer renderer set has one render target, of depth.
    bool isDepthOnlyTarget() const;
    // Writes the matrices and modifiers of a draw call and binds its program;
    // false when nothing may be drawn.
    bool prepareDraw();
    // Pushes a shape's matrix on the model stack inside a camera, else on the
    // window stack; popShapeFrame undoes it.
    void pushShapeFrame(const glm::mat4& matrix);
    void popShapeFrame();
    // Empties the list, with a message, when it reached the limit.
    void checkHelperLimit();
};
} // namespace kavel
