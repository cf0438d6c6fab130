// A layer showing a PNG file of a media folder, end to end: the data service
// on its own thread opens the document whose content names the file, the
// rendering service (its whole start, on its own thread) mirrors, preloads
// and activates it while it has a graphics user, and the generator's texture
// is drawn and read back.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "graphics/GLContextTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/Layer/Generator/ImageLayerGenerators.h>

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <graphics/GLGraphicsContext.h>

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using Rgba = std::array<int, 4>;
constexpr int width = 8;
constexpr int height = 4;

// The pixels of a picture, rows from the top.
using Picture = std::vector<Rgba>;

Picture makePicture(int seed, bool withAlpha)
{
    Picture picture;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.push_back({(x * 30 + seed * 7) % 256, (y * 60 + seed * 11) % 256, (x * y * 9 + seed) % 256,
                               withAlpha && x == 1 && y == 2 ? 128 : 255});
    return picture;
}

// The picture as a 24-bit or 32-bit PNG written by FreeImage.
bool writePng(const juce::File& file, const Picture& picture, bool withAlpha)
{
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, withAlpha ? 32 : 24);
    if (bitmap == nullptr)
        return false;
    const int bytes = withAlpha ? 4 : 3;
    for (int y = 0; y < height; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x)
        {
            const Rgba& c = picture[static_cast<size_t>(y * width + x)];
            BYTE* p = row + x * bytes;
            p[FI_RGBA_RED] = static_cast<BYTE>(c[0]);
            p[FI_RGBA_GREEN] = static_cast<BYTE>(c[1]);
            p[FI_RGBA_BLUE] = static_cast<BYTE>(c[2]);
            if (withAlpha)
                p[FI_RGBA_ALPHA] = static_cast<BYTE>(c[3]);
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, file.getFullPathName().toRawUTF8(), 0) != 0;
    FreeImage_Unload(bitmap);
    return saved;
}

// What a straight-alpha texel shows drawn over transparent black.
Rgba shownOverTransparentBlack(const Rgba& c)
{
    const auto scaled = [&](int v) { return static_cast<int>(std::lround(v * c[3] / 255.0)); };
    return {scaled(c[0]), scaled(c[1]), scaled(c[2]), c[3]};
}

class ImageFileLayer : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(graphicstest::keepServerUp().isOpen()) << "no X display";
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-image-layer-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        program->renderingWithWindows = true;
        program->fullRenderingStart = true;
        program->adjustEngineConfiguration = [](kavel::EngineConfiguration& configuration) {
            configuration.general.enableAutomaticPreviews.setValue(false, true);
        };
        program->createServices(false, false);
        ASSERT_TRUE(program->startDataService({}, {}));
        ASSERT_TRUE(program->startRenderingService(true));
    }

    void TearDown() override
    {
        if (program != nullptr)
        {
            program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
            program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        }
        folder.deleteRecursively();
        LayerPluginTest::TearDown();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }
    void onDataThread(const std::function<void()>& call) { program->dataService.get()->runOnServiceThread(call); }
    kavel::DataRootDirectory& dataRoot()
    {
        return static_cast<kavel::DataRootDirectory&>(
            *static_cast<kavel::DataService*>(program->dataService.get())->dataSpace.getRootObject());
    }

    // On the rendering thread: the generator of the copy of the document, or none.
    kavel::ReferencedImageLayerGenerator* copiedGenerator(kavel::Document** document = nullptr)
    {
        auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
        auto* copy =
            root != nullptr ? dynamic_cast<kavel::Document*>(root->mediaDirectories.findChild("Show.compo")) : nullptr;
        if (document != nullptr)
            *document = copy;
        return copy != nullptr ? dynamic_cast<kavel::ReferencedImageLayerGenerator*>(copy->getContent()) : nullptr;
    }

    // On the rendering thread: the generator's texture drawn over the whole
    // frame of the picture's size, rows from the top; empty without texture.
    Picture readBack(kavel::ReferencedImageLayerGenerator& generator)
    {
        kavel::Texture* texture = generator.getTexture();
        if (texture == nullptr)
            return {};
        auto& gpu = dynamic_cast<graphics::GLGraphicsContext&>(*rendering().graphicsContext.get());
        const std::vector<glm::vec4> read = offscreentest::drawFrame(
            gpu, width, height, glm::vec4(0.0f),
            [&](kavel::ConcreteGraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); },
            graphics::PixelType::clamped8Bits);
        Picture picture;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const glm::vec4& p = read[static_cast<size_t>((height - 1 - y) * width + x)];
                const auto channel = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
                picture.push_back({channel(p.r), channel(p.g), channel(p.b), channel(p.a)});
            }
        return picture;
    }

    // Waits, stepping nothing itself, until the copy's texture reads back the picture.
    ::testing::AssertionResult showsEventually(const Picture& expected)
    {
        Picture last;
        const bool shown = servicetest::eventually([&] {
            rendering().runOnServiceThread([&] {
                auto* generator = copiedGenerator();
                last = generator != nullptr ? readBack(*generator) : Picture();
            });
            return last == expected;
        });
        if (shown)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "read back";
        for (const Rgba& p : last)
            failure << " (" << p[0] << "," << p[1] << "," << p[2] << "," << p[3] << ")";
        return failure;
    }

    juce::File folder;
};

// Sampled nearest and without anisotropic filtering (which Mesa's llvmpipe
// applies even to nearest samplers). Both variants of the file; for each the document is opened, shown, the
// file rewritten, the reference moved to another file, and the document
// taken down again.
TEST_F(ImageFileLayer, APngFileIsShownReloadedWhenRewrittenAndItsReferenceIsAUserOfTheFile)
{
    for (const bool withAlpha : {false, true})
    {
        SCOPED_TRACE(withAlpha ? "32-bit RGBA" : "24-bit RGB");
        const Picture first = makePicture(1, withAlpha);
        ASSERT_TRUE(writePng(folder.getChildFile("a.png"), first, withAlpha));
        ASSERT_TRUE(writePng(folder.getChildFile("b.png"), makePicture(5, withAlpha), withAlpha));
        const juce::File compo = folder.getChildFile("Show.compo");
        ASSERT_TRUE(compo.replaceWithText("{content = => 'ReferencedImageLayerGenerator {file = \"a.png\", "
                                          "samplingParameters = {minificationFilter = False, "
                                          "magnificationFilter = False, anisotropy = 1}, enableMipMapping = False}}"));

        kavel::ImageFile* a = nullptr;
        kavel::ImageFile* b = nullptr;
        kavel::Document* document = nullptr;
        onDataThread([&] {
            a = dynamic_cast<kavel::ImageFile*>(kavel::createFileForNativeFile(folder.getChildFile("a.png")));
            b = dynamic_cast<kavel::ImageFile*>(kavel::createFileForNativeFile(folder.getChildFile("b.png")));
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            dataRoot().mediaDirectories.files.insertSorted(a);
            dataRoot().mediaDirectories.files.insertSorted(b);
            document = new kavel::Document(compo, qix::findClass("LayerGenerator"));
            dataRoot().mediaDirectories.files.insertSorted(document);
            ASSERT_TRUE(document->open({}));
            auto* generator = dynamic_cast<kavel::ReferencedImageLayerGenerator*>(document->getContent());
            ASSERT_NE(generator, nullptr);
            EXPECT_EQ(generator->file.getTarget(true), a);
            EXPECT_EQ(a->numUsers.getValue(), 1) << "the reference uses its file";
            EXPECT_EQ(b->numUsers.getValue(), 0);
        });
        ASSERT_FALSE(HasFatalFailure());

        // A graphics user on the copy: preloaded and active.
        ASSERT_TRUE(servicetest::eventually([&] {
            bool shown = false;
            rendering().runOnServiceThread([&] {
                kavel::Document* copy = nullptr;
                if (copiedGenerator(&copy) != nullptr)
                {
                    copy->addGraphicsUser();
                    shown = true;
                }
            });
            return shown;
        }));
        Picture expected = first;
        if (withAlpha)
            for (Rgba& p : expected)
                p = shownOverTransparentBlack(p);
        EXPECT_TRUE(showsEventually(expected));
        rendering().runOnServiceThread([&] {
            auto* generator = copiedGenerator();
            ASSERT_NE(generator, nullptr);
            EXPECT_TRUE(generator->isActive());
            EXPECT_EQ(generator->alphaLayer.getValue(), withAlpha);
            EXPECT_EQ(generator->sourceResolution.width.getValue(), width);
            EXPECT_EQ(generator->sourceResolution.height.getValue(), height);
        });

        // The image file remembers the picture's size and format, on the
        // data side too.
        EXPECT_TRUE(servicetest::eventually([&] {
            bool remembered = false;
            onDataThread([&] {
                remembered = a->resolution.width.getValue() == width && a->resolution.height.getValue() == height
                             && a->pixelFormat.getColorSpace()
                                    == (withAlpha ? graphics::PixelColorSpace::bgra : graphics::PixelColorSpace::bgr);
            });
            return remembered;
        }));

        // Rewritten with other pixels: reloaded once the change is mirrored.
        const Picture second = makePicture(3, withAlpha);
        ASSERT_TRUE(writePng(folder.getChildFile("a.png"), second, withAlpha));
        ASSERT_TRUE(folder.getChildFile("a.png").setLastModificationTime(juce::Time::getCurrentTime()
                                                                         + juce::RelativeTime::seconds(5)));
        onDataThread([&] { a->reload(false); });
        expected = second;
        if (withAlpha)
            for (Rgba& p : expected)
                p = shownOverTransparentBlack(p);
        EXPECT_TRUE(showsEventually(expected));

        // Another file: the reference is its user instead.
        onDataThread([&] {
            auto* generator = dynamic_cast<kavel::ReferencedImageLayerGenerator*>(document->getContent());
            ASSERT_NE(generator, nullptr);
            generator->file.setPath("b.png");
            EXPECT_EQ(b->numUsers.getValue(), 1);
            EXPECT_EQ(a->numUsers.getValue(), 0);
        });
        expected = makePicture(5, withAlpha);
        if (withAlpha)
            for (Rgba& p : expected)
                p = shownOverTransparentBlack(p);
        EXPECT_TRUE(showsEventually(expected));

        rendering().runOnServiceThread([&] {
            kavel::Document* copy = nullptr;
            if (copiedGenerator(&copy) != nullptr)
                copy->removeGraphicsUser();
        });
        onDataThread([&] {
            dataRoot().mediaDirectories.files.removeByName("Show.compo");
            dataRoot().mediaDirectories.files.removeByName("a.png");
            dataRoot().mediaDirectories.files.removeByName("b.png");
        });
        ASSERT_TRUE(servicetest::eventually([&] {
            bool gone = false;
            rendering().runOnServiceThread([&] { gone = copiedGenerator() == nullptr; });
            return gone;
        }));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
