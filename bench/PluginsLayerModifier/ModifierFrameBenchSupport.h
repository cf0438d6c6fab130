// What the modifier benchmarks share: the bench's classes and graphics host,
// a 1920 x 1080 picture with gradients in every channel (uploaded by hand for
// the raw OpenGL sides, or written as a PNG file and read through the
// FreeImage format for the image layer) and modifiers made from state texts.
#pragma once

#include "KavelSDKLayer/LayerFrameBenchSupport.h"
#include "PluginsLayerFileFormat/ImageGeneratorUpload.h"

#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>
#include <Plugins/Layer/Generator/ImageLayerGenerators.h>
#include <Plugins/Layer/Modifier/LayerModifierLibrary.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>

#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <juce_graphics/juce_graphics.h>

#include <FreeImage.h>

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
        declare<NineTapBenchModifiedTexture>();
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

// An opaque picture with gradients in every channel.
inline juce::Image benchPicture()
{
    juce::Image picture(juce::Image::ARGB, frameWidth, frameHeight, false);
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            pixels.setPixelColour(x, y,
                                  juce::Colour(static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256),
                                               static_cast<uint8_t>((x + y) % 256), static_cast<uint8_t>(255)));
    return picture;
}

// The bench picture for a raw program, as the image texture uploads it:
// 8-bit BGRA rows with mip-maps.
inline GLuint uploadBenchPicture(graphicsbench::RawGLObjects& objects)
{
    const graphics::GLEntryPoints& gl = objects.gl;
    const juce::Image picture = benchPicture();
    const GLuint texture = objects.makeTexture();
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frameWidth, frameHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.GenerateMipmap(GL_TEXTURE_2D);
    return texture;
}

// The bench picture as a 32-bit PNG file in a temporary folder, read back
// through the FreeImage format as the image file's content; none when
// either fails. The folder goes with the answer.
struct PngPicture
{
    PngPicture()
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-modifier-bench-" + juce::String::toHexString(juce::Random().nextInt64()));
        if (!folder.createDirectory())
            return;
        const juce::File png = folder.getChildFile("picture.png");
        {
            juce::FileOutputStream stream(png);
            juce::PNGImageFormat format;
            if (!stream.openedOk() || !format.writeImageToStream(benchPicture(), stream))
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

} // namespace modifierbench
