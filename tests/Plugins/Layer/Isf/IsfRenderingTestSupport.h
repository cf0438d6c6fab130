#pragma once

// The interactive shader renderer's suites: a Mesa context with the
// rendering test service on the calling thread, the layer plug-in added, the
// shader files of the tests' data folder parsed, and their passes rendered
// and read back as floats.

#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/Isf/IsfFileContent.h>
#include <Plugins/Layer/Isf/IsfRendering.h>
#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>

#include <graphics/GLFrameBuffer.h>
#include <graphics/GLFunctions.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/DynamicVariable.h>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace isfrendertest
{
inline juce::File dataFile(const juce::String& name)
{
    return juce::File(KAVEL_ISF_TEST_DATA).getChildFile(name);
}

// The variables of a content, declared as the generator declares them.
class IsfRenderTestVariables : public qix::DynamicVariableVector
{
public:
    qix::Ref<kavel::IsfFileContent> content;

    void declareVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        if (content.get() != nullptr)
            content->declareDynamicVariables(declarator, false);
    }

    QIX_CLASS(IsfRenderTestVariables, DynamicVariableVector)
};

class IsfRenderTestClasses : public qix::Library
{
public:
    IsfRenderTestClasses() { declare<IsfRenderTestVariables>(); }
    juce::String getName() const override { return "IsfRenderTest"; }
};

class IsfRenderingTest : public offscreentest::OffscreenDrawingTest
{
public:
    static void TearDownTestSuite()
    {
        OffscreenDrawingTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    // The layer plug-in, whose shader sources the context registers when it
    // starts, with the tests' classes inside it.
    qix::Library* createTestLibrary() override
    {
        kavel::PluginLibrary* layer = kavel::createLayerLibrary();
        if (layer == nullptr)
            return new IsfRenderTestClasses();
        layer->initialize();
        ++layerplugintest::imageLibraryStarts();
        layer->addSubLibrary(new IsfRenderTestClasses());
        return layer;
    }

    void TearDown() override
    {
        renderer = nullptr;
        variables = nullptr;
        content = nullptr;
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        if (top.findSubLibrary(layerplugintest::layerPluginName) != nullptr)
            layerplugintest::removeLayerPlugin(top);
        OffscreenDrawingTest::TearDown();
    }

    // Parses the data file and builds a renderer's passes for it.
    bool build(const juce::String& name)
    {
        content = new kavel::IsfFileContent();
        juce::String error;
        if (!content->loadFromFile(dataFile(name), error))
        {
            ADD_FAILURE() << name << ": " << error;
            return false;
        }
        variables = new IsfRenderTestVariables();
        variables->content = content;
        variables->updateVariables();
        renderer = new kavel::IsfRenderer();
        renderer->buildPasses(context.get(), content.get(), variables.get());
        return true;
    }

    // The frame buffer renderer whose first output is the texture.
    kavel::FrameBufferRenderer* bufferOf(const kavel::Texture* texture) const
    {
        for (const auto& pass : renderer->renderPasses)
            for (kavel::FrameBufferRenderer* buffer : {&pass->frameBuffer, &pass->secondFrameBuffer})
                if (!buffer->outputTextures.empty() && buffer->outputTextures[0].get() == texture)
                    return buffer;
        return nullptr;
    }

    // Every pixel of what the buffer holds, rows from the bottom.
    std::vector<glm::vec4> readFloat(kavel::FrameBufferRenderer& buffer)
    {
        std::vector<glm::vec4> pixels;
        const glm::ivec2 size = buffer.getResolution();
        if (buffer.frameBuffer == nullptr || !buffer.frameBuffer->bind())
        {
            ADD_FAILURE() << "no frame buffer";
            return pixels;
        }
        std::vector<float> raw(static_cast<size_t>(4 * size.x * size.y));
        context->getCurrentFunctions()->readPixels(0, 0, size.x, size.y, GL_RGBA, GL_FLOAT, raw.data());
        buffer.frameBuffer->unbind();
        for (size_t k = 0; k + 3 < raw.size(); k += 4)
            pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
        return pixels;
    }

    // One frame at the size, read back; none when nothing was rendered.
    std::vector<glm::vec4> renderFrame(int width, int height, int64_t frame, glm::ivec2* size = nullptr)
    {
        context->resetRenderState();
        kavel::Texture* output =
            renderer->render({static_cast<float>(width), static_cast<float>(height)}, frame, nullptr);
        kavel::FrameBufferRenderer* buffer = bufferOf(output);
        if (buffer == nullptr)
        {
            ADD_FAILURE() << "no output: " << reports.joinIntoString("\n");
            return {};
        }
        if (size != nullptr)
            *size = buffer->getResolution();
        return readFloat(*buffer);
    }

    // Both stages of pass i's program, generated and checked linked, once a
    // frame has bound the textures the passes read.
    ::testing::AssertionResult validProgram(size_t pass)
    {
        const juce::String output = renderer->outputPass.getValue();
        renderer->outputPass.setValue(content->passes[pass].target, false);
        context->resetRenderState();
        renderer->render({16.0f, 16.0f}, 0, nullptr);
        renderer->outputPass.setValue(output, false);
        kavel::GraphicsRendererGlobals globals;
        kavel::IsfRendererPass& stages = *renderer->renderPasses[pass];
        const juce::String vertexText =
            sdkshadertest::generateStage(*context, *stages.vertexStage, kglsl::VertexStage, &globals);
        const juce::String fragmentText =
            sdkshadertest::generateStage(*context, *stages.fragmentStage, kglsl::FragmentStage, &globals);
        if (vertexText.isEmpty() || fragmentText.isEmpty())
            return ::testing::AssertionFailure() << "not generated: " << reports.joinIntoString("\n");
        // GLSL reserves the names beginning with "gl_": the texts' globals of
        // those names are the stage's own.
        for (const char* declared : {"vec4 gl_Position;", "vec2 gl_FragCoord;", "vec4 gl_FragColor;"})
            if (vertexText.contains(declared) || fragmentText.contains(declared))
                return ::testing::AssertionFailure() << "declares " << declared;
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        if (!validation.passed)
            return ::testing::AssertionFailure() << validation.output << "\n" << vertexText << "\n" << fragmentText;
        return ::testing::AssertionSuccess();
    }

    qix::Ref<kavel::IsfFileContent> content;
    qix::Ref<IsfRenderTestVariables> variables;
    qix::Ref<kavel::IsfRenderer> renderer;
};
} // namespace isfrendertest
