// What the modifier benchmarks share: the bench's classes and graphics host,
// a 1920 x 1080 picture with gradients in every channel (uploaded by hand for
// the raw OpenGL sides, or written as a PNG file and read through the
// FreeImage format for the image layer) and modifiers made from state texts.
#pragma once

#include "KavelSDKLayer/LayerFrameBenchSupport.h"
#include "PluginsLayerFileFormat/ImageGeneratorUpload.h"

#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>
#include <Plugins/Layer/Generator/LayerGeneratorLibrary.h>
#include <Plugins/Layer/Generator/ImageLayerGenerators.h>
#include <Plugins/Layer/Isf/LayerIsfLibrary.h>
#include <Plugins/Layer/Modifier/LayerModifierLibrary.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <juce_graphics/juce_graphics.h>

#include <FreeImage.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace modifierbench
{
constexpr int frameWidth = layerbench::layerFrameWidth;
constexpr int frameHeight = layerbench::layerFrameHeight;

// The image file generator outside an engine: its loaded picture uploaded
// by the bench's context (mip-maps as `enableMipMapping` says, sampled as
// `samplingParameters` say).
class BenchImageFileGenerator : public layerbench::UploadedByTheBench<kavel::ReferencedImageLayerGenerator>
{
public:
    // A depth map handed on with the picture, none by default.
    kavel::DepthMap* benchDepth = nullptr;
    bool hasDepthMap() const override { return benchDepth != nullptr; }
    kavel::DepthMap* getDepthMap() override { return benchDepth; }

    bool uploadWith(graphics::GraphicsContext& context)
    {
        graphics::Color2dBuffer* picture = getImage();
        if (picture == nullptr || picture->isEmpty())
            return false;
        updateSourceResolution();
        samplingParameters.copyTo(texture.sampler.samplingParameters);
        return uploadPicture(context, *picture);
    }
};

// A block that averages its input over the 3 x 3 texels around each point:
// nine input lookups, as it declares.
class NineTapBenchModifiedTexture : public kavel::ModifiedTexture
{
public:
    QIX_CLASS(NineTapBenchModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ModifiedTexture.kglsl\\\"\n"
                              "struct NineTapBenchModifiedTexture : ModifiedTexture {\n"
                              "  vec4 computeTexture(mat3 coordinates, float intensity) {\n"
                              "    vec2 step = 1.0 / vec2(max(inputTexture.getResolution(), ivec2(1)));\n"
                              "    vec4 sum = vec4(0.0);\n"
                              "    for (int j = -1; j <= 1; ++j) for (int i = -1; i <= 1; ++i)\n"
                              "      sum += inputTexture.compute(mat3(coordinates[0], coordinates[1],\n"
                              "        vec3(coordinates[2].xy / coordinates[2].z + vec2(i, j) * step, 1.0)));\n"
                              "    return mix(inputTexture.compute(coordinates), sum / 9.0, intensity); } };\n\""},
                             {"inputTextureNumLookups", "9"}})
};

class ModifierFrameBenchLibrary : public layerbench::LayerFrameBenchLibrary
{
public:
    ModifierFrameBenchLibrary() : LayerFrameBenchLibrary("ModifierFrameBench", kavel::createLayerModifierLibrary())
    {
        // The "2D Transform" modifier's frame is a parametric placement.
        addSubLibrary(kavel::createLayerPlacementLibrary());
        // The tiles' pattern is a generator of the module's.
        addSubLibrary(kavel::createLayerGeneratorLibrary());
        declare<NineTapBenchModifiedTexture>();
        // The swirl's function and its shape are the tool plug-in's.
        addSubLibrary(kavel::createToolLibrary());
        // The interactive shader filter's content and renderer.
        addSubLibrary(kavel::createLayerIsfLibrary());
    }
};

struct ModifierFrameBenchContext : graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>
{
    ModifierFrameBenchContext() : RenderingBenchHost(new ModifierFrameBenchLibrary(), "modifier frame bench")
    {
        FreeImage_Initialise(FALSE);
    }
    ~ModifierFrameBenchContext() { FreeImage_DeInitialise(); }
};

// An opaque picture with gradients in every channel, moved by (dx, dy)
// pixels when asked.
inline juce::Image benchPicture(int dx = 0, int dy = 0)
{
    juce::Image picture(juce::Image::ARGB, frameWidth, frameHeight, false);
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
    const auto level = [](int v) { return static_cast<uint8_t>((v % 256 + 256) % 256); };
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            pixels.setPixelColour(
                x, y, juce::Colour(level(x - dx), level(y - dy), level(x - dx + y - dy), static_cast<uint8_t>(255)));
    return picture;
}

// The bench picture for a raw program, as the image texture uploads it:
// 8-bit BGRA rows with mip-maps (or the picture given, as the bench
// picture's are).
inline GLuint uploadBenchPicture(graphicsbench::RawGLObjects& objects, const juce::Image& picture = benchPicture())
{
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint texture = objects.makeTexture();
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frameWidth, frameHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.GenerateMipmap(GL_TEXTURE_2D);
    return texture;
}

// The bench picture (or the picture given) as a 32-bit PNG file in a
// temporary folder, read back through the FreeImage format as the image
// file's content; none when either fails. The folder goes with the answer.
struct PngPicture
{
    explicit PngPicture(const juce::Image& picture = benchPicture())
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-modifier-bench-" + juce::String::toHexString(juce::Random().nextInt64()));
        if (!folder.createDirectory())
            return;
        const juce::File png = folder.getChildFile("picture.png");
        {
            juce::FileOutputStream stream(png);
            juce::PNGImageFormat format;
            if (!stream.openedOk() || !format.writeImageToStream(picture, stream))
                return;
        }
        juce::FileInputStream stream(png);
        juce::String error;
        const kavel::FreeImagePixelFileFormat format;
        if (stream.openedOk())
            content = qix::Ref<graphics::Color2dBuffer>(format.readPixels(&stream, error));
    }
    ~PngPicture() { folder.deleteRecursively(); }
    PngPicture(const PngPicture&) = delete;
    PngPicture& operator=(const PngPicture&) = delete;

    juce::File folder;
    qix::Ref<graphics::Color2dBuffer> content;
};

// A new modifier of the class with the state given; none when it cannot be made.
inline qix::Ref<kavel::LayerModifier> makeModifier(const char* className, const char* text)
{
    qix::Class* modifierClass = qix::findClass(className);
    const qix::Ref<qix::Object> made(modifierClass != nullptr ? modifierClass->createObject() : nullptr);
    qix::Ref<kavel::LayerModifier> modifier(qix::Object::castTo<kavel::LayerModifier>(made.get()));
    qix::ExecutionContext context;
    const qix::StatePtr parameters = qix::State::parse(context, text, "bench");
    if (modifier.get() == nullptr || parameters == nullptr || !modifier->loadFromState(context, *parameters))
        return {};
    return modifier;
}

// The bench picture's image layer in a full-HD composition, its PNG read
// through the FreeImage format and uploaded by the bench's context, mip-mapped
// and trilinear as the generator's defaults but without anisotropic filtering
// (Mesa's llvmpipe pays for anisotropy 16 even where a read covers one texel,
// and the raw sides do not ask for it), and the frame buffer it is drawn
// into. `problem` says what failed, when anything did.
class ImageLayerFrame
{
public:
    explicit ImageLayerFrame(ModifierFrameBenchContext& d) : d(d)
    {
        compo->processor.resolution.width.setValue(frameWidth);
        compo->processor.resolution.height.setValue(frameHeight);
        // The composition's quality, which a pre-rasterized copy takes over,
        // samples as the picture does.
        compo->processor.quality.samplingParameters.anisotropy.setValue(1, false);
        compo->renderables.append(layer, false);
        layer->generator.set(generator, false);
        layer->renderer.set(new kavel::SingleLayerRenderer(), false);
        generator->samplingParameters.anisotropy.setValue(1, false);
        generator->loadedContent.set(png.content.get(), true);
        if (!generator->uploadWith(*d.context))
            problem = "the PNG file could not be read or uploaded";
        layerbench::initializeLayerFrameTarget(target, d.context.get(), "modifier frame bench");
    }

    ~ImageLayerFrame()
    {
        target.release();
        generator->releaseWith(*d.context);
    }

    ImageLayerFrame(const ImageLayerFrame&) = delete;
    ImageLayerFrame& operator=(const ImageLayerFrame&) = delete;

    BenchImageFileGenerator& getGenerator() const noexcept { return *generator; }

    // One frame, from the reset render state, ended with glFinish; false
    // when the frame buffer is missing.
    bool drawFrame()
    {
        d.context->beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
            return false;
        d.context->resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        layer->render3d(*target.renderer, interpreter);
        target.endRender(frame++);
        d.gl->finish();
        return true;
    }

    // The last frame, RGBA8 row by row from the bottom; empty without a
    // frame buffer.
    std::vector<uint8_t> readFrame()
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(frameWidth) * frameHeight * 4, 0);
        if (!target.bindFrameBuffer())
            return {};
        const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        target.endRender(-1);
        d.gl->resetStateCache();
        return pixels;
    }

    juce::String problem;

private:
    ModifierFrameBenchContext& d;
    const qix::Ref<kavel::Compo> compo{new kavel::Compo()};
    kavel::Layer* layer = new kavel::Layer();
    BenchImageFileGenerator* generator = new BenchImageFileGenerator();
    const PngPicture png;
    kavel::FrameBufferRenderer target;
    layerbench::LayerFrameBenchInterpreter interpreter;
    int64_t frame = 1;
};
// The raw frame against the modifier's: false (and the run skipped) unless
// every byte agrees within one step of rounding, but for at most the share
// of bytes given, which may differ by any amount.
inline bool agrees(benchmark::State& state, const std::vector<uint8_t>& byTheModifier,
                   const std::vector<uint8_t>& byHand, double allowedShare = 0.0)
{
    return graphicsbench::framesAgree(state, byTheModifier, byHand, allowedShare, "the modifier's");
}

inline std::vector<uint8_t> readRawFrame(const graphics::GLEntryPoints& gl, GLuint framebuffer)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(frameWidth) * frameHeight * 4, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

} // namespace modifierbench
