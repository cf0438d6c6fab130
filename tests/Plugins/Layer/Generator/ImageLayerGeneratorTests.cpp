#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/Generator/GeneratorTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/ImageLayerGenerators.h>
#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/File/DataFile.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLPixelBuffer.h>
#include <graphics/GraphicsContext.h>
#include <graphics/PixelBuffer.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using layertest::Rgba;

// A referenced image whose uploads the graphics card refuses.
class RefusedUploadImageLayerGenerator : public kavel::ReferencedImageLayerGenerator
{
protected:
    qix::Ref<graphics::Pixel2dBuffer> createPixelBuffer(graphics::GraphicsContext& /*context*/,
                                                        graphics::Color2dBuffer& /*image*/,
                                                        bool /*withMipMaps*/) override
    {
        return {};
    }

    QIX_CLASS(RefusedUploadImageLayerGenerator, ReferencedImageLayerGenerator)
};

class ImageGeneratorTestClasses : public qix::Library
{
public:
    ImageGeneratorTestClasses() { declare<RefusedUploadImageLayerGenerator>(); }
    juce::String getName() const override { return "ImageGeneratorTest"; }
};

// The quadrants' colours, top row first: red, green, then blue, white.
const Rgba quadrantColours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

// An image of the frame's size whose quadrants have the colours, rows from
// the top, 8-bit straight RGBA.
graphics::OwnedColor2dBuffer* makeImage(const Rgba (&colours)[4], int side = 64)
{
    const graphics::PixelFormat format(graphics::PixelColorSpace::rgba, 0, graphics::PixelSubSampling::none,
                                       qix::BufferComponentType::int8, graphics::PixelCompression::none);
    auto* image = new graphics::OwnedColor2dBuffer(format, side, side);
    uint8_t* bytes = image->beginReadWrite();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const Rgba& colour = colours[(y < side / 2 ? 0 : 2) + (x < side / 2 ? 0 : 1)];
            for (int c = 0; c < 4; ++c)
                bytes[(y * side + x) * 4 + c] = static_cast<uint8_t>(colour[c]);
        }
    image->endReadWrite(bytes);
    return image;
}

// The layer fixture with the layer plug-in, on the rendering service's thread.
class ImageGenerators : public layertest::LayerTest
{
public:
    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
        // After the plug-in, whose composition-based modifier they build on.
        top.addSubLibrary(new generatortest::GeneratorTestClasses());
        top.addSubLibrary(new ImageGeneratorTestClasses());
    }

    // The layer shows a new generator of the class, sampled nearest
    // (without anisotropic filtering, which Mesa's llvmpipe applies even to
    // nearest samplers).
    template <class T>
    T* show(const char* className)
    {
        auto* shown = layertest::put<T>(layer->generator);
        EXPECT_EQ(shown->getClass(), qix::findClass(className));
        shown->samplingParameters.setFilters(false, false);
        shown->samplingParameters.anisotropy.setValue(1, true);
        return shown;
    }

    // The colours of the four quadrants' centres, top row first.
    std::vector<Rgba> quadrants()
    {
        const std::vector<Rgba> pixels = renderLayer();
        const int q = side / 4;
        return {at(pixels, q, q), at(pixels, 3 * q, q), at(pixels, q, 3 * q), at(pixels, 3 * q, 3 * q)};
    }

    static std::vector<Rgba> asVector(const Rgba (&colours)[4]) { return {colours, colours + 4}; }
};

// The sampler a drawn layer's image was read through: its anisotropy is
// asked of the OpenGL sampler object bound beside the image's texture.
// Anisotropic filtering only changes minified reads: a read that magnifies
// or keeps the scale along both axes takes anisotropy 1, one that minifies
// along either axis the generator's own (16, as far as the driver goes).
TEST_F(ImageGenerators, ALayerReadsItsImageAtAnisotropyOneOnlyWhereNoAxisIsMinified)
{
    struct Case
    {
        const char* name;
        int imageSide;
        glm::vec2 size;
        double rotation;
        bool keepsAnisotropy;
    };
    const Case cases[] = {{"magnified", 16, {1.0f, 1.0f}, 0.0, false},
                          {"same scale", 64, {1.0f, 1.0f}, 0.0, false},
                          {"minified along one axis", 64, {0.25f, 1.0f}, 0.0, true},
                          {"minified along both axes", 64, {0.5f, 0.5f}, 0.0, true},
                          {"turned by 45 degrees and scaled down", 64, {0.5f, 0.5f}, 0.785398163397, true},
                          {"turned by 45 degrees and magnified", 16, {0.5f, 0.5f}, 0.785398163397, false}};
    for (const Case& c : cases)
    {
        auto* owned = layertest::put<kavel::OwnedImageLayerGenerator>(layer->generator);
        ASSERT_EQ(owned->samplingParameters.anisotropy.getValue(), 16);
        owned->setImage(makeImage(quadrantColours, c.imageSide));
        auto* placement = layertest::put<kavel::Parametric2dPlacement>(single->placement);
        auto* size = layertest::put<kavel::SizePlacement2dScale>(placement->scale);
        ASSERT_NE(size, nullptr);
        size->size.setSize(c.size.x, c.size.y, true);
        placement->rotation.setValue(c.rotation, true);
        renderLayer();

        graphics::GLFunctions* functions = gpu().getCurrentFunctions();
        ASSERT_NE(functions, nullptr);
        if (!functions->hasTextureFilterAnisotropic())
            GTEST_SKIP() << "no anisotropic filtering";
        const graphics::GLEntryPoints& gl = functions->getEntryPoints();
        graphics::Pixel2dBuffer* buffer = owned->texture.sampler.getPixelBuffer();
        ASSERT_NE(buffer, nullptr) << c.name;
        const GLint image = static_cast<GLint>(buffer->getGLPixelBuffer()->getTextureName(*functions));
        GLint units = 0, sampler = -1;
        gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
        for (GLint unit = 0; unit < units && sampler < 0; ++unit)
        {
            GLint bound = 0;
            gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            if (bound == image)
                gl.GetIntegerv(GL_SAMPLER_BINDING, &sampler);
        }
        functions->resetStateCache();
        ASSERT_GT(sampler, 0) << c.name << ": the image is bound without a sampler object";
        GLint anisotropy = 0;
        gl.GetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        const GLint expected =
            c.keepsAnisotropy ? static_cast<GLint>(std::min(16.0f, functions->getMaxAnisotropy())) : 1;
        EXPECT_EQ(anisotropy, expected) << c.name;
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ImageGenerators, TheGeneratorsDeclareTheirMembersInOrder)
{
    const int first = qix::findClass("ImageLayerGenerator")->getNumVariables();
    const sdktest::MemberRow owned[] = {{"samplingParameters", "SamplingParameters"}, {"enableMipMapping", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("OwnedImageLayerGenerator"), owned, first);
    const sdktest::MemberRow referenced[] = {{"file", "FileReference(Color2dBuffer)"},
                                             {"samplingParameters", "SamplingParameters"},
                                             {"enableMipMapping", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("ReferencedImageLayerGenerator"), referenced, first);
    EXPECT_TRUE(qix::findClass("ImageLayerGenerator")->isAbstract());
}

// An owned image stored under either spelling shows the same pixels; saving
// writes the current spelling.
TEST_F(ImageGenerators, AnOwnedImageLoadsUnderBothSpellingsAndSavesTheCurrentOne)
{
    const auto original = layerplugintest::makeByName<kavel::OwnedImageLayerGenerator>("OwnedImageLayerGenerator");
    ASSERT_NE(original.get(), nullptr);
    original->setImage(makeImage(quadrantColours));
    qix::StateObjectExporter exporter(0);
    exporter.exportObject(*original, false);
    const qix::StatePtr saved = exporter.getRootState();
    ASSERT_NE(saved->findVariable("color2dBuffer"), nullptr);
    EXPECT_EQ(saved->findVariable("color2DBuffer"), nullptr);
    const qix::StatePtr older(new qix::State(*saved));
    for (int i = 0; i < older->getNumVariables(); ++i)
        if (older->getVariableEntry(i).name == "color2dBuffer")
            older->setVariableName(i, "color2DBuffer");
    ASSERT_NE(older->findVariable("color2DBuffer"), nullptr);

    for (const qix::StatePtr& state : {saved, older})
    {
        auto* owned = show<kavel::OwnedImageLayerGenerator>("OwnedImageLayerGenerator");
        qix::ExecutionContext context;
        ASSERT_TRUE(owned->loadFromState(context, *state));
        owned->samplingParameters.setFilters(false, false);
        owned->samplingParameters.anisotropy.setValue(1, true);
        ASSERT_NE(owned->image.get(), nullptr);
        EXPECT_EQ(owned->sourceResolution.width.getValue(), side);
        EXPECT_EQ(quadrants(), asVector(quadrantColours));
    }
}

// A stored image whose bytes do not match its size fails the load and shows
// nothing; the generator draws on without it.
TEST_F(ImageGenerators, AnOwnedImageWithInconsistentBytesFailsToLoadAndShowsNothing)
{
    auto* owned = show<kavel::OwnedImageLayerGenerator>("OwnedImageLayerGenerator");
    EXPECT_FALSE(layerplugintest::loadText(*owned, "{color2dBuffer = {pixelFormat = {colorSpace = \"rgba\"}, "
                                                   "lineStride = 16, width = 4, height = 4}}"));
    const std::vector<Rgba> pixels = renderLayer();
    EXPECT_TRUE(allPixelsNear(pixels, Rgba{0, 0, 0, 0}, 0));
    EXPECT_EQ(owned->gpuImage.get(), nullptr);
}

// setImage on a generator that is showing its image shows the new one at the
// next draw; the image is named after the generator.
TEST_F(ImageGenerators, SetImageOnAnActiveOwnedGeneratorShowsTheNewImageAtTheNextDraw)
{
    auto* owned = show<kavel::OwnedImageLayerGenerator>("OwnedImageLayerGenerator");
    owned->setImage(makeImage(quadrantColours));
    EXPECT_EQ(quadrants(), asVector(quadrantColours));
    ASSERT_TRUE(owned->isActive());
    EXPECT_TRUE(owned->image->getName().contains("layer")) << owned->image->getName();

    const Rgba swapped[4] = {quadrantColours[3], quadrantColours[2], quadrantColours[1], quadrantColours[0]};
    owned->setImage(makeImage(swapped));
    EXPECT_EQ(quadrants(), asVector(swapped));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

// The mip-map switch is read at the upload: switching it leaves the uploaded
// buffer as it is, and the next upload follows it.
TEST_F(ImageGenerators, SwitchingMipMapsTakesEffectAtTheNextUpload)
{
    auto* owned = show<kavel::OwnedImageLayerGenerator>("OwnedImageLayerGenerator");
    owned->setImage(makeImage(quadrantColours));
    quadrants();
    for (const bool withMipMaps : {false, true})
    {
        SCOPED_TRACE(withMipMaps);
        graphics::Pixel2dBuffer* uploaded = owned->gpuImage.get();
        ASSERT_NE(uploaded, nullptr);
        const bool before = uploaded->hasMipMaps();
        owned->enableMipMapping.setValue(withMipMaps, true);
        quadrants();
        EXPECT_EQ(owned->gpuImage.get(), uploaded) << "not uploaded again";
        EXPECT_EQ(owned->gpuImage->hasMipMaps(), before);
        owned->releaseImage();
        owned->uploadImage();
        ASSERT_NE(owned->gpuImage.get(), nullptr);
        EXPECT_EQ(owned->gpuImage->hasMipMaps(), withMipMaps);
        EXPECT_EQ(quadrants(), asVector(quadrantColours));
    }
}

// The change count adds the image's address and change counter, or 1664.
TEST_F(ImageGenerators, TheChangeCountFollowsTheImageObjectAndItsChanges)
{
    qix::Ref<kavel::OwnedImageLayerGenerator> first(new kavel::OwnedImageLayerGenerator());
    qix::Ref<kavel::OwnedImageLayerGenerator> second(new kavel::OwnedImageLayerGenerator());
    EXPECT_EQ(first->getChangeCount(), second->getChangeCount());
    const uint64_t without = first->getChangeCount();

    graphics::OwnedColor2dBuffer* a = makeImage(quadrantColours);
    graphics::OwnedColor2dBuffer* b = makeImage(quadrantColours);
    a->setNumChanges(7);
    b->setNumChanges(7);
    first->image.set(a, false);
    second->image.set(b, false);
    EXPECT_NE(first->getChangeCount(), second->getChangeCount());
    EXPECT_EQ(first->getChangeCount() - reinterpret_cast<uintptr_t>(a),
              second->getChangeCount() - reinterpret_cast<uintptr_t>(b));
    EXPECT_EQ(first->getChangeCount() - reinterpret_cast<uintptr_t>(a) - 7, without - 1664);

    for (int k = 0; k < 3; ++k)
    {
        const uint64_t before = first->getChangeCount();
        a->setName("change " + juce::String(k), true);
        EXPECT_EQ(first->getChangeCount(), before + 1);
    }
}

// The size the image file remembers is the generator's before its image is
// loaded; the loaded image's size and format are remembered by the file.
TEST_F(ImageGenerators, TheImageFileGivesTheSizeBeforeTheLoadAndRemembersItAfter)
{
    auto* referenced = show<kavel::ReferencedImageLayerGenerator>("ReferencedImageLayerGenerator");
    qix::Ref<kavel::ImageFile> imageFile(new kavel::ImageFile());
    imageFile->resolution.width.setValue(640, false);
    imageFile->resolution.height.setValue(360, false);
    imageFile->pixelFormat.assign(graphics::PixelFormat::createStandard(true));
    referenced->file.file.set(imageFile.get(), true);
    EXPECT_EQ(referenced->sourceResolution.width.getValue(), 640);
    EXPECT_EQ(referenced->sourceResolution.height.getValue(), 360);
    EXPECT_TRUE(referenced->alphaLayer.getValue());

    referenced->loadedContent.set(makeImage(quadrantColours), true);
    EXPECT_EQ(imageFile->resolution.width.getValue(), side);
    EXPECT_EQ(imageFile->resolution.height.getValue(), side);
    EXPECT_EQ(imageFile->pixelFormat.getColorSpace(), graphics::PixelColorSpace::rgba);
    EXPECT_EQ(referenced->sourceResolution.width.getValue(), side);
    referenced->file.file.set(nullptr, true);
}

// The validity checks of a referenced image, active and not.
TEST_F(ImageGenerators, AReferencedImageChecksItsPathItsFileAndItsUpload)
{
    qix::SuccessStatus status;
    {
        // Not shown: a path that names nothing passes.
        qix::Ref<kavel::ReferencedImageLayerGenerator> hidden(new kavel::ReferencedImageLayerGenerator());
        hidden->file.setPath("missing/none.png");
        EXPECT_FALSE(hidden->isActive());
        EXPECT_TRUE(hidden->checkValidity(status)) << status.getMessage();
        EXPECT_EQ(hidden->getDefaultFriendlyName(), "none.png");
    }
    auto* referenced = show<kavel::ReferencedImageLayerGenerator>("ReferencedImageLayerGenerator");
    referenced->file.setPath("missing/none.png");

    // Shown: it cannot find the file, and tries again at each update.
    renderLayer();
    ASSERT_TRUE(referenced->isActive());
    EXPECT_FALSE(referenced->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Could not find file missing/none.png");
    EXPECT_TRUE(status.isError());
    for (int k = 0; k < 2; ++k)
    {
        renderLayer();
        EXPECT_TRUE(referenced->contentDirty);
    }
    EXPECT_EQ(referenced->getTexture(), nullptr);

    // No path: an error, and nothing shown.
    referenced->file.clear();
    EXPECT_FALSE(referenced->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "No selected file");
    EXPECT_TRUE(allPixelsNear(renderLayer(), Rgba{0, 0, 0, 0}, 0));
    EXPECT_EQ(referenced->getTexture(), nullptr);
}

// A loaded image the card did not take is reported as a warning.
TEST_F(ImageGenerators, AnImageThatWasNotUploadedIsAWarning)
{
    auto* refused = show<RefusedUploadImageLayerGenerator>("RefusedUploadImageLayerGenerator");
    qix::Ref<kavel::ImageFile> imageFile(new kavel::ImageFile());
    refused->file.path.setValue("a.png", false);
    refused->file.file.set(imageFile.get(), true);
    renderLayer();
    ASSERT_TRUE(refused->isActive());
    refused->loadedContent.set(makeImage(quadrantColours), true);
    EXPECT_EQ(refused->gpuImage.get(), nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(refused->checkValidity(status));
    EXPECT_TRUE(status.isWarning());
    EXPECT_EQ(status.getMessage(), "Could not upload a.png to GPU");
    refused->file.file.set(nullptr, true);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
