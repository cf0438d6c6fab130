#pragma once

// The modifier module's drawing suites: the layer fixture with the layer
// plug-in and this module's test classes, and the common test bed of the
// colour blocks: colours uploaded as a width x 1 float texture, run through
// a stack of modifiers made by class name on a fixed canvas, drawn by a
// frame-buffer renderer into an RGBA float target and read back.

#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/ImageLayerGenerators.h>
#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>
#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Modifier/PositionModifier.h>

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/HostedShaderMembersClass.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

#include <juce_graphics/juce_graphics.h>

#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace modifiertest
{
// A colour block that runs each colour channel through its level curve, so
// that the curve struct is drawn as the blocks that embed it will draw it.
class LevelCurveProbeColorModifier : public kavel::ColorModifier
{
public:
    LevelCurveProbeColorModifier() { curve.set(new kavel::ColorLevelCurve(), false); }

    qix::OwnedPointer<kavel::ColorLevelCurve> curve;

    QIX_CLASS(LevelCurveProbeColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ColorModifier.kglsl\\\"\n"
                              "#include \\\"ColorLevelCurve.kglsl\\\"\n"
                              "struct LevelCurveProbeColorModifier : ColorModifier { ColorLevelCurve curve;\n"
                              "  vec4 compute(vec4 color, vec2 texCoord) {\n"
                              "    return vec4(curve.compute(color.r), curve.compute(color.g),\n"
                              "                curve.compute(color.b), color.a); } };\n\""}},
              .members = {{QIX_MEMBER(curve)}})
};

class LevelCurveProbeLayerModifier : public kavel::ColorLayerModifier
{
public:
    QIX_CLASS(LevelCurveProbeLayerModifier, ColorLayerModifier)
};

// A uniform picture that comes with a depth map.
class DepthUniformGenerator : public kavel::LayerGenerator
{
public:
    kavel::UniformTexture picture;
    kavel::DepthMap depth;

    kavel::Texture* getTexture() override { return &picture; }
    bool hasDepthMap() const override { return true; }
    kavel::DepthMap* getDepthMap() override { return &depth; }
    glm::vec2 getResolution() const override { return {64.0f, 64.0f}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    QIX_CLASS(DepthUniformGenerator, LayerGenerator)
};

// One colour everywhere at a declared lookup cost: 6.0 sits on the
// pre-rasterization threshold, 6.5 above it.
#define MODIFIERTEST_COSTLY_TEXTURE(Name, cost)                                                                        \
    class Name : public kavel::Texture                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        qix::ColorWithAlpha color{0.0, 0.0, 0.0, 1.0};                                                                 \
        QIX_CLASS(Name, Texture,                                                                                       \
                  .attributes = {{"shaderSourceCode",                                                                  \
                                  "\"#include \\\"Texture.kglsl\\\"\nstruct " #Name " : Texture { vec4 color;\n"       \
                                  "  vec4 compute(mat3 coordinates) { return color; } };\n\""},                        \
                                 {"baseLookupCost", cost}},                                                            \
                  .members = {{QIX_MEMBER(color)}})                                                                    \
    };

MODIFIERTEST_COSTLY_TEXTURE(CostSixTexture, "6.0")
MODIFIERTEST_COSTLY_TEXTURE(CostSixAndAHalfTexture, "6.5")
#undef MODIFIERTEST_COSTLY_TEXTURE

// A modified-texture block that shows its marker colour wherever it is
// evaluated, whatever the intensity: where the input shows instead, the
// block was not evaluated.
class MarkerModifiedTexture : public kavel::ModifiedTexture
{
public:
    qix::ColorWithAlpha marker{1.0, 0.0, 1.0, 1.0};

    QIX_CLASS(MarkerModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ModifiedTexture.kglsl\\\"\n"
                              "struct MarkerModifiedTexture : ModifiedTexture { vec4 marker;\n"
                              "  vec4 computeTexture(mat3 coordinates, float intensity) { return marker; } };\n\""}},
              .members = {{QIX_MEMBER(marker)}})
};

// A modified-texture block that averages its input over the 3 x 3 texels
// around each point: nine input lookups.
class NineTapModifiedTexture : public kavel::ModifiedTexture
{
public:
    QIX_CLASS(NineTapModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ModifiedTexture.kglsl\\\"\n"
                              "struct NineTapModifiedTexture : ModifiedTexture {\n"
                              "  vec4 computeTexture(mat3 coordinates, float intensity) {\n"
                              "    vec2 step = 1.0 / vec2(max(inputTexture.getResolution(), ivec2(1)));\n"
                              "    vec4 sum = vec4(0.0);\n"
                              "    for (int j = -1; j <= 1; ++j) for (int i = -1; i <= 1; ++i)\n"
                              "      sum += inputTexture.compute(mat3(coordinates[0], coordinates[1],\n"
                              "        vec3(coordinates[2].xy / coordinates[2].z + vec2(i, j) * step, 1.0)));\n"
                              "    return mix(inputTexture.compute(coordinates), sum / 9.0, intensity); } };\n\""},
                             {"inputTextureNumLookups", "9"}})
};

// A transform that moves every point by a fixed shift and takes the
// canvas's aspect ratio as its position modifier gives it.
class ShiftTestTransform : public kavel::Transform2d
{
public:
    qix::Real displayAspectRatio;
    qix::Real shiftX, shiftY;

    QIX_CLASS(ShiftTestTransform, Transform2d,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"Transform2d.kglsl\\\"\n"
                              "struct ShiftTestTransform : Transform2d { float displayAspectRatio; float shiftX;\n"
                              "  float shiftY;\n"
                              "  mat3 transformPosition(mat3 c) {\n"
                              "    return mat3(c[0], c[1], c[2] + vec3(shiftX, shiftY, 0.0) * c[2].z); } };\n\""}},
              .members = {{QIX_MEMBER(displayAspectRatio)}, {QIX_MEMBER(shiftX)}, {QIX_MEMBER(shiftY)}})
};

class ModifierTestClasses : public qix::Library
{
public:
    ModifierTestClasses()
    {
        declare<LevelCurveProbeColorModifier>();
        kavel::declareWithHostedShaderMembers<LevelCurveProbeLayerModifier>(
            *this, "ColorLayerModifier(LevelCurveProbeColorModifier)", 0);
        declare<DepthUniformGenerator>();
        declare<CostSixTexture>();
        declare<CostSixAndAHalfTexture>();
        declare<MarkerModifiedTexture>();
        declare<NineTapModifiedTexture>();
        declare<ShiftTestTransform>();
    }
    juce::String getName() const override { return "ModifierTest"; }
};

// Colours as a width x 1 texture of 32-bit floats with straight alpha,
// read texel for texel. The shading chain works on straight colours, as
// the blocks do; a draw writes them premultiplied.
struct FloatColourTexture
{
    std::unique_ptr<graphics::OwnedColor2dBuffer> buffer;
    qix::Ref<graphics::Pixel2dBuffer> pixels;
    kavel::Sampler2dTexture texture;

    // With `rows`, the colours fill a (size / rows) x rows picture, row by
    // row from the bottom.
    FloatColourTexture(graphics::GraphicsContext& context, const std::vector<glm::vec4>& colours, int rows = 1)
    {
        const graphics::PixelFormat format(graphics::PixelColorSpace::rgba, graphics::PixelFormat::bottomToTopFlag,
                                           graphics::PixelSubSampling::none, qix::BufferComponentType::float32,
                                           graphics::PixelCompression::none);
        buffer = std::make_unique<graphics::OwnedColor2dBuffer>(format, static_cast<int>(colours.size()) / rows, rows);
        uint8_t* bytes = buffer->beginWrite();
        std::memcpy(bytes, colours.data(), colours.size() * sizeof(glm::vec4));
        buffer->endWrite(bytes);
        pixels = context.createColorPixel2dBuffer(buffer.get(), false);
        texture.sampler.samplingParameters.anisotropy.setValue(1, false);
        texture.setPixelBuffer(pixels.get());
    }

    ~FloatColourTexture()
    {
        texture.setPixelBuffer(nullptr);
        pixels = nullptr;
    }
};

// The layer fixture with the layer plug-in and this module's test classes.
class ModifierDrawing : public layertest::LayerTest
{
public:
    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void TearDown() override
    {
        removePngFile();
        LayerTest::TearDown();
    }

    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
        top.addSubLibrary(new ModifierTestClasses());
    }

    // A new modifier of the class, appended to the vector (with change
    // notification for a vector in the live tree); none when the class
    // makes no layer modifier.
    template <class T = kavel::LayerModifier>
    static T* append(qix::OwnedVector<kavel::LayerModifier>& modifiers, const juce::String& className,
                     bool notify = false)
    {
        qix::Ref<T> made = layerplugintest::makeByName<T>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() == nullptr)
            return nullptr;
        modifiers.append(made.get(), notify);
        return made.get();
    }

    // The texture drawn whole into a width x height float target that
    // already holds `under`, read back row by row from the bottom.
    std::vector<glm::vec4> renderTexture(kavel::Texture* texture, int width, int height = 1,
                                         kavel::Texture* under = nullptr, kavel::FragmentModifier* pushed = nullptr)
    {
        std::vector<glm::vec4> pixels;
        kavel::FrameBufferRenderer target;
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        target.configure(quality, {static_cast<float>(width), static_cast<float>(height)}, true, false);
        target.initialize(&gpu(), nullptr, "modifier test bed", false);
        gpu().resetRenderState();
        if (under != nullptr)
        {
            EXPECT_NE(target.renderTexture(under), nullptr);
        }
        if (pushed != nullptr)
            target.renderer->pushFragmentModifier(*pushed);
        rendered = target.renderTexture(texture) != nullptr;
        if (pushed != nullptr)
            target.renderer->popFragmentModifier();
        if (!target.bindFrameBuffer())
        {
            ADD_FAILURE() << "no target";
            return pixels;
        }
        std::vector<float> raw(static_cast<size_t>(4 * width * height));
        gpu().getCurrentFunctions()->readPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, raw.data());
        for (size_t k = 0; k + 3 < raw.size(); k += 4)
            pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
        target.endRender(-1);
        target.release();
        return pixels;
    }

    // The colours through the stack on a canvas of the colours' number of
    // pixels, drawn and read back.
    std::vector<glm::vec4> modifyColours(const qix::OwnedVector<kavel::LayerModifier>& modifiers,
                                         const std::vector<glm::vec4>& colours)
    {
        FloatColourTexture input(gpu(), colours);
        kavel::SimpleCanvas canvas;
        canvas.resolution = {static_cast<float>(colours.size()), 1.0f};
        kavel::Texture* result = kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas});
        EXPECT_NE(result, nullptr);
        return renderTexture(result, static_cast<int>(colours.size()));
    }

    // The straight colours as a draw writes them.
    static std::vector<glm::vec4> premultiplied(std::vector<glm::vec4> colours)
    {
        for (glm::vec4& c : colours)
            c = glm::vec4(glm::vec3(c) * c.a, c.a);
        return colours;
    }

    // Whether each texel lies within 1e-4 (relative above 1) of its
    // reference, and none is NaN.
    static ::testing::AssertionResult near(const std::vector<glm::vec4>& actual, const std::vector<glm::vec4>& expected)
    {
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.size() << " texels instead of " << expected.size();
        for (size_t i = 0; i < actual.size(); ++i)
            for (int k = 0; k < 4; ++k)
            {
                const float tolerance = 1e-4f * std::max(1.0f, std::abs(expected[i][k]));
                if (std::isnan(actual[i][k]) || !(std::abs(actual[i][k] - expected[i][k]) <= tolerance))
                    return ::testing::AssertionFailure() << "texel " << i << " channel " << k << " is " << actual[i][k]
                                                         << " instead of " << expected[i][k];
            }
        return ::testing::AssertionSuccess();
    }

    // The layer's generator becomes a referenced image of the picture
    // stored as a PNG file: the file goes into the data tree's media root
    // and is used there as a document's reference uses it, so that the data
    // side loads it; the generator names it by its path and samples it
    // nearest, without mip-maps and without anisotropic filtering (which
    // Mesa's llvmpipe applies even to nearest samplers). Answers the
    // generator once its picture is on the graphics card, none when it never
    // comes. The file leaves the data tree and the disk at the test's end.
    kavel::ReferencedImageLayerGenerator* showPngFile(const juce::Image& picture)
    {
        pngFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                        .getChildFile("kavel-modifier-png-" + juce::String::toHexString(juce::Random().nextInt64()));
        EXPECT_TRUE(pngFolder.createDirectory());
        const juce::File native = pngFolder.getChildFile(pngFolder.getFileName() + ".png");
        {
            juce::FileOutputStream stream(native);
            juce::PNGImageFormat format;
            if (!stream.openedOk() || !format.writeImageToStream(picture, stream))
            {
                ADD_FAILURE() << "no PNG written at " << native.getFullPathName();
                return nullptr;
            }
        }
        bool inTree = false;
        dataService().runOnServiceThread([&] {
            auto& root = static_cast<kavel::DataRootDirectory&>(*dataService().dataSpace.getRootObject());
            pngFile = kavel::createFileForNativeFile(native);
            if (pngFile == nullptr)
                return;
            root.mediaDirectories.files.insertSorted(pngFile);
            pngUser = new kavel::FileReference(nullptr, pngFile);
            pngUser->updateFileUser();
            inTree = true;
        });
        if (!inTree)
        {
            ADD_FAILURE() << "no file made for " << native.getFullPathName();
            return nullptr;
        }
        // The rendering side finds the file once its mirror of the data tree
        // has caught up: before that, a generator naming it would report it
        // missing.
        const juce::String path = native.getFileName();
        const auto mirrored = [&] {
            kavel::DataRootDirectory* root = program->rendering()->dataSpace.getDataRoot();
            return root != nullptr && root->findFile(path, nullptr) != nullptr;
        };
        for (int i = 0; i < 500 && !mirrored(); ++i)
        {
            program->rendering()->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!mirrored())
        {
            ADD_FAILURE() << path << " never reached the rendering side's data tree";
            return nullptr;
        }
        qix::Ref<kavel::ReferencedImageLayerGenerator> shown =
            layerplugintest::makeByName<kavel::ReferencedImageLayerGenerator>("ReferencedImageLayerGenerator");
        if (shown.get() == nullptr)
        {
            ADD_FAILURE() << "no ReferencedImageLayerGenerator";
            return nullptr;
        }
        shown->samplingParameters.setFilters(false, false);
        shown->samplingParameters.anisotropy.setValue(1, false);
        shown->enableMipMapping.setValue(false, false);
        shown->file.setPath(path);
        layer->generator.set(shown.get(), true);
        // The content comes at an update once the data side has loaded it.
        for (int i = 0; i < 500; ++i)
        {
            shown->update(task->context.frameInformation);
            if (shown->gpuImage.get() != nullptr)
                return shown.get();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the picture of " << native.getFileName() << " never reached the graphics card";
        return nullptr;
    }

    kavel::DataService& dataService() { return *static_cast<kavel::DataService*>(program->dataService.get()); }

    bool rendered = false;

private:
    // The user registration and the file leave the data tree on its thread.
    void removePngFile()
    {
        if (pngFile != nullptr && program != nullptr && program->dataService.get() != nullptr)
            dataService().runOnServiceThread([&] {
                pngUser = nullptr;
                auto& root = static_cast<kavel::DataRootDirectory&>(*dataService().dataSpace.getRootObject());
                root.mediaDirectories.files.removeByName(pngFolder.getFileName() + ".png");
            });
        pngFile = nullptr;
        if (pngFolder != juce::File())
            pngFolder.deleteRecursively();
        pngFolder = juce::File();
    }

    juce::File pngFolder;
    kavel::File* pngFile = nullptr;
    qix::Ref<kavel::FileReference> pngUser;
};
} // namespace modifiertest
