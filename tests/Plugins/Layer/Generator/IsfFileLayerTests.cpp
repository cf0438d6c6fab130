// A layer showing an interactive shader file of a media folder, end to end:
// the data service on its own thread opens the document whose content is
// the generator, the rendering service (its whole start, on its own thread)
// mirrors, preloads and activates it while it has a graphics user, and the
// generator's picture is drawn and read back; the file is rewritten on disk
// and its code edited on the data side.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "graphics/GLContextTestSupport.h"
#include "qix/ServiceTestSupport.h"
#include "qix/StateTestSupport.h"

#include <Plugins/Layer/Generator/ImageLayerGenerators.h>
#include <Plugins/Layer/Generator/IsfLayerGenerators.h>
#include <Plugins/Layer/Isf/IsfFile.h>
#include <Plugins/Layer/Isf/IsfInputValues.h>

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/State.h>
#include <qix/values/Color.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/SuccessStatus.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr int frameWidth = 8;
constexpr int frameHeight = 4;

// The shader file: red and green the coordinates from the bottom left, blue
// its level.
juce::String plasmaText(double level, const char* blue = "level")
{
    return "/*{ \"ISFVSN\": \"2.0\", \"CREDIT\": \"tests\",\n"
           "    \"INPUTS\": [ { \"NAME\": \"level\", \"TYPE\": \"float\", \"DEFAULT\": "
           + juce::String(level, 2)
           + " } ] }*/\n"
             "void main() { gl_FragColor = vec4(isf_FragNormCoord.x, isf_FragNormCoord.y, "
           + juce::String(blue) + ", 1.0); }\n";
}

// The picture the file draws, rows from the top, 0 to 1.
std::vector<glm::vec4> plasmaReference(float level)
{
    std::vector<glm::vec4> picture;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            picture.emplace_back((static_cast<float>(x) + 0.5f) / frameWidth,
                                 1.0f - (static_cast<float>(y) + 0.5f) / frameHeight, level, 1.0f);
    return picture;
}

// The imported picture: 2 x 2, its bottom-left texel red, its top-right blue.
bool writeStamp(const juce::File& file)
{
    juce::Image image(juce::Image::ARGB, 2, 2, true);
    image.setPixelAt(0, 1, juce::Colour(255, 0, 0));
    image.setPixelAt(1, 1, juce::Colour(0, 255, 0));
    image.setPixelAt(0, 0, juce::Colour(255, 255, 255));
    image.setPixelAt(1, 0, juce::Colour(0, 0, 255));
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

class IsfFileLayer : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(graphicstest::keepServerUp().isOpen()) << "no X display";
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-isf-layer-" + juce::String::toHexString(juce::Random().nextInt64()));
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
    kavel::IsfLayerGenerator* copiedGenerator(kavel::Document** document = nullptr)
    {
        auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
        auto* copy =
            root != nullptr ? dynamic_cast<kavel::Document*>(root->mediaDirectories.findChild("Show.compo")) : nullptr;
        if (document != nullptr)
            *document = copy;
        return copy != nullptr ? dynamic_cast<kavel::IsfLayerGenerator*>(copy->getContent()) : nullptr;
    }

    // On the rendering thread: the generator's picture of this frame over
    // the whole frame, in floats, rows from the top; empty without picture.
    std::vector<glm::vec4> readBack(kavel::IsfLayerGenerator& generator)
    {
        kavel::Texture* texture = generator.getTexture();
        if (texture == nullptr)
            return {};
        auto& gpu = dynamic_cast<graphics::GLGraphicsContext&>(*rendering().graphicsContext.get());
        const std::vector<glm::vec4> read = offscreentest::drawFrame(
            gpu, frameWidth, frameHeight, glm::vec4(0.0f),
            [&](kavel::ConcreteGraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); });
        std::vector<glm::vec4> picture;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                picture.push_back(read[static_cast<size_t>((frameHeight - 1 - y) * frameWidth + x)]);
        return picture;
    }

    static bool near(const std::vector<glm::vec4>& seen, const std::vector<glm::vec4>& expected)
    {
        if (seen.size() != expected.size())
            return false;
        for (size_t k = 0; k < seen.size(); ++k)
            for (int c = 0; c < 4; ++c)
                if (!(std::abs(seen[k][c] - expected[k][c]) <= 0.01f))
                    return false;
        return true;
    }

    // Waits, stepping nothing itself, until the copy's picture reads back the reference.
    ::testing::AssertionResult showsEventually(const std::vector<glm::vec4>& expected)
    {
        std::vector<glm::vec4> last;
        const bool shown = servicetest::eventually([&] {
            rendering().runOnServiceThread([&] {
                auto* generator = copiedGenerator();
                last = generator != nullptr ? readBack(*generator) : std::vector<glm::vec4>();
            });
            return near(last, expected);
        });
        if (shown)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "read back";
        for (const glm::vec4& p : last)
            failure << " (" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
        return failure;
    }

    // On the data thread: the document's generator.
    kavel::IsfLayerGenerator* dataGenerator() const
    {
        return document != nullptr ? dynamic_cast<kavel::IsfLayerGenerator*>(document->getContent()) : nullptr;
    }

    juce::File folder;
    kavel::Document* document = nullptr;
};
} // namespace

TEST_F(IsfFileLayer, AShaderFileIsShownFetchedAgainWhenRewrittenAndItsEditedCodeCompiledOnTheDataSide)
{
    const juce::File shader = folder.getChildFile("plasma.fs");
    ASSERT_TRUE(shader.replaceWithText(plasmaText(0.25), false, false, "\n"));
    const juce::File compo = folder.getChildFile("Show.compo");
    ASSERT_TRUE(compo.replaceWithText(
        "{content = => 'IsfLayerGenerator {file = \"plasma.fs\", resolution = "
        "{preset = \"custom\", width = 8, height = 4}, renderer = {quality = {samplingParameters = "
        "{anisotropy = 1}}}}}"));

    kavel::IsfFile* file = nullptr;
    onDataThread([&] {
        file = dynamic_cast<kavel::IsfFile*>(kavel::createFileForNativeFile(shader));
        ASSERT_NE(file, nullptr);
        dataRoot().mediaDirectories.files.insertSorted(file);
        document = new kavel::Document(compo, qix::findClass("LayerGenerator"));
        dataRoot().mediaDirectories.files.insertSorted(document);
        ASSERT_TRUE(document->open({}));
        kavel::IsfLayerGenerator* generator = dataGenerator();
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->file.getTarget(true), file);
        EXPECT_EQ(generator->observedDataFile.get(), file);
        ASSERT_NE(generator->editedContent.get(), nullptr);
        EXPECT_EQ(generator->fragmentShader.getValue(), plasmaText(0.25));
        EXPECT_EQ(generator->credit.getValue(), "tests");
        EXPECT_EQ(generator->dynamicVariables.size(), 1);
        const kavel::ElementWithCustomShaderDynamicVariablesInterface& sources = *generator;
        EXPECT_EQ(sources.getSourceFile(generator->fragmentShader), shader);
        EXPECT_EQ(sources.getSourceFile(generator->vertexShader), shader.withFileExtension("vs"));
        EXPECT_EQ(sources.getSourceFile(generator->credit), juce::File());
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
    EXPECT_TRUE(showsEventually(plasmaReference(0.25f)));
    rendering().runOnServiceThread([&] {
        kavel::IsfLayerGenerator* generator = copiedGenerator();
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->getResolution(), glm::vec2(frameWidth, frameHeight));
    });

    // Rewritten on disk: fetched again once the change is mirrored.
    ASSERT_TRUE(shader.replaceWithText(plasmaText(0.75), false, false, "\n"));
    ASSERT_TRUE(shader.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5)));
    onDataThread([&] { file->reload(false); });
    EXPECT_TRUE(showsEventually(plasmaReference(0.75f)));

    // Edits on the data side: a header that does not parse is reported inside
    // the compile's scope and changes nothing; an empty text is not compiled.
    qix::testing::Recording recording;
    onDataThread([&] {
        kavel::IsfLayerGenerator* generator = dataGenerator();
        ASSERT_NE(generator, nullptr);
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        auto* view = new qix::testing::RecordingView(recording);
        context.addView(view);
        generator->fragmentShader.setValue("/*{ \"INPUTS\": [ }*/\nvoid main() {}\n", true);
        generator->fragmentShader.setValue("", true);
        context.removeView(view);
    });
    ASSERT_FALSE(HasFatalFailure());
    juce::var ignored;
    const juce::String jsonError = juce::JSON::parse("{ \"INPUTS\": [ }", ignored).getErrorMessage();
    ASSERT_EQ(recording.events.size(), 3u);
    EXPECT_EQ(recording.events[0], "enter Compile custom ISF code");
    EXPECT_EQ(recording.events[1], "error");
    EXPECT_EQ(recording.events[2], "leave");
    ASSERT_EQ(recording.errors.size(), 1u);
    EXPECT_TRUE(jsonError.isNotEmpty());
    EXPECT_TRUE(recording.errors[0].contains(jsonError)) << recording.errors[0] << " for " << jsonError;
    EXPECT_TRUE(showsEventually(plasmaReference(0.75f)));

    // A valid edit is drawn after the mirroring.
    onDataThread([&] {
        kavel::IsfLayerGenerator* generator = dataGenerator();
        ASSERT_NE(generator, nullptr);
        generator->fragmentShader.setValue(plasmaText(0.75, "1.0 - level"), true);
    });
    EXPECT_TRUE(showsEventually(plasmaReference(0.25f)));

    // Code reading an input image is a modifier's: the copy warns so and
    // still draws, the input image it is not given read as opaque black.
    onDataThread([&] {
        kavel::IsfLayerGenerator* generator = dataGenerator();
        ASSERT_NE(generator, nullptr);
        generator->fragmentShader.setValue(
            "/*{ \"ISFVSN\": \"2.0\", \"INPUTS\": [ { \"NAME\": \"level\", \"TYPE\": \"float\" },\n"
            "    { \"NAME\": \"inputImage\", \"TYPE\": \"image\" } ] }*/\n"
            "void main() { gl_FragColor = IMG_THIS_PIXEL(inputImage) + vec4(isf_FragNormCoord, level, 0.0); }\n",
            true);
    });
    EXPECT_TRUE(showsEventually(plasmaReference(0.75f)));
    juce::String warning;
    EXPECT_TRUE(servicetest::eventually([&] {
        rendering().runOnServiceThread([&] {
            kavel::IsfLayerGenerator* generator = copiedGenerator();
            qix::SuccessStatus result;
            if (generator != nullptr && !generator->checkValidity(result)
                && result.getState() == qix::SuccessState::warning)
                warning = result.getMessage();
        });
        return warning.isNotEmpty();
    }));
    EXPECT_EQ(warning, "plasma.fs is a modifier. Consider using a 'ISF Shader 2d Modifier' instead");
    onDataThread([&] {
        kavel::IsfLayerGenerator* generator = dataGenerator();
        ASSERT_NE(generator, nullptr);
        generator->fragmentShader.setValue(plasmaText(0.75, "1.0 - level"), true);
    });
    EXPECT_TRUE(showsEventually(plasmaReference(0.25f)));

    // A document stating no variables keeps those of the data side.
    onDataThread([&] {
        kavel::IsfLayerGenerator* generator = dataGenerator();
        ASSERT_NE(generator, nullptr);
        const qix::StatePtr state(new qix::State());
        state->addVariable("dynamicVariables", new qix::State());
        qix::ExecutionContext context;
        generator->loadFromState(context, *state);
        EXPECT_EQ(generator->dynamicVariables.size(), 1);
        EXPECT_EQ(generator->file.path.getValue(), "plasma.fs");
        // A file that is not there, reported once the copy is active.
        generator->file.setPath("missing.fs");
    });
    ASSERT_FALSE(HasFatalFailure());
    juce::String status;
    EXPECT_TRUE(servicetest::eventually([&] {
        rendering().runOnServiceThread([&] {
            kavel::IsfLayerGenerator* generator = copiedGenerator();
            qix::SuccessStatus result;
            if (generator != nullptr && generator->isActive() && !generator->checkValidity(result))
                status = result.getMessage();
        });
        return status == "Could not find file missing.fs";
    })) << status;

    rendering().runOnServiceThread([&] {
        kavel::Document* copy = nullptr;
        if (copiedGenerator(&copy) != nullptr)
            copy->removeGraphicsUser();
    });
    onDataThread([&] {
        dataRoot().mediaDirectories.files.removeByName("Show.compo");
        dataRoot().mediaDirectories.files.removeByName("plasma.fs");
    });
    ASSERT_TRUE(servicetest::eventually([&] {
        bool gone = false;
        rendering().runOnServiceThread([&] { gone = copiedGenerator() == nullptr; });
        return gone;
    }));
}

TEST_F(IsfFileLayer, EveryInputTypeAndAnImportedPictureReachTheShader)
{
    // A file declaring one input of every type and an imported picture, the
    // values shown one column of the 8 x 4 frame each, opaque (the picture is
    // read back premultiplied): the pixel point divided by the frame's size,
    // which is the generator's canvas.
    ASSERT_TRUE(juce::File(KAVEL_ISF_TEST_DATA)
                    .getChildFile("render-every-input.fs")
                    .copyFileTo(folder.getChildFile("inputs.fs")));
    ASSERT_TRUE(writeStamp(folder.getChildFile("stamp.png")));
    const juce::File compo = folder.getChildFile("Show.compo");
    ASSERT_TRUE(compo.replaceWithText("{content = => 'IsfLayerGenerator {file = \"inputs.fs\", resolution = "
                                      "{preset = \"custom\", width = 8, height = 4}, renderer = {quality = {"
                                      "samplingParameters = {anisotropy = 1}}}}}"));
    onDataThread([&] {
        for (const char* name : {"inputs.fs", "stamp.png"})
            dataRoot().mediaDirectories.files.insertSorted(kavel::createFileForNativeFile(folder.getChildFile(name)));
        document = new kavel::Document(compo, qix::findClass("LayerGenerator"));
        dataRoot().mediaDirectories.files.insertSorted(document);
        ASSERT_TRUE(document->open({}));
        ASSERT_NE(dataGenerator(), nullptr);
        kavel::CustomShaderDynamicVariableVector& variables = dataGenerator()->dynamicVariables;
        EXPECT_EQ(variables.size(), 9);
        // The imported picture sampled texel for texel.
        const int stamp = variables.findVariableIndex("Stamp");
        ASSERT_GE(stamp, 0);
        auto* pointer = qix::Object::castTo<qix::ObjectOwnedPointer>(variables.getElement(stamp)->getValue());
        auto* image = pointer != nullptr ? qix::Object::castTo<kavel::ImageLayerGenerator>(pointer->get()) : nullptr;
        ASSERT_NE(image, nullptr);
        image->samplingParameters.minificationFilter.setValue(false, true);
        image->samplingParameters.magnificationFilter.setValue(false, true);
        image->samplingParameters.anisotropy.setValue(1, true);
        image->enableMipMapping.setValue(false, true);
        // The image input: a uniform picture of a colour of the test's.
        const int picture = variables.findVariableIndex("Picture");
        ASSERT_GE(picture, 0);
        pointer = qix::Object::castTo<qix::ObjectOwnedPointer>(variables.getElement(picture)->getValue());
        qix::Object* uniform = pointer != nullptr ? pointer->get() : nullptr;
        ASSERT_NE(uniform, nullptr);
        auto* colour = dynamic_cast<qix::ColorWithAlpha*>(uniform->getVariableByName("color"));
        ASSERT_NE(colour, nullptr);
        colour->setValue(0.2, 0.4, 0.6, 1.0);
    });
    ASSERT_FALSE(HasFatalFailure());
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

    // What each column shows, computed from the file's defaults: the event
    // not fired; "b" is the value 5; the pixel point (0.25, 0.75) of the
    // 8 x 4 canvas from the bottom is (2, 3); the normalised one (0.5,
    // 0.125); the test's colour for the image; the stamp's bottom-left and
    // top-right texels, then its size.
    const glm::vec4 columns[frameWidth] = {
        {0.0f, 1.0f, 0.5f, 1.0f}, {0.375f, 0.5f, 0.125f, 1.0f}, {0.25f, 0.75f, 0.0f, 1.0f}, {0.25f, 0.5f, 0.75f, 1.0f},
        {0.2f, 0.4f, 0.6f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f},     {0.0f, 0.0f, 1.0f, 1.0f},   {0.2f, 0.2f, 0.0f, 1.0f}};
    std::vector<glm::vec4> expected;
    std::vector<glm::vec4> expectedFired;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
        {
            expected.push_back(columns[x]);
            expectedFired.push_back(x == 0 ? glm::vec4(1.0f, 1.0f, 0.5f, 1.0f) : columns[x]);
        }
    EXPECT_TRUE(showsEventually(expected));

    // An event fired in a frame is true to the render of that frame; a later
    // frame sets it back, which changes the generator once more, and renders
    // it false.
    int64_t firedAt = -1;
    uint64_t countWhenFired = 0;
    std::vector<glm::vec4> whenFired;
    rendering().runOnServiceThread([&] {
        kavel::IsfLayerGenerator* generator = copiedGenerator();
        ASSERT_NE(generator, nullptr);
        const int index = generator->dynamicVariables.findVariableIndex("Fired");
        ASSERT_GE(index, 0);
        auto* event = qix::Object::castTo<kavel::IsfEvent>(generator->dynamicVariables.getElement(index)->getValue());
        ASSERT_NE(event, nullptr);
        event->changed();
        firedAt = event->firedFrame;
        EXPECT_EQ(firedAt, generator->getCurrentFrameNumber());
        countWhenFired = generator->getChangeCount();
        EXPECT_EQ(generator->getChangeCount(), countWhenFired);
        whenFired = readBack(*generator);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(near(whenFired, expectedFired)) << "fired: red " << (whenFired.empty() ? -1.0f : whenFired[0].r);
    bool setBack = false;
    std::vector<glm::vec4> afterwards;
    EXPECT_TRUE(servicetest::eventually([&] {
        rendering().runOnServiceThread([&] {
            kavel::IsfLayerGenerator* generator = copiedGenerator();
            if (generator == nullptr || generator->getCurrentFrameNumber() <= firedAt)
                return;
            const int index = generator->dynamicVariables.findVariableIndex("Fired");
            auto* event =
                qix::Object::castTo<kavel::IsfEvent>(generator->dynamicVariables.getElement(index)->getValue());
            const uint64_t count = generator->getChangeCount();
            EXPECT_EQ(event->firedFrame, -1);
            EXPECT_NE(count, countWhenFired);
            EXPECT_EQ(generator->getChangeCount(), count);
            afterwards = readBack(*generator);
            setBack = true;
        });
        return setBack;
    }));
    EXPECT_TRUE(near(afterwards, expected)) << "set back: red " << (afterwards.empty() ? -1.0f : afterwards[0].r);

    rendering().runOnServiceThread([&] {
        kavel::Document* copy = nullptr;
        if (copiedGenerator(&copy) != nullptr)
            copy->removeGraphicsUser();
    });
    onDataThread([&] {
        for (const char* name : {"Show.compo", "inputs.fs", "stamp.png"})
            dataRoot().mediaDirectories.files.removeByName(name);
    });
    ASSERT_TRUE(servicetest::eventually([&] {
        bool gone = false;
        rendering().runOnServiceThread([&] { gone = copiedGenerator() == nullptr; });
        return gone;
    }));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
