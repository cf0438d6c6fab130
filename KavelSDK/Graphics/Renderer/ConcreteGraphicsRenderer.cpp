#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Node/Camera.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/TransformFeedback.h>

#include <qix/containers/Buffer.h>
#include <qix/core/ExecutionContext.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace kavel
{
namespace
{
// Replaces the selection's contents by the list unless it holds that list already.
template <class Target, class Element>
void setSelectionContents(qix::Selection<Target>& selection, const std::vector<Element*>& list)
{
    const std::vector<qix::Object*> wanted(list.begin(), list.end());
    if (selection.getTargets() != wanted)
        selection.setElements(wanted, true);
}

// The mode's identifier ("passThrough"), or its number when it has none.
juce::String getBlendingModeIdentifier(int32_t mode)
{
    if (auto* modes = dynamic_cast<qix::EnumerationClass*>(BlendingMode::getStaticClass()))
    {
        const int index = modes->findElementIndexByValue(mode);
        if (index >= 0)
            return modes->getElementName(index);
    }
    return juce::String(mode);
}
} // namespace

qix::Ref<ConcreteGraphicsRenderer> ConcreteGraphicsRenderer::create(graphics::GraphicsContext& context)
{
    try
    {
        return qix::Ref<ConcreteGraphicsRenderer>(new ConcreteGraphicsRenderer(context));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

ConcreteGraphicsRenderer::ConcreteGraphicsRenderer(graphics::GraphicsContext& graphicsContext)
    : context(&graphicsContext),
      standardResources(GraphicsStandardResources::getInstance()),
      windowMatrices{getDefaultWindowMatrix()},
      modelMatrices{glm::mat4(1.0f)}
{
}

ConcreteGraphicsRenderer::~ConcreteGraphicsRenderer() = default;

const glm::mat4& ConcreteGraphicsRenderer::getDefaultWindowMatrix()
{
    static const glm::mat4 matrix(glm::vec4(2.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, -2.0f, 0.0f, 0.0f),
                                  glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(-1.0f, 1.0f, 0.0f, 1.0f));
    return matrix;
}

const glm::mat4& ConcreteGraphicsRenderer::getInverseDefaultWindowMatrix()
{
    static const glm::mat4 matrix(glm::vec4(0.5f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, -0.5f, 0.0f, 0.0f),
                                  glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(0.5f, 0.5f, 0.0f, 1.0f));
    return matrix;
}

// --- target ---------------------------------------------------------------------------------------------------------

void ConcreteGraphicsRenderer::setFrameBufferRenderer(FrameBufferRenderer* renderer)
{
    frameBufferRenderer = renderer;
    // Without a frame-buffer renderer the target is the viewport, read when
    // the next draw begins: a frame-buffer renderer that goes after the
    // graphics context (with the engine, at stop) must not make us ask it.
    if (renderer != nullptr)
        updateTargetResolution();
}

glm::ivec2 ConcreteGraphicsRenderer::getTargetResolution() const
{
    if (frameBufferRenderer != nullptr)
        return frameBufferRenderer->getResolution();
    return {static_cast<int>(globals.targetResolution.width.getValue()),
            static_cast<int>(globals.targetResolution.height.getValue())};
}

void ConcreteGraphicsRenderer::updateTargetResolution()
{
    if (frameBufferRenderer != nullptr)
    {
        const glm::ivec2 resolution = frameBufferRenderer->getResolution();
        globals.targetResolution.width.setValue(resolution.x, true);
        globals.targetResolution.height.setValue(resolution.y, true);
        return;
    }
    const juce::Rectangle<int> viewport = context->getViewport();
    globals.targetResolution.width.setValue(viewport.getWidth(), true);
    globals.targetResolution.height.setValue(viewport.getHeight(), true);
}

// --- matrices and camera -------------------------------------------------------------------------------------------

void ConcreteGraphicsRenderer::pushWindowMatrix(const glm::mat4& matrix)
{
    windowMatrices.push_back(windowMatrices.back() * matrix);
}

void ConcreteGraphicsRenderer::popWindowMatrix()
{
    windowMatrices.pop_back();
}

void ConcreteGraphicsRenderer::pushModelMatrix(const glm::mat4& matrix)
{
    modelMatrices.push_back(modelMatrices.back() * matrix);
}

void ConcreteGraphicsRenderer::popModelMatrix()
{
    modelMatrices.pop_back();
}

void ConcreteGraphicsRenderer::setCamera(const glm::mat4& projection, const glm::mat4& view, Camera* newCamera)
{
    globals.projection.setMatrix(projection);
    globals.view.setMatrix(view);
    camera.set(newCamera, false);
}

Camera* ConcreteGraphicsRenderer::getCamera() const
{
    return dynamic_cast<Camera*>(camera.get());
}

void ConcreteGraphicsRenderer::enterCamera()
{
    globals.insideCamera.setValue(true, true);
}

void ConcreteGraphicsRenderer::leaveCamera()
{
    globals.insideCamera.setValue(false, true);
}

bool ConcreteGraphicsRenderer::isInsideCamera() const
{
    return globals.insideCamera.getValue();
}

glm::mat4 ConcreteGraphicsRenderer::getModelToWindowMatrix() const
{
    const glm::mat4 window = getInverseDefaultWindowMatrix() * windowMatrices.back();
    if (!isInsideCamera())
        return window;
    return window * globals.projection.getMatrix() * globals.view.getMatrix() * modelMatrices.back();
}

// --- lights --------------------------------------------------------------------------------------------------------

void ConcreteGraphicsRenderer::pushLightShaders(const std::vector<LightShader*>& lights)
{
    lightShaders.insert(lightShaders.end(), lights.begin(), lights.end());
}

void ConcreteGraphicsRenderer::popLightShaders(int count)
{
    lightShaders.resize(lightShaders.size() - static_cast<size_t>(count));
}

void ConcreteGraphicsRenderer::getLightShaders(bool useDefault, std::vector<LightShader*>& lights) const
{
    lights = lightShaders;
    if (!useDefault || !lights.empty())
        return;
    // A fixed world direction, seen from the camera.
    const glm::vec4 d = globals.view.getMatrix() * glm::vec4(-0.2f, -0.3f, -0.4f, 0.0f);
    const glm::vec3 direction = glm::vec3(d) / glm::length(glm::vec3(d));
    defaultLightShader.direction.setValues(direction.x, direction.y, direction.z);
    lights.push_back(&defaultLightShader);
}

// --- transform-feedback captures and depth states --------------------------------------------------------------------

bool ConcreteGraphicsRenderer::pushTransformFeedback(graphics::TransformFeedback& capture, int32_t primitiveType)
{
    if (drawing)
        return false;
    if (!transformFeedbacks.empty() && !context->pauseTransformFeedback(transformFeedbacks.back().target))
        return false;
    transformFeedbacks.push_back({&capture, 0, primitiveType});
    return true;
}

void ConcreteGraphicsRenderer::popTransformFeedback()
{
    if (transformFeedbacks.back().state == 1)
        context->endTransformFeedback(transformFeedbacks.back().target);
    // The capture below stays paused until a draw binds another program.
    transformFeedbacks.pop_back();
}

void ConcreteGraphicsRenderer::pushDepthState(bool depthTest, bool depthWrite)
{
    DepthState previous;
    context->exchangeDepthTest(previous.test, previous.write, depthTest, depthWrite);
    depthStates.push_back(previous);
}

void ConcreteGraphicsRenderer::popDepthState()
{
    const DepthState previous = depthStates.back();
    context->setDepthTest(previous.test, previous.write);
    depthStates.pop_back();
}

void ConcreteGraphicsRenderer::pushVertexModifier(VertexModifier& modifier)
{
    vertexModifierStack.insert(vertexModifierStack.end() - static_cast<std::ptrdiff_t>(decoratorModifierCount),
                               &modifier);
}

void ConcreteGraphicsRenderer::popVertexModifier()
{
    // The last plain push; nothing when every entry is a decorator's.
    if (vertexModifierStack.size() > decoratorModifierCount)
        vertexModifierStack.erase(vertexModifierStack.end() - static_cast<std::ptrdiff_t>(decoratorModifierCount) - 1);
}

// Inserted before the entries of the decorators being drawn, which stand
// around this one: each of them acts on what this one leaves.
void ConcreteGraphicsRenderer::pushDecoratorVertexModifier(VertexModifier& modifier)
{
    pushVertexModifier(modifier);
    ++decoratorModifierCount;
}

void ConcreteGraphicsRenderer::popDecoratorVertexModifier()
{
    if (decoratorModifierCount == 0)
        return;
    vertexModifierStack.erase(vertexModifierStack.end() - static_cast<std::ptrdiff_t>(decoratorModifierCount));
    --decoratorModifierCount;
}

// --- draw cycle ----------------------------------------------------------------------------------------------------

BlendingModeTechnique* ConcreteGraphicsRenderer::getCurrentTechnique() const
{
    if (standardResources == nullptr)
        return nullptr;
    return standardResources->getBlendingModeTechnique(blendingModes.empty() ? BlendingMode::replace
                                                                             : blendingModes.back());
}

bool ConcreteGraphicsRenderer::beginDraw(FragmentColorShader& colorShader, graphics::GeometryShader* drawGeometryShader)
{
    BlendingModeTechnique* technique = getCurrentTechnique();
    if (technique == nullptr)
    {
        // A document can put a mode without technique (passThrough) on a
        // layer renderer: that draw is left out rather than run through none.
        const int32_t mode = blendingModes.empty() ? BlendingMode::replace : blendingModes.back();
        if (modesWithoutTechnique.insert(mode).second)
            qix::getCurrentExecutionContext().warning("No blending technique for mode "
                                                      + getBlendingModeIdentifier(mode));
        return false;
    }
    // The technique chooses its shader for the target it draws into.
    graphics::FrameBuffer* frameBuffer = frameBufferRenderer != nullptr ? frameBufferRenderer->frameBuffer : nullptr;
    drawing = true;
    updateTargetResolution();
    technique->begin(*context, frameBuffer);
    BlendFragmentShader* blendShader = technique->getBlendFragmentShader();
    // A depth-only pass runs no colour shader of the caller's unless that
    // shader writes the fragment depth itself.
    if (isDepthOnlyTarget() && !colorShader.getClass()->getBooleanAttribute("customFragDepth", false))
        blendShader->colorShader.set(standardResources->getUniformColorShader(glm::vec4(1.0f)), false);
    else
        blendShader->colorShader.set(&colorShader, false);
    geometryShader = drawGeometryShader;
    return true;
}

bool ConcreteGraphicsRenderer::isDepthOnlyTarget() const
{
    if (frameBufferRenderer == nullptr)
        return false;
    const auto& targets = frameBufferRenderer->parameters.renderTargets;
    return targets.size() == 1 && dynamic_cast<const graphics::DepthRenderTargetParameters*>(targets[0]) != nullptr;
}

void ConcreteGraphicsRenderer::endDraw()
{
    drawing = false;
    if (BlendingModeTechnique* technique = getCurrentTechnique())
    {
        if (BlendFragmentShader* blendShader = technique->getBlendFragmentShader())
            blendShader->colorShader.set(nullptr, false);
        technique->end(*context);
    }
    geometryShader = nullptr;
}

bool ConcreteGraphicsRenderer::prepareDraw()
{
    BlendingModeTechnique* technique = getCurrentTechnique();
    BlendFragmentShader* blendShader = technique != nullptr ? technique->getBlendFragmentShader() : nullptr;
    if (blendShader == nullptr)
        return false;
    const float z = static_cast<float>(drawDepth) * drawDepthStep;
    globals.window.setMatrix(windowMatrices.back() * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, z)));
    globals.model.setMatrix(modelMatrices.back());
    // The derived matrices are brought up to date by the binding, those the
    // program reads.
    setSelectionContents(blendShader->fragmentModifiers, fragmentModifierStack);
    if (geometryShader != nullptr)
    {
        setSelectionContents(vertexShaderWithGS.vertexModifiers, vertexModifierStack);
        return bindShaderChain(vertexShaderWithGS, geometryShader, *blendShader);
    }
    setSelectionContents(vertexShaderWithoutGS.vertexModifiers, vertexModifierStack);
    return bindShaderChain(vertexShaderWithoutGS, nullptr, *blendShader);
}

bool ConcreteGraphicsRenderer::bindShaderChain(graphics::VertexShader& vertexShader,
                                               graphics::GeometryShader* chainGeometryShader,
                                               graphics::FragmentShader& fragmentShader)
{
    Capture* capture = transformFeedbacks.empty() ? nullptr : &transformFeedbacks.back();
    bool changed = false;
    // A capturing pass rasterises nothing: no fragment stage.
    if (!context->bindShaderProgram(&vertexShader, chainGeometryShader, capture != nullptr ? nullptr : &fragmentShader,
                                    capture != nullptr ? capture->target : nullptr, &globals, changed))
        return false;
    if (capture == nullptr)
        return true;
    if (capture->state == 0)
    {
        if (!context->beginTransformFeedback(capture->target, capture->primitiveType, false))
            return false;
        capture->state = 1;
        return true;
    }
    if (changed && !context->resumeTransformFeedback(capture->target))
        return false;
    return true;
}

// --- draw calls ----------------------------------------------------------------------------------------------------

void ConcreteGraphicsRenderer::drawArrays(qix::BufferArray& arrays, int32_t primitiveType, int firstVertex,
                                          int vertexCount, int instanceCount)
{
    globals.numRenderingInstances.setValue(instanceCount, true);
    if (!prepareDraw())
        return;
    if (instanceCount == 1)
        context->drawArrays(&arrays, primitiveType, firstVertex, vertexCount);
    else if (instanceCount > 1)
        context->drawArraysInstanced(&arrays, primitiveType, firstVertex, vertexCount, instanceCount);
}

void ConcreteGraphicsRenderer::drawElements(qix::BufferArray& arrays, int32_t primitiveType, qix::Buffer& indices,
                                            int instanceCount)
{
    globals.numRenderingInstances.setValue(instanceCount, true);
    if (!prepareDraw())
        return;
    // Indices of 32 bits: a buffer that counts no elements of its own holds
    // four bytes each.
    const auto* counted = dynamic_cast<const qix::ResizableBuffer*>(&indices);
    const int count = static_cast<int>(counted != nullptr ? counted->getNumElements() : indices.getDataSize() / 4);
    if (instanceCount == 1)
        context->drawElements(&arrays, primitiveType, &indices, count, graphics::IndexBufferType::uint32, 0);
    else if (instanceCount > 1)
        context->drawElementsInstanced(&arrays, primitiveType, &indices, count, graphics::IndexBufferType::uint32, 0,
                                       instanceCount);
}

void ConcreteGraphicsRenderer::drawTransformFeedback(graphics::TransformFeedback& captured, int32_t primitiveType,
                                                     int instanceCount)
{
    globals.numRenderingInstances.setValue(instanceCount, true);
    if (!prepareDraw())
        return;
    if (instanceCount == 1)
        context->drawTransformFeedback(&captured, primitiveType);
    else if (instanceCount > 1)
        context->drawTransformFeedbackInstanced(&captured, primitiveType, instanceCount);
}

// --- shapes --------------------------------------------------------------------------------------------------------

void ConcreteGraphicsRenderer::pushShapeFrame(const glm::mat4& matrix)
{
    if (isInsideCamera())
        pushModelMatrix(matrix);
    else
        pushWindowMatrix(matrix);
}

void ConcreteGraphicsRenderer::popShapeFrame()
{
    if (isInsideCamera())
        popModelMatrix();
    else
        popWindowMatrix();
}

void ConcreteGraphicsRenderer::drawPoint(const glm::vec3& position, float size)
{
    if (standardResources == nullptr)
        return;
    // Not greater than 0, NaN included.
    if (!(size > 0.0f))
        size = 1.0f;
    context->setPointSize(size);
    pushShapeFrame(glm::translate(glm::mat4(1.0f), position));
    standardResources->pointGeometry.render(*this, graphics::GeometryType::points, 1);
    popShapeFrame();
    context->setPointSize(1.0);
}

void ConcreteGraphicsRenderer::drawDisc(const glm::vec3& center, float radius)
{
    if (standardResources == nullptr)
        return;
    const glm::mat4 matrix(glm::vec4(radius, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, radius, 0.0f, 0.0f),
                           glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(center, 1.0f));
    pushShapeFrame(matrix);
    standardResources->discGeometry.render(*this, graphics::GeometryType::triangles, 1);
    popShapeFrame();
}

void ConcreteGraphicsRenderer::drawLine(const glm::vec3& from, const glm::vec3& to)
{
    if (standardResources == nullptr)
        return;
    context->setLineSmoothing(false, 0);
    // (0, 0, 0) goes to `from`, (1, 0, 0) to `to`.
    const glm::mat4 matrix(glm::vec4(to - from, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                           glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(from, 1.0f));
    pushShapeFrame(matrix);
    standardResources->lineGeometry.render(*this, graphics::GeometryType::lines, 1);
    popShapeFrame();
    context->setLineSmoothing(false, 0);
}

void ConcreteGraphicsRenderer::drawArc(const glm::vec3& center, const glm::vec3& firstAxis, const glm::vec3& secondAxis,
                                       float startAngle, float endAngle)
{
    if (standardResources == nullptr)
        return;
    if (glm::length(firstAxis) == 0.0f && glm::length(secondAxis) == 0.0f)
        return;
    // A start after the end, or an angle that is not a number.
    if (!(startAngle <= endAngle))
        return;
    const glm::mat4 axes(glm::vec4(firstAxis, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f), glm::vec4(secondAxis, 0.0f),
                         glm::vec4(center, 1.0f));
    const glm::mat4 matrix = axes * glm::rotate(glm::mat4(1.0f), startAngle, glm::vec3(0.0f, 1.0f, 0.0f));
    pushVertexModifier(standardResources->sphericalToCartesianVertexModifier);
    pushShapeFrame(matrix);
    context->setLineSmoothing(false, 0);
    BufferArrayGeometry& arc = standardResources->arcGeometry;
    const float vertices = static_cast<float>(arc.getNumVertices());
    const float turns = (endAngle - startAngle) / glm::two_pi<float>();
    // In float, so that an endless arc is cut to the line before converting.
    const int count = static_cast<int>(std::min(vertices, std::trunc(turns * vertices)));
    drawArrays(arc.getBufferArray(), graphics::PrimitiveType::lineStrip, 0, count, 1);
    context->setLineSmoothing(false, 0);
    popShapeFrame();
    popVertexModifier();
}

void ConcreteGraphicsRenderer::drawQuad()
{
    if (standardResources != nullptr)
        standardResources->grid1Geometry.render(*this, graphics::GeometryType::triangles, 1);
}

void ConcreteGraphicsRenderer::drawTriangle(const glm::vec3& corner, const glm::vec3& firstEdge,
                                            const glm::vec3& secondEdge)
{
    if (standardResources == nullptr || glm::length(firstEdge) == 0.0f || glm::length(secondEdge) == 0.0f)
        return;
    const glm::mat4 edges(glm::vec4(firstEdge, 0.0f), glm::vec4(secondEdge, 0.0f), glm::vec4(0.0f, 0.0f, 1.0f, 0.0f),
                          glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    pushShapeFrame(glm::translate(glm::mat4(1.0f), corner) * edges);
    standardResources->triangleGeometry.render(*this, graphics::GeometryType::triangles, 1);
    popShapeFrame();
}

void ConcreteGraphicsRenderer::drawFullScreen(graphics::FragmentShader& shader)
{
    if (standardResources == nullptr)
        return;
    BufferArrayGeometry& quad = standardResources->grid1Geometry;
    if (quad.getPrimitives().size() == 0 || quad.getPrimitives()[0] == nullptr)
        return;
    bool changed = false;
    if (!context->bindShaderProgram(&simple2dVertexShader, nullptr, &shader, nullptr, nullptr, changed))
        return;
    globals.numRenderingInstances.setValue(1, true);
    GeometryPrimitive& primitive = *quad.getPrimitives()[0];
    context->drawElements(&quad.getBufferArray(), static_cast<int32_t>(primitive.type.getValue()),
                          &primitive.indexBuffer, static_cast<int>(primitive.indexBuffer.getNumElements()),
                          graphics::IndexBufferType::uint32, 0);
}

// --- front face and groups -------------------------------------------------------------------------------------------

void ConcreteGraphicsRenderer::flipFrontFace()
{
    context->setWindingOrder(context->getWindingOrder() == 1 ? 0 : 1);
}

bool ConcreteGraphicsRenderer::isFrontFaceClockwise() const
{
    return context->getWindingOrder() == 1;
}

void ConcreteGraphicsRenderer::beginGroup(int groupIndex, int groupCount)
{
    // Only the outermost group reaches the shaders.
    if (groupNesting == 0)
    {
        globals.numGroups.setValue(groupCount, true);
        globals.currentGroup.setValue(groupIndex, true);
    }
    ++groupNesting;
}

void ConcreteGraphicsRenderer::endGroup()
{
    if (--groupNesting == 0)
    {
        globals.numGroups.setValue(0, true);
        globals.currentGroup.setValue(0, true);
    }
}

// --- helpers -------------------------------------------------------------------------------------------------------

RendererMatrices ConcreteGraphicsRenderer::computeHelperTransform() const
{
    RendererMatrices matrices;
    matrices.window = getInverseDefaultWindowMatrix() * getWindowMatrix();
    matrices.projection = getProjectionMatrix();
    matrices.view = getViewMatrix();
    matrices.model = getModelMatrix();
    matrices.insideCamera = isInsideCamera();
    return matrices;
}

void ConcreteGraphicsRenderer::checkHelperLimit()
{
    if (helpers.size() < helperLimit)
        return;
    qix::getCurrentExecutionContext().information("ConcreteGraphicsRenderer::helper leak");
    helpers.clear();
}

void ConcreteGraphicsRenderer::addHelper(Element& element)
{
    if (!isCollectingHelpers())
        return;
    helpers.emplace_back(&element, computeHelperTransform());
    checkHelperLimit();
}

void ConcreteGraphicsRenderer::addHelpersFrom(HelpersHost* other)
{
    if (other == nullptr || !isCollectingHelpers())
        return;
    // A copy: the other host may be this one.
    const std::vector<HelperRecord> source = other->getHelpers();
    const RendererMatrices current = computeHelperTransform();
    const glm::mat4 placement =
        current.insideCamera ? current.window * current.projection * current.view * current.model : current.window;
    for (const HelperRecord& record : source)
    {
        HelperRecord& added = helpers.emplace_back(record);
        added.matrices.window = placement * record.matrices.window;
    }
    checkHelperLimit();
}

void ConcreteGraphicsRenderer::clearHelpers()
{
    drawDepth = 0;
    helpers.clear();
}
} // namespace kavel
