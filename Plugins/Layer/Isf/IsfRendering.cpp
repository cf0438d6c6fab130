#include <Plugins/Layer/Isf/IsfRendering.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/StateObject.h>
#include <qix/state/DynamicVariable.h>

#include <algorithm>

namespace kavel
{
// --- texts ---------------------------------------------------------------------------------------------------------

namespace isftext
{
juce::String uniformDeclarations(const IsfFileContent& content)
{
    juce::String text;
    if (content.usesTime.getValue())
        text << "uniform float TIME;\n";
    for (const IsfInput& input : content.inputs)
        text << "uniform " << input.glslType << " " << input.name << ";\n";
    for (const IsfImportedImage& image : content.importedImages)
        text << "uniform Texture " << image.name << ";\n";
    return text;
}

juce::String samplingDefinitions()
{
    // A point lookup: a footprint of 0.00001 along each axis, the vertical
    // axis turned from bottom-up into top-down.
    return "mat3 isfuv2kglsl(vec2 uv)\n"
           "{\n"
           "    return mat3(vec3(0.00001, 0.0, 0.0), vec3(0.0, 0.00001, 0.0), vec3(uv.x, 1.0 - uv.y, 1.0));\n"
           "}\n"
           "#define IMG_THIS_PIXEL(isfImage) isfImage.compute(isfuv2kglsl(vv_FragNormCoord))\n"
           "#define IMG_THIS_NORM_PIXEL(isfImage) isfImage.compute(isfuv2kglsl(vv_FragNormCoord))\n"
           "#define IMG_PIXEL(isfImage, isfPixel) "
           "isfImage.compute(isfuv2kglsl((isfPixel) / vec2(isfImage.getResolution())))\n"
           "#define IMG_NORM_PIXEL(isfImage, isfUv) isfImage.compute(isfuv2kglsl(isfUv))\n"
           "#define IMG_SIZE(isfImage) vec2(isfImage.getResolution())\n";
}

juce::String versionLine(const IsfFileContent& content)
{
    return content.isfVersion.getValue().startsWith("2") ? "#define isf_FragNormCoord vv_FragNormCoord\n"
                                                         : juce::String();
}

juce::String vertexText(const IsfFileContent& content)
{
    juce::String text = uniformDeclarations(content);
    text << versionLine(content) << "vec4 gl_Position;\nvec2 vv_FragNormCoord;\n"
         << samplingDefinitions() << content.vertexSourceCode.getValue();
    return text;
}

juce::String fragmentText(const IsfFileContent& content)
{
    juce::String text = uniformDeclarations(content);
    for (const IsfPass& pass : content.passes)
        if (pass.target.isNotEmpty())
            text << "uniform Texture " << pass.target << ";\n";
    text << versionLine(content) << "vec2 gl_FragCoord;\nvec2 vv_FragNormCoord;\nvec4 gl_FragColor;\n"
         << samplingDefinitions() << content.glslCode;
    return text;
}
} // namespace isftext

// --- passes --------------------------------------------------------------------------------------------------------

void IsfRendererPass::release()
{
    frameBuffer.release();
    secondFrameBuffer.release();
}

namespace
{
// Exactly one colour target: straight alpha, rows bottom to top.
void setColorTarget(FrameBufferRenderer& buffer, bool isFloat)
{
    const int64_t pixelType = isFloat ? graphics::PixelType::hdr32Bits : graphics::PixelType::clamped8Bits;
    graphics::FrameBufferParameters& parameters = buffer.parameters;
    auto* color = parameters.renderTargets.size() == 1
                      ? dynamic_cast<graphics::ColorRenderTargetParameters*>(parameters.renderTargets[0])
                      : nullptr;
    if (color != nullptr && color->targetType.getValue() == graphics::RenderTargetType::pixel2dBuffer
        && color->components.getValue() == graphics::PixelComponents::colorWithAlpha
        && color->type.getValue() == pixelType && !color->premultipliedAlpha.getValue()
        && color->bottomToTop.getValue())
        return;
    parameters.renderTargets.clear(true);
    parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                    graphics::PixelComponents::colorWithAlpha, pixelType, false, true,
                                    graphics::CubeFace::positiveX);
}

template <class Stage>
void setPassTexts(Stage& stage, const juce::String& text, qix::DynamicVariableVector* variables, int index)
{
    stage.dynamicVariables = variables;
    stage.PASSINDEX.setValue(index);
    if (stage.sourceCode.getValue() != text)
        stage.sourceCode.setValue(text, true);
}

juce::String glslNameOf(const qix::DynamicVariable& variable)
{
    for (const auto& [key, value] : variable.parameters.getEntries())
        if (const auto* state = qix::Object::castTo<qix::StateObject>(value);
            key != nullptr && key->toString() == "glslName" && state != nullptr && state->getState() != nullptr)
            return state->getState()->getString();
    return {};
}

// The largest side the context can render, or the format's own limit.
float largestSide(graphics::GraphicsContext* context)
{
    float side = IsfFileContent::maximumPassSide;
    if (auto* gl = dynamic_cast<graphics::GLGraphicsContext*>(context))
        if (graphics::GLFunctions* functions = gl->getCurrentFunctions())
            if (const int largest = functions->getMaxTextureSize(); largest > 0)
                side = std::min(side, static_cast<float>(largest));
    return side;
}
} // namespace

// --- renderer ------------------------------------------------------------------------------------------------------

IsfRenderer::IsfRenderer()
{
    quality.setOwner(this);
    outputPass.setOwner(this);
    qualityEditable.setOwner(this);
}

IsfRenderer::~IsfRenderer()
{
    clear();
}

UniformTexture* IsfRenderer::getFallbackTexture() const
{
    // The rendering service's opaque black: one object for every renderer,
    // which lives as long as the classes it is drawn with.
    for (const std::unique_ptr<IsfRendererPass>& pass : renderPasses)
        if (ConcreteGraphicsRenderer* drawing = pass->frameBuffer.renderer.get())
            if (GraphicsStandardResources* resources = drawing->getStandardResources())
                return &resources->blackTexture;
    return nullptr;
}

void IsfRenderer::clear()
{
    for (const std::unique_ptr<IsfRendererPass>& pass : renderPasses)
        pass->release();
    renderPasses.clear();
    content.set(nullptr, false);
}

void IsfRenderer::buildPasses(graphics::GraphicsContext* graphicsContext, IsfFileContent* newContent,
                              qix::DynamicVariableVector* newVariables)
{
    content.set(newContent, true);
    variables.set(newVariables, true);
    const size_t count = newContent != nullptr ? newContent->passes.size() : 0;
    while (renderPasses.size() > count)
    {
        renderPasses.back()->release();
        renderPasses.pop_back();
    }
    while (renderPasses.size() < count)
        renderPasses.push_back(std::make_unique<IsfRendererPass>());

    juce::StringArray targets;
    if (newContent != nullptr)
    {
        const juce::String vertex = isftext::vertexText(*newContent);
        const juce::String fragment = isftext::fragmentText(*newContent);
        for (size_t i = 0; i < count; ++i)
        {
            const IsfPass& description = newContent->passes[i];
            IsfRendererPass& pass = *renderPasses[i];
            targets.add(description.target);
            setPassTexts(*pass.vertexStage, vertex, newVariables, static_cast<int>(i));
            setPassTexts(*pass.fragmentStage, fragment, newVariables, static_cast<int>(i));
            setColorTarget(pass.frameBuffer, description.isFloat);
            pass.frameBuffer.initialize(graphicsContext, this, description.target, false);
            if (description.persistent)
            {
                setColorTarget(pass.secondFrameBuffer, description.isFloat);
                pass.secondFrameBuffer.initialize(graphicsContext, this, description.target + "-2", false);
            }
        }
    }
    outputPass.setChoices(targets);
    // A content without pass has no quality to edit.
    const bool editable = count > 0 && newContent->passes.back().target.isEmpty();
    if (qualityEditable.getValue() != editable)
        qualityEditable.setValue(editable, true);
}

void IsfRenderer::prepareImageInputs(int64_t /*frameNumber*/)
{
    qix::DynamicVariableVector* vector = variables.get();
    for (int v = 0; vector != nullptr && v < vector->size(); ++v)
    {
        const qix::DynamicVariable* variable = vector->getElement(v);
        auto* pointer =
            variable != nullptr ? qix::Object::castTo<qix::ObjectOwnedPointer>(variable->getValue()) : nullptr;
        auto* element = pointer != nullptr ? qix::Object::castTo<Element>(pointer->get()) : nullptr;
        if (element == nullptr)
            continue;
        if (!element->isLoaded())
            element->preloadAndActivate(findEngine(this), false);
        auto* generator = qix::Object::castTo<LayerGenerator>(element);
        if (generator == nullptr)
            continue;
        // A picture missing this frame reads as opaque black rather than
        // failing the whole program.
        Texture* texture = generator->updateTexture();
        const juce::String name = glslNameOf(*variable);
        if (name.isEmpty())
            continue;
        Texture* bound = texture != nullptr ? texture : getFallbackTexture();
        for (const std::unique_ptr<IsfRendererPass>& pass : renderPasses)
        {
            pass->vertexStage->setTextureUniform(name, bound);
            pass->fragmentStage->setTextureUniform(name, bound);
        }
    }
}

Texture* IsfRenderer::render(glm::vec2 defaultSize, int64_t frameNumber, Texture* inputTexture)
{
    IsfFileContent* shown = content.get();
    if (shown == nullptr || renderPasses.empty())
        return nullptr;
    const size_t count = std::min(renderPasses.size(), shown->passes.size());
    if (count == 0)
        return nullptr;

    const juce::Time now = juce::Time::getCurrentTime();
    const double seconds =
        (now.getHours() * 60.0 + now.getMinutes()) * 60.0 + now.getSeconds() + now.getMilliseconds() / 1000.0;
    const glm::vec4 date(static_cast<float>(now.getYear()), static_cast<float>(now.getMonth()),
                         static_cast<float>(now.getDayOfMonth()), static_cast<float>(seconds));

    prepareImageInputs(frameNumber);

    Texture* fallback = getFallbackTexture();
    const bool odd = (frameNumber & 1) != 0;
    Texture* result = nullptr;
    for (size_t g = 0; g < count; ++g)
    {
        IsfRendererPass& pass = *renderPasses[g];
        const IsfPass& description = shown->passes[g];

        for (size_t i = 0; i < count; ++i)
        {
            const IsfPass& other = shown->passes[i];
            if (other.target.isEmpty())
                continue;
            Texture* chosen = fallback;
            if (i < g || other.persistent)
            {
                FrameBufferRenderer& read =
                    other.persistent && !odd ? renderPasses[i]->secondFrameBuffer : renderPasses[i]->frameBuffer;
                if (!read.outputTextures.empty() && read.outputTextures[0] != nullptr)
                    chosen = read.outputTextures[0].get();
            }
            pass.vertexStage->setTextureUniform(other.target, chosen);
            pass.fragmentStage->setTextureUniform(other.target, chosen);
        }

        glm::vec2 size = shown->evaluatePassSize(description, defaultSize);
        FrameBufferRenderer& write = description.persistent && odd ? pass.secondFrameBuffer : pass.frameBuffer;
        const float largest = largestSide(write.context);
        size = glm::min(size, glm::vec2(largest));
        if (g + 1 == count && description.target.isEmpty())
            write.configure(quality, size, true, false);
        else
            write.setResolution(static_cast<int>(size.x), static_cast<int>(size.y));

        // A file that reads an input image it was not given reads opaque black.
        Texture* input =
            shown->hasInputImage.getValue() ? (inputTexture != nullptr ? inputTexture : fallback) : nullptr;
        for (graphics::Vector2d* renderSize : {&pass.vertexStage->RENDERSIZE, &pass.fragmentStage->RENDERSIZE})
        {
            renderSize->x.setValue(size.x, true);
            renderSize->y.setValue(size.y, true);
        }
        pass.vertexStage->setTextureUniform("inputImage", input);
        pass.fragmentStage->setTextureUniform("inputImage", input);
        pass.vertexStage->DATE.setVector(date);
        pass.fragmentStage->DATE.setVector(date);

        // A pass that cannot be drawn (no frame buffer, or code that does
        // not compile or link, which the program's build reports) leaves
        // nothing to show: its target would hold another frame's picture.
        bool drawn = false;
        if (write.bindFrameBuffer())
        {
            graphics::GraphicsContext* context = write.context;
            context->disableBlending();
            context->setColorMask(true, true, true, true);
            if (shown->vertexSourceCode.getValue() != IsfFileContent::defaultVertexSourceCode)
                write.beginRender(glm::vec4(0.0f), false);
            GraphicsStandardResources* resources = write.renderer->getStandardResources();
            BufferArrayGeometry* quad = resources != nullptr ? &resources->grid1Geometry : nullptr;
            if (quad != nullptr && quad->getPrimitives().size() > 0 && quad->getPrimitives()[0] != nullptr
                && write.renderer->bindShaderChain(*pass.vertexStage, nullptr, *pass.fragmentStage))
            {
                GeometryPrimitive& primitive = *quad->getPrimitives()[0];
                context->drawElements(&quad->getBufferArray(), graphics::PrimitiveType::triangleStrip,
                                      &primitive.indexBuffer, static_cast<int>(primitive.indexBuffer.getNumElements()),
                                      graphics::IndexBufferType::uint32, 0);
                drawn = true;
            }
            write.endRender(frameNumber);
        }
        if (!drawn)
            return nullptr;

        result = !write.outputTextures.empty() ? write.outputTextures[0].get() : nullptr;
        if (description.target == outputPass.getValue())
            return result;
    }
    return result;
}

bool IsfRenderer::declareVariableDependencies(const qix::Object* variable,
                                              qix::VariableDependenciesDeclarator& declarator) const
{
    const bool editable = qix::Object::declareVariableDependencies(variable, declarator);
    if (variable != &quality)
        return editable;
    declarator.declare(const_cast<qix::Boolean*>(&qualityEditable));
    return editable && qualityEditable.getValue();
}
} // namespace kavel
