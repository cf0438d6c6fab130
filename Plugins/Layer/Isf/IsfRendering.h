#pragma once

#include <Plugins/Layer/Isf/IsfFileContent.h>

#include <Plugins/Layer/Isf/IsfFragmentShader.kglsl.h>
#include <Plugins/Layer/Isf/IsfVertexShader.kglsl.h>

#include <KavelSDK/Graphics/CustomShader.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/ShaderSourceCode.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Class.h>
#include <qix/values/Integer.h>
#include <qix/values/StringObject.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <vector>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class UniformTexture;

// A shader object of one pass of an interactive shader: a custom shader
// whose textures (the passes' targets, the input image, the image inputs)
// are set by name, each the first time it is bound, and kept for the life
// of the object.
template <class T>
class IsfCustomShader : public CustomShader<T>
{
public:
    struct TextureUniform
    {
        qix::VariableSignature::Ptr declaration;
        qix::WeakPointer<Texture> texture;
    };

    std::vector<std::unique_ptr<TextureUniform>> textureUniforms;

    void setTextureUniform(const juce::String& name, Texture* texture)
    {
        for (const std::unique_ptr<TextureUniform>& uniform : textureUniforms)
            if (uniform->declaration->name == name)
            {
                if (uniform->texture.get() != texture)
                    uniform->texture.set(texture, false);
                return;
            }
        auto added = std::make_unique<TextureUniform>();
        added->declaration = new qix::VariableSignature();
        added->declaration->name = name;
        added->declaration->declaredClass = qix::findClass("WeakPointer(Texture)");
        added->texture.set(texture, false);
        textureUniforms.push_back(std::move(added));
    }

    // The texture bound under the name, or none.
    Texture* findTextureUniform(const juce::String& name) const
    {
        for (const std::unique_ptr<TextureUniform>& uniform : textureUniforms)
            if (uniform->declaration->name == name)
                return uniform->texture.get();
        return nullptr;
    }

    int getNumTextureInputs() const override { return static_cast<int>(textureUniforms.size()); }
    const qix::VariableSignature* getTextureInputDeclaration(int index) const override
    {
        return index >= 0 && index < getNumTextureInputs()
                   ? textureUniforms[static_cast<size_t>(index)]->declaration.get()
                   : nullptr;
    }
    qix::Object* getTextureInput(int index) const override
    {
        return index >= 0 && index < getNumTextureInputs() ? textureUniforms[static_cast<size_t>(index)]->texture.get()
                                                           : nullptr;
    }
};

// The vertex stage of one pass of an interactive shader.
class IsfVertexShader : public IsfCustomShader<graphics::VertexShader>
{
public:
    graphics::Vector2d RENDERSIZE;
    // The index of the pass, from 0 in the file's order.
    qix::Integer PASSINDEX;
    graphics::Vector4d DATE;

    QIX_CLASS(IsfVertexShader, VertexShader, .abstract = false,
              .attributes = {{"shaderSourceCode", shadersource::LayerIsf_IsfVertexShader},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Isf/IsfVertexShader\""}},
              .members = {{QIX_MEMBER(RENDERSIZE)},
                          {QIX_MEMBER(PASSINDEX)},
                          {QIX_MEMBER(DATE)},
                          {.name = "sourceCode",
                           .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&QixThisClass::sourceCode),
                           .readOnly = true}})
};

// The fragment stage of one pass of an interactive shader.
class IsfFragmentShader : public IsfCustomShader<graphics::FragmentShader>
{
public:
    graphics::Vector2d RENDERSIZE;
    // The index of the pass, from 0 in the file's order.
    qix::Integer PASSINDEX;
    graphics::Vector4d DATE;

    QIX_CLASS(IsfFragmentShader, FragmentShader, .abstract = false,
              .attributes = {{"shaderSourceCode", shadersource::LayerIsf_IsfFragmentShader},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Isf/IsfFragmentShader\""}},
              .members = {{QIX_MEMBER(RENDERSIZE)},
                          {QIX_MEMBER(PASSINDEX)},
                          {QIX_MEMBER(DATE)},
                          {.name = "sourceCode",
                           .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&QixThisClass::sourceCode),
                           .readOnly = true}})
};

// The texts the shader objects of a pass hold: the file's code preceded by
// the declarations and macros it relies on.
namespace isftext
{
// The uniforms of the inputs and imported images (and TIME).
juce::String uniformDeclarations(const IsfFileContent& content);
// The sampling function and the IMG_ macros.
juce::String samplingDefinitions();
// The definition of `isf_FragNormCoord` for files of version 2.
juce::String versionLine(const IsfFileContent& content);
juce::String vertexText(const IsfFileContent& content);
juce::String fragmentText(const IsfFileContent& content);
} // namespace isftext

// The render targets and shader objects of one pass.
class IsfRendererPass
{
public:
    FrameBufferRenderer frameBuffer;
    FrameBufferRenderer secondFrameBuffer;
    qix::Ref<IsfVertexShader> vertexStage{new IsfVertexShader()};
    qix::Ref<IsfFragmentShader> fragmentStage{new IsfFragmentShader()};

    // Releases the GPU side of both buffers.
    void release();
};

// Renders the passes of a parsed interactive shader file into textures,
// one frame at a time.
class IsfRenderer : public qix::Object
{
public:
    IsfRenderer();
    ~IsfRenderer() override;

    RenderingQuality quality;
    qix::StringWithChoices outputPass;
    qix::Boolean qualityEditable;

    qix::WeakPointer<IsfFileContent> content;
    qix::WeakPointer<qix::DynamicVariableVector> variables;
    std::vector<std::unique_ptr<IsfRendererPass>> renderPasses;

    // Makes a pass, its texts and its targets for each pass of the content.
    void buildPasses(graphics::GraphicsContext* graphicsContext, IsfFileContent* newContent,
                     qix::DynamicVariableVector* newVariables);
    // Releases every pass and forgets the content.
    void clear();
    // Renders the passes of one frame at the default size; the output pass's
    // texture, or none (also when a pass could not be drawn).
    Texture* render(glm::vec2 defaultSize, int64_t frameNumber, Texture* inputTexture);

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    // Opaque black, shared by every renderer: what a target without image
    // reads as (none before the passes are built).
    UniformTexture* getFallbackTexture() const;

    QIX_CLASS(IsfRenderer, Object,
              .members = {{QIX_MEMBER(quality), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(outputPass), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(qualityEditable), .attributes = {{"advanced", "True"}}}})

private:
    void prepareImageInputs(int64_t frameNumber);
};
} // namespace kavel
