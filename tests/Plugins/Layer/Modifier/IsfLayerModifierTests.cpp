// Interactive shader filters as layer modifiers, end to end: the data
// service on its own thread opens one document per shader file of a media
// folder, each holding a modifier that names its file; the rendering
// service (its whole start, on its own thread) mirrors, preloads and
// activates them while they have a graphics user, and each copy modifies a
// small float picture that is drawn and read back. The files are rewritten
// on disk and the code edited on the data side. Then the conversion of
// shader files into modifiers.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/Modifier/ModifierTestSupport.h"
#include "graphics/GLContextTestSupport.h"
#include "qix/ServiceTestSupport.h"
#include "qix/StateTestSupport.h"

#include <Plugins/Layer/Isf/IsfFile.h>
#include <Plugins/Layer/Isf/IsfInputValues.h>
#include <Plugins/Layer/Modifier/IsfLayerModifier.h>

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Layer/Canvas.h>

#include <graphics/GLGraphicsContext.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/State.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr int frameWidth = 8;
constexpr int frameHeight = 4;

const char* const invertText = "/*{ \"ISFVSN\": \"2.0\", \"CREDIT\": \"tests\",\n"
                               "    \"INPUTS\": [ { \"NAME\": \"inputImage\", \"TYPE\": \"image\" } ] }*/\n"
                               "void main() { vec4 c = IMG_THIS_PIXEL(inputImage); "
                               "gl_FragColor = vec4(1.0 - c.rgb, c.a); }\n";
// The same file rewritten: half of each colour.
const char* const halveText = "/*{ \"ISFVSN\": \"2.0\", \"CREDIT\": \"tests again\",\n"
                              "    \"INPUTS\": [ { \"NAME\": \"inputImage\", \"TYPE\": \"image\" } ] }*/\n"
                              "void main() { vec4 c = IMG_THIS_PIXEL(inputImage); "
                              "gl_FragColor = vec4(0.5 * c.rgb, c.a); }\n";
const char* const amountText =
    "/*{ \"ISFVSN\": \"2.0\", \"INPUTS\": [ { \"NAME\": \"inputImage\", \"TYPE\": \"image\" },\n"
    "    { \"NAME\": \"amount\", \"TYPE\": \"float\", \"DEFAULT\": 0.5 },\n"
    "    { \"NAME\": \"Intensity\", \"TYPE\": \"float\", \"DEFAULT\": 1.0, \"MIN\": 0.0, \"MAX\": 1.0 } ] }*/\n"
    "void main() { vec4 c = IMG_THIS_PIXEL(inputImage);\n"
    "    gl_FragColor = vec4(c.rgb * amount * Intensity + 0.0 * TIME, c.a); }\n";
const char* const trailText =
    "/*{ \"ISFVSN\": \"2.0\", \"INPUTS\": [ { \"NAME\": \"inputImage\", \"TYPE\": \"image\" } ],\n"
    "    \"PASSES\": [ { \"TARGET\": \"trail\", \"PERSISTENT\": true }, { } ] }*/\n"
    "void main() { gl_FragColor = IMG_THIS_PIXEL(inputImage); }\n";
const char* const flashText =
    "/*{ \"ISFVSN\": \"2.0\", \"INPUTS\": [ { \"NAME\": \"inputImage\", \"TYPE\": \"image\" },\n"
    "    { \"NAME\": \"flash\", \"TYPE\": \"event\" } ] }*/\n"
    "void main() { gl_FragColor = flash ? vec4(1.0) : IMG_THIS_PIXEL(inputImage); }\n";
const char* const gradientText = "/*{ \"ISFVSN\": \"2.0\", \"INPUTS\": [ ] }*/\n"
                                 "void main() { gl_FragColor = vec4(isf_FragNormCoord, 0.0, 1.0); }\n";

// The shader files and the documents showing them: "Name.compo" holds a
// modifier naming "name.fs" (no file for "" and a path that names nothing
// for "missing.fs").
struct Shown
{
    const char* document;
    const char* file;
    const char* text;
};
const Shown shownFiles[] = {{"Invert.compo", "invert.fs", invertText},       {"Amount.compo", "amount.fs", amountText},
                            {"Trail.compo", "trail.fs", trailText},          {"Flash.compo", "flash.fs", flashText},
                            {"Gradient.compo", "gradient.fs", gradientText}, {"NoFile.compo", "", nullptr},
                            {"Missing.compo", "missing.fs", nullptr}};

// The picture fed to the modifiers, rows from the bottom: opaque, every
// texel another colour.
std::vector<glm::vec4> fixture()
{
    std::vector<glm::vec4> colours;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            colours.emplace_back((static_cast<float>(x) + 0.25f) / frameWidth,
                                 (static_cast<float>(y) + 0.5f) / frameHeight, 0.1f * static_cast<float>(x + y), 1.0f);
    return colours;
}

std::vector<glm::vec4> mapped(const std::function<glm::vec4(glm::vec4)>& f)
{
    std::vector<glm::vec4> colours = fixture();
    for (glm::vec4& c : colours)
        c = f(c);
    return colours;
}

std::vector<glm::vec4> inverted(float intensity)
{
    return mapped([=](glm::vec4 c) { return glm::vec4(glm::mix(glm::vec3(c), 1.0f - glm::vec3(c), intensity), c.a); });
}

class IsfModifierFile : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(graphicstest::keepServerUp().isOpen()) << "no X display";
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-isf-modifier-" + juce::String::toHexString(juce::Random().nextInt64()));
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
            if (picture != nullptr)
                rendering().runOnServiceThread([&] { picture.reset(); });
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
    graphics::GLGraphicsContext& gpu()
    {
        return dynamic_cast<graphics::GLGraphicsContext&>(*rendering().graphicsContext.get());
    }

    // Writes the files, opens the documents on the data side and adds a
    // graphics user to each copy on the rendering side.
    void showEverything()
    {
        for (const Shown& shown : shownFiles)
        {
            if (shown.text != nullptr)
                ASSERT_TRUE(folder.getChildFile(shown.file).replaceWithText(shown.text, false, false, "\n"));
            // Drawn into floats and sampled without anisotropic filtering.
            ASSERT_TRUE(folder.getChildFile(shown.document)
                            .replaceWithText("{content = => 'IsfLayerModifier {file = \"" + juce::String(shown.file)
                                             + "\", renderer = {quality = {pixelType = \"hdr32Bits\", "
                                               "samplingParameters = {anisotropy = 1}}}}}"));
        }
        onDataThread([&] {
            for (const Shown& shown : shownFiles)
                if (shown.text != nullptr)
                    dataRoot().mediaDirectories.files.insertSorted(
                        kavel::createFileForNativeFile(folder.getChildFile(shown.file)));
            for (const Shown& shown : shownFiles)
            {
                auto* document =
                    new kavel::Document(folder.getChildFile(shown.document), qix::findClass("LayerModifier"));
                dataRoot().mediaDirectories.files.insertSorted(document);
                ASSERT_TRUE(document->open({})) << shown.document;
            }
        });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(servicetest::eventually([&] {
            int shown = 0;
            rendering().runOnServiceThread([&] {
                for (const Shown& s : shownFiles)
                {
                    kavel::Document* copy = nullptr;
                    if (copied(s.document, &copy) != nullptr && copy->numGraphicsUsers.getValue() == 0)
                        copy->addGraphicsUser();
                    if (copy != nullptr && copy->numGraphicsUsers.getValue() > 0)
                        ++shown;
                }
                if (picture == nullptr)
                    picture = std::make_unique<modifiertest::FloatColourTexture>(gpu(), fixture(), frameHeight);
            });
            return shown == static_cast<int>(std::size(shownFiles));
        }));
    }

    void removeEverything()
    {
        rendering().runOnServiceThread([&] {
            for (const Shown& s : shownFiles)
            {
                kavel::Document* copy = nullptr;
                if (copied(s.document, &copy) != nullptr)
                    copy->removeGraphicsUser();
            }
        });
        onDataThread([&] {
            for (const Shown& shown : shownFiles)
            {
                dataRoot().mediaDirectories.files.removeByName(shown.document);
                if (shown.text != nullptr)
                    dataRoot().mediaDirectories.files.removeByName(shown.file);
            }
        });
        EXPECT_TRUE(servicetest::eventually([&] {
            bool gone = false;
            rendering().runOnServiceThread([&] { gone = copied(shownFiles[0].document) == nullptr; });
            return gone;
        }));
    }

    // On the rendering thread: the modifier of the copy of the document, or none.
    kavel::IsfLayerModifier* copied(const juce::String& name, kavel::Document** document = nullptr)
    {
        auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
        auto* copy = root != nullptr ? dynamic_cast<kavel::Document*>(root->mediaDirectories.findChild(name)) : nullptr;
        if (document != nullptr)
            *document = copy;
        return copy != nullptr ? dynamic_cast<kavel::IsfLayerModifier*>(copy->getContent()) : nullptr;
    }

    // On the data thread: the document's modifier, or none.
    kavel::IsfLayerModifier* original(const juce::String& name)
    {
        auto* document = dynamic_cast<kavel::Document*>(dataRoot().mediaDirectories.findChild(name));
        return document != nullptr ? dynamic_cast<kavel::IsfLayerModifier*>(document->getContent()) : nullptr;
    }

    // On the rendering thread: the fixture through the modifier on a canvas
    // of its size, drawn whole into floats, rows from the bottom; empty
    // when the modifier answers none.
    std::vector<glm::vec4> modified(kavel::IsfLayerModifier& modifier)
    {
        kavel::SimpleCanvas canvas;
        canvas.resolution = {static_cast<float>(frameWidth), static_cast<float>(frameHeight)};
        kavel::Texture* texture = kavel::LayerModifier::callModify(modifier, {&picture->texture, nullptr, &canvas});
        if (texture == nullptr)
            return {};
        return offscreentest::drawFrame(
            gpu(), frameWidth, frameHeight, glm::vec4(0.0f),
            [&](kavel::ConcreteGraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); });
    }

    static bool near(const std::vector<glm::vec4>& seen, const std::vector<glm::vec4>& expected)
    {
        if (seen.size() != expected.size())
            return false;
        for (size_t k = 0; k < seen.size(); ++k)
            for (int c = 0; c < 4; ++c)
                if (!(std::abs(seen[k][c] - expected[k][c]) <= 1e-5f))
                    return false;
        return true;
    }

    // Waits until the document's copy modifies the fixture into the
    // reference (none: answers none).
    ::testing::AssertionResult showsEventually(const char* document, const std::vector<glm::vec4>& expected)
    {
        std::vector<glm::vec4> last;
        const bool shown = servicetest::eventually([&] {
            rendering().runOnServiceThread([&] {
                kavel::IsfLayerModifier* modifier = copied(document);
                last = modifier != nullptr ? modified(*modifier) : std::vector<glm::vec4>();
            });
            return near(last, expected);
        });
        if (shown)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << document << " read back";
        for (const glm::vec4& p : last)
            failure << " (" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
        return failure;
    }

    // The status of the document's copy once it is active.
    juce::String copiedStatusEventually(const char* document)
    {
        juce::String status = "never active";
        servicetest::eventually([&] {
            bool active = false;
            rendering().runOnServiceThread([&] {
                kavel::IsfLayerModifier* modifier = copied(document);
                if (modifier == nullptr || !modifier->isActive())
                    return;
                active = true;
                qix::SuccessStatus result;
                status = modifier->checkValidity(result) ? juce::String("valid") : result.getMessage();
            });
            return active;
        });
        return status;
    }

    juce::File folder;
    std::unique_ptr<modifiertest::FloatColourTexture> picture;
};
} // namespace

TEST_F(IsfModifierFile, FiltersTheLayerWithTheFileItsInputsAsParametersAndFollowsTheFileAndEdits)
{
    showEverything();
    ASSERT_FALSE(HasFatalFailure());

    // The data side: the texts, inputs and messages from the files.
    onDataThread([&] {
        kavel::IsfLayerModifier* invert = original("Invert.compo");
        ASSERT_NE(invert, nullptr);
        EXPECT_EQ(invert->fragmentShader.getValue(), invertText);
        EXPECT_EQ(invert->credit.getValue(), "tests");
        EXPECT_EQ(invert->dynamicVariables.size(), 0) << "the input image is the layer's";
        EXPECT_EQ(invert->getDefaultFriendlyName(), "invert.fs");
        const kavel::ElementWithCustomShaderDynamicVariablesInterface& sources = *invert;
        EXPECT_EQ(sources.getSourceFile(invert->fragmentShader), folder.getChildFile("invert.fs"));
        EXPECT_EQ(sources.getSourceFile(invert->vertexShader), folder.getChildFile("invert.vs"));
        EXPECT_EQ(sources.getSourceFile(invert->credit), juce::File());
        // Texts left out when defaults are.
        for (const bool skipDefaults : {false, true})
        {
            const qix::StatePtr saved = invert->exportToState(skipDefaults);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->findVariable("fragmentShader") != nullptr, !skipDefaults);
            EXPECT_EQ(saved->findVariable("vertexShader") != nullptr, !skipDefaults);
            EXPECT_NE(saved->findVariable("file"), nullptr);
        }

        kavel::IsfLayerModifier* amount = original("Amount.compo");
        ASSERT_NE(amount, nullptr);
        kavel::CustomShaderDynamicVariableVector& variables = amount->dynamicVariables;
        EXPECT_EQ(variables.size(), 3);
        EXPECT_GE(variables.findVariableIndex("Amount"), 0);
        EXPECT_EQ(variables.findVariableIndex("Input Image"), -1);
        const int intensity = variables.findVariableIndex("Intensity");
        const int transport = variables.findVariableIndex("Transport");
        ASSERT_GE(intensity, 0);
        ASSERT_GE(transport, 0);
        EXPECT_EQ(amount->getIntensityVariable(), variables.getElement(intensity)->getValue());
        EXPECT_NE(amount->getIntensityVariable(), &amount->intensity);
        EXPECT_EQ(amount->findTransport(), variables.getElement(transport)->getValue());

        // Statuses: inactive here, a missing file is no error; a file without
        // input image is a generator's.
        struct Status
        {
            const char* document;
            const char* message; // none: valid
        };
        const Status statuses[] = {
            {"Invert.compo", nullptr},
            {"NoFile.compo", "No selected file"},
            {"Missing.compo", nullptr},
            {"Gradient.compo", "gradient.fs is a generator. Consider using a 'ISF Shader 2d Generator' instead"}};
        for (const Status& s : statuses)
        {
            SCOPED_TRACE(s.document);
            kavel::IsfLayerModifier* modifier = original(s.document);
            ASSERT_NE(modifier, nullptr);
            qix::SuccessStatus result;
            EXPECT_EQ(modifier->checkValidity(result), s.message == nullptr);
            if (s.message != nullptr)
                EXPECT_EQ(result.getMessage(), s.message);
        }
    });
    ASSERT_FALSE(HasFatalFailure());

    // The rendering side: the filter, mixed by the intensity.
    EXPECT_TRUE(showsEventually("Invert.compo", inverted(1.0f)));
    for (const float intensity : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(intensity);
        onDataThread([&] { original("Invert.compo")->intensity.setValue(intensity, true); });
        EXPECT_TRUE(showsEventually("Invert.compo", inverted(intensity)));
    }
    EXPECT_TRUE(
        showsEventually("Amount.compo", mapped([](glm::vec4 c) { return glm::vec4(0.5f * glm::vec3(c), c.a); })));
    EXPECT_TRUE(showsEventually("NoFile.compo", {}));
    EXPECT_EQ(copiedStatusEventually("NoFile.compo"), "No selected file");
    EXPECT_EQ(copiedStatusEventually("Missing.compo"), "Could not find file missing.fs");
    EXPECT_EQ(copiedStatusEventually("Gradient.compo"), "valid") << "the copy draws without advice";
    rendering().runOnServiceThread([&] {
        for (const char* name : {"Invert.compo", "Amount.compo"})
        {
            kavel::IsfLayerModifier* modifier = copied(name);
            ASSERT_NE(modifier, nullptr);
            EXPECT_TRUE(modifier->getPreRasterizer().outputTextures.empty()) << name << " drew into its pre-rasterizer";
        }
    });

    // A persistent pass: the change count follows the frame.
    int frames = 0;
    int64_t lastFrame = -1;
    EXPECT_TRUE(servicetest::eventually([&] {
        rendering().runOnServiceThread([&] {
            kavel::IsfLayerModifier* trail = copied("Trail.compo");
            ASSERT_NE(trail, nullptr);
            EXPECT_FALSE(modified(*trail).empty());
            EXPECT_EQ(trail->getChangeCount(), static_cast<uint64_t>(trail->getCurrentFrameNumber()));
            if (trail->getCurrentFrameNumber() != lastFrame)
                ++frames;
            lastFrame = trail->getCurrentFrameNumber();
        });
        return frames >= 3 || HasFailure();
    }));

    // An event is true in the frame it is fired and set back after it.
    int64_t firedAt = -1;
    std::vector<glm::vec4> whenFired;
    rendering().runOnServiceThread([&] {
        kavel::IsfLayerModifier* flash = copied("Flash.compo");
        ASSERT_NE(flash, nullptr);
        const int index = flash->dynamicVariables.findVariableIndex("Flash");
        ASSERT_GE(index, 0);
        auto* event = qix::Object::castTo<kavel::IsfEvent>(flash->dynamicVariables.getElement(index)->getValue());
        ASSERT_NE(event, nullptr);
        event->changed();
        firedAt = event->firedFrame;
        EXPECT_EQ(firedAt, flash->getCurrentFrameNumber());
        whenFired = modified(*flash);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(near(whenFired, std::vector<glm::vec4>(fixture().size(), glm::vec4(1.0f))));
    bool setBack = false;
    EXPECT_TRUE(servicetest::eventually([&] {
        rendering().runOnServiceThread([&] {
            kavel::IsfLayerModifier* flash = copied("Flash.compo");
            if (flash == nullptr || flash->getCurrentFrameNumber() <= firedAt)
                return;
            juce::ignoreUnused(flash->getChangeCount());
            const int index = flash->dynamicVariables.findVariableIndex("Flash");
            auto* event = qix::Object::castTo<kavel::IsfEvent>(flash->dynamicVariables.getElement(index)->getValue());
            EXPECT_EQ(event->firedFrame, -1);
            setBack = true;
        });
        return setBack;
    }));
    EXPECT_TRUE(showsEventually("Flash.compo", fixture()));

    // Edits of the code on the data side: a header that does not parse is
    // reported inside the compile's scope, an empty text is not compiled,
    // and code that parses but does not compile leaves the copy without
    // output.
    qix::testing::Recording recording;
    onDataThread([&] {
        kavel::IsfLayerModifier* invert = original("Invert.compo");
        ASSERT_NE(invert, nullptr);
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        auto* view = new qix::testing::RecordingView(recording);
        context.addView(view);
        invert->fragmentShader.setValue("/*{ \"INPUTS\": [ }*/\nvoid main() {}\n", true);
        invert->fragmentShader.setValue("", true);
        context.removeView(view);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(recording.events.size(), 3u);
    EXPECT_EQ(recording.events[0], "enter Compile custom ISF code");
    EXPECT_EQ(recording.events[1], "error");
    EXPECT_EQ(recording.events[2], "leave");
    juce::var ignored;
    const juce::String jsonError = juce::JSON::parse("{ \"INPUTS\": [ }", ignored).getErrorMessage();
    ASSERT_EQ(recording.errors.size(), 1u);
    EXPECT_TRUE(recording.errors[0].contains(jsonError)) << recording.errors[0] << " for " << jsonError;
    EXPECT_TRUE(showsEventually("Invert.compo", inverted(1.0f)));
    qix::testing::Recording building;
    qix::ExecutionContextView* buildingView = nullptr;
    rendering().runOnServiceThread([&] {
        buildingView = new qix::testing::RecordingView(building);
        qix::getCurrentExecutionContext().addView(buildingView);
    });
    onDataThread([&] {
        original("Invert.compo")
            ->fragmentShader.setValue(juce::String(invertText).replace("1.0 - c.rgb", "noSuchValue"), true);
    });
    EXPECT_TRUE(showsEventually("Invert.compo", {}));
    rendering().runOnServiceThread([&] { qix::getCurrentExecutionContext().removeView(buildingView); });
    EXPECT_FALSE(building.errors.empty()) << "the code that does not compile is reported";
    onDataThread([&] { original("Invert.compo")->fragmentShader.setValue(invertText, true); });
    EXPECT_TRUE(showsEventually("Invert.compo", inverted(1.0f)));

    // The file rewritten on disk: its content is taken again, without being
    // compiled as an edit, and drawn once the change is mirrored.
    const juce::File invertFile = folder.getChildFile("invert.fs");
    ASSERT_TRUE(invertFile.replaceWithText(halveText, false, false, "\n"));
    ASSERT_TRUE(invertFile.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5)));
    qix::testing::Recording reloading;
    onDataThread([&] {
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        auto* view = new qix::testing::RecordingView(reloading);
        context.addView(view);
        auto* file = dynamic_cast<kavel::File*>(dataRoot().mediaDirectories.findChild("invert.fs"));
        ASSERT_NE(file, nullptr);
        file->reload(false);
        context.removeView(view);
        kavel::IsfLayerModifier* invert = original("Invert.compo");
        ASSERT_NE(invert, nullptr);
        EXPECT_EQ(invert->fragmentShader.getValue(), halveText);
        EXPECT_EQ(invert->credit.getValue(), "tests again");
    });
    ASSERT_FALSE(HasFatalFailure());
    for (const juce::String& event : reloading.events)
        EXPECT_NE(event, "enter Compile custom ISF code");
    EXPECT_TRUE(
        showsEventually("Invert.compo", mapped([](glm::vec4 c) { return glm::vec4(0.5f * glm::vec3(c), c.a); })));

    // Converted on the data side, the file is named from the media folder.
    onDataThread([&] {
        auto* file = dynamic_cast<kavel::IsfFile*>(dataRoot().mediaDirectories.findChild("invert.fs"));
        ASSERT_NE(file, nullptr);
        const auto converter = layerplugintest::makeByName<qix::ObjectConverter>("FileToIsfLayerModifier");
        ASSERT_NE(converter.get(), nullptr);
        qix::OwnedPointer<kavel::IsfLayerModifier> target;
        qix::ExecutionContext context;
        ASSERT_TRUE(converter->convert(context, *file, target));
        ASSERT_NE(target.get(), nullptr);
        EXPECT_EQ(target->file.getTarget(false), file);
        EXPECT_EQ(target->file.path.getValue(), "invert.fs");
    });

    removeEverything();
}

// The converter on its own, over files it reads itself.
class IsfModifierConverter : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-isf-converter-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        LayerPluginTest::TearDown();
    }
    juce::File folder;
};

TEST_F(IsfModifierConverter, TakesFiltersAndFilesOfUnknownKindThatReadWithAnInputImage)
{
    const auto converter = layerplugintest::makeByName<kavel::FileToIsfLayerModifier>("FileToIsfLayerModifier");
    ASSERT_NE(converter.get(), nullptr);
    EXPECT_EQ(converter->getClass()->getBaseClass(),
              qix::findClass("Converter({source=IsfFile, target=OwnedPointer(IsfLayerModifier)})"));
    struct Case
    {
        const char* what;
        const char* text; // none: no file on disk
        int64_t type;
        bool converts;
    };
    const Case cases[] = {
        {"a modifier, not read", nullptr, kavel::IsfShaderType::modifier, true},
        {"a generator, not read", invertText, kavel::IsfShaderType::generator, false},
        {"unknown, with an input image", invertText, kavel::IsfShaderType::unknown, true},
        {"unknown, without input image", gradientText, kavel::IsfShaderType::unknown, false},
        {"unknown, not parsing", "/*{ \"INPUTS\": [ }*/\nvoid main() {}\n", kavel::IsfShaderType::unknown, false},
        {"unknown, not there", nullptr, kavel::IsfShaderType::unknown, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::File native = folder.getChildFile("shader" + juce::String(n++) + ".fs");
        if (c.text != nullptr)
            ASSERT_TRUE(native.replaceWithText(c.text));
        const qix::Ref<kavel::IsfFile> file(new kavel::IsfFile());
        file->nativeFile.setValue(native, false);
        file->type.setValue(c.type);
        EXPECT_EQ(converter->canConvert(*file), c.converts);
        if (!c.converts)
            continue;
        qix::OwnedPointer<kavel::IsfLayerModifier> target;
        qix::ExecutionContext context;
        ASSERT_TRUE(converter->convert(context, *file, target));
        ASSERT_NE(target.get(), nullptr);
        EXPECT_EQ(target->getClass(), qix::findClass("IsfLayerModifier"));
        EXPECT_EQ(target->file.getTarget(false), file.get());
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
