#include <Plugins/Node/Generator/Animation/ReferencedPC2FileNodeGeneratorAnimation.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/state/TransactionBuilder.h>

#include <cmath>

namespace kavel
{
// --- PC2VertexModifier -------------------------------------------------------------------------------------

int32_t PC2VertexModifier::getSampleCount(const PC2FileContent& content)
{
    const int64_t points = content.numVertices.getValue();
    if (points <= 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(content.positions.getNumElements()) / (3 * points));
}

void PC2VertexModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &data || variable == &fileFrameRate)
        if (const PC2FileContent* content = data.get())
        {
            const double rate = fileFrameRate.getValue();
            const int32_t samples = getSampleCount(*content);
            const double length = rate > 0.0 ? samples / rate : 0.0;
            const qix::ScopedVolatileTransaction transaction(&transport);
            transport.length.setValue(length, true);
        }
    VertexModifier::variableChanged(variable, origin);
}

// --- ReferencedPC2FileNodeGeneratorAnimation ---------------------------------------------------------------

ReferencedPC2FileNodeGeneratorAnimation::ReferencedPC2FileNodeGeneratorAnimation()
{
    vertexModifier.setOwner(this);
    applyNormals.setOwner(this);
    // The modifier's members the animation shows are its own: edited, saved
    // and told as the animation's, which hands their changes to the modifier.
    vertexModifier.transport.setOwner(this);
    vertexModifier.fileFrameRate.setOwner(this);
    positionsStage.modifier.set(&vertexModifier, false);
    normalsStage.modifier.set(&applyNormals, false);
    normalsStage.geometry.set(&positionsStage, false);
}

ReferencedPC2FileNodeGeneratorAnimation::~ReferencedPC2FileNodeGeneratorAnimation() = default;

int ReferencedPC2FileNodeGeneratorAnimation::getNormalsTextureSide(uint64_t numPositions)
{
    const uint64_t texels = 3 * numPositions;
    if (texels == 0)
        return 1;
    int e = static_cast<int>(std::floor(std::log2(static_cast<double>(texels)))) + 1;
    if (e < 2)
        e = 2;
    auto side = static_cast<uint64_t>(std::llround(std::sqrt(std::ldexp(1.0, e))));
    // Where rounding falls short, the smallest side that holds them all.
    if (side * side < texels)
    {
        side = static_cast<uint64_t>(std::ceil(std::sqrt(static_cast<double>(texels))));
        while (side * side < texels)
            ++side;
    }
    return static_cast<int>(side);
}

qix::Object* ReferencedPC2FileNodeGeneratorAnimation::findTransport() const
{
    return const_cast<StandalonePlayableCueTransport*>(&vertexModifier.transport);
}

bool ReferencedPC2FileNodeGeneratorAnimation::checkValidity(qix::SuccessStatus& result)
{
    if (!PC2FileLoaderElement::checkValidity(result))
        return false;
    if (message.isNotEmpty())
    {
        result.setError(message);
        return false;
    }
    return true;
}

bool ReferencedPC2FileNodeGeneratorAnimation::onPreload()
{
    if (!PC2FileLoaderElement::onPreload())
        return false;
    prepareNormalsFrameBuffer();
    return true;
}

void ReferencedPC2FileNodeGeneratorAnimation::onUnload()
{
    normalsRenderer.release();
    PC2FileLoaderElement::onUnload();
}

void ReferencedPC2FileNodeGeneratorAnimation::variableChanged(qix::Object* variable, qix::Object* origin)
{
    vertexModifier.variableChanged(variable, origin);
    PC2FileLoaderElement::variableChanged(variable, origin);
}

void ReferencedPC2FileNodeGeneratorAnimation::onContentChanged()
{
    PC2FileContent* content = loadedContent.get();
    if (content == nullptr)
        return;
    {
        const qix::ScopedVolatileTransaction transaction(&vertexModifier);
        vertexModifier.data.set(content, true);
    }
    if (auto* pc2File = dynamic_cast<PC2File*>(file.getTarget(true)))
    {
        const qix::ScopedVolatileTransaction transaction(pc2File);
        pc2File->numVertices.setValue(content->numVertices.getValue(), true);
        pc2File->numSamples.setValue(PC2VertexModifier::getSampleCount(*content), true);
    }
}

Geometry* ReferencedPC2FileNodeGeneratorAnimation::animateGeometry(BufferArrayGeometry& geometry)
{
    message.clear();
    uint64_t numPositions = 0;
    const qix::UInt32Buffer* table = geometry.getVertexToPositionIndices(numPositions);
    if (table == nullptr || numPositions == 0)
        message = noTopologyMessage;
    else if (const PC2FileContent* content = loadedContent.get())
    {
        if (static_cast<uint64_t>(content->numVertices.getValue()) != numPositions)
            message = "The input geometry and the PC2 file have different number of topology vertices ("
                      + juce::String(static_cast<juce::int64>(numPositions)) + " in geometry and "
                      + juce::String(content->numVertices.getValue()) + " in PC2 file)";
    }
    else
        return &geometry;

    vertexModifier.geometry.set(&geometry, false);
    positionsStage.geometry.set(&geometry, false);
    const int64_t frameNumber = getCurrentFrameNumber();
    if (frameNumber != lastNormalsFrame)
    {
        Sampler2dTexture* normals = renderNormalsTexture(positionsStage, message);
        applyNormals.normals.set(normals != nullptr ? &normals->sampler : nullptr, false);
        lastNormalsFrame = frameNumber;
    }
    applyNormals.geometry.set(&positionsStage, false);
    return &normalsStage;
}

void ReferencedPC2FileNodeGeneratorAnimation::prepareNormalsFrameBuffer()
{
    graphics::FrameBufferParameters& parameters = normalsRenderer.parameters;
    if (parameters.renderTargets.size() == 0)
    {
        // Half floats with alpha: OpenGL 3.3 renders into RGBA16F, not
        // into RGB16F. The alpha is left unused.
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                        graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr16Bits,
                                        false, true, 0);
        parameters.enableMipMapping.setValue(false, false);
    }
    normalsRenderer.skipFlush = true;
    normalsRenderer.initialize(getGraphicsContext(), this, getFriendlyName() + ": Recompute Normals", false);
}

Sampler2dTexture* ReferencedPC2FileNodeGeneratorAnimation::renderNormalsTexture(Geometry& positions,
                                                                                juce::String& error)
{
    ++normalsPasses;
    uint64_t numPositions = 0;
    if (positions.getVertexToPositionIndices(numPositions) == nullptr || numPositions == 0)
    {
        error = normalsNoTopologyMessage;
        return nullptr;
    }
    const int side = getNormalsTextureSide(numPositions);
    normalsShader.geometry.set(&positions, false);
    normalsShader.outputResolution.width.setValue(side, false);
    normalsShader.outputResolution.height.setValue(side, false);
    if (normalsRenderer.parameters.renderTargets.size() == 0)
        prepareNormalsFrameBuffer();
    normalsRenderer.setResolution(side, side);
    if (!normalsRenderer.bindFrameBuffer())
    {
        error = "Failed to start framebuffer rendering (not enough video memory ?)";
        return nullptr;
    }
    normalsRenderer.beginRender(glm::vec4(0.0f), false);
    GraphicsRenderer& renderer = *normalsRenderer.renderer;
    renderer.pushBlendingMode(BlendingMode::linearDodge);
    juce::String prepareMessage;
    positions.prepareRender(renderer, graphics::GeometryType::triangles, false, prepareMessage);
    if (!renderer.beginDraw(vertexColour, &normalsShader))
    {
        error = "Failed to start rendering pass !";
        renderer.popBlendingMode();
        normalsRenderer.endRender(-1);
        return nullptr;
    }
    positions.render(renderer, graphics::GeometryType::triangles, 1);
    renderer.endDraw();
    renderer.popBlendingMode();
    Sampler2dTexture* texture = normalsRenderer.endRenderToTexture(-1);
    if (texture == nullptr)
        error = "failed to grab the texture fromp framebuffer";
    return texture;
}

// --- ReferencedPC2FileNodeGeneratorAnimationClass ----------------------------------------------------------

void ReferencedPC2FileNodeGeneratorAnimationClass::declareVariables(qix::ExecutionContext& context)
{
    qix::DeclaredClass<ReferencedPC2FileNodeGeneratorAnimation>::declareVariables(context);
    copiedStart = getNumVariables();
    // The modifier's class may be declared after this one in the module.
    if (qix::Class* modifier = resolveClassExpression("PC2VertexModifier"))
        modifier->initialize();
    copyVariableDeclarations("PC2VertexModifier", firstCopied, -1);
}

qix::Object* ReferencedPC2FileNodeGeneratorAnimationClass::getVariable(qix::Object* instance, int index) const
{
    const auto& own = ReferencedPC2FileNodeGeneratorAnimation::getClassDeclaration().members;
    const int ownStart = copiedStart - static_cast<int>(own.size());
    if (index < ownStart)
        return qix::Class::getVariable(instance, index);
    if (instance == nullptr || index >= getNumVariables())
        return nullptr;
    auto* animation = static_cast<ReferencedPC2FileNodeGeneratorAnimation*>(instance);
    if (index < copiedStart)
        return own[static_cast<size_t>(index - ownStart)].member.get(*animation);
    return animation->getVertexModifier().getVariable(firstCopied + index - copiedStart);
}

bool ReferencedPC2FileNodeGeneratorAnimationClass::isVariableAtFixedPlace(int index) const
{
    const auto& own = ReferencedPC2FileNodeGeneratorAnimation::getClassDeclaration().members;
    const int ownStart = copiedStart - static_cast<int>(own.size());
    if (index < ownStart)
    {
        const qix::Class* base = getBaseClassIfKnown();
        return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
    }
    return index < copiedStart && own[static_cast<size_t>(index - ownStart)].member.isSet();
}

// --- PC2FileToReferencedNodeGenerator ----------------------------------------------------------------------

bool PC2FileToReferencedNodeGenerator::convertTyped(
    qix::ExecutionContext& /*context*/, const PC2File& source,
    qix::OwnedPointer<ReferencedPC2FileNodeGeneratorAnimation>& target) const
{
    qix::Class* animationClass = qix::findClass("ReferencedPC2FileNodeGeneratorAnimation");
    auto* animation = animationClass != nullptr
                          ? castTo<ReferencedPC2FileNodeGeneratorAnimation>(animationClass->createObject())
                          : nullptr;
    if (animation == nullptr)
        return false;
    target.set(animation, true);
    animation->file.setFile(const_cast<PC2File*>(&source));
    return true;
}
} // namespace kavel
