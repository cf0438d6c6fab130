// The rendering engine's off-screen tasks on a started rendering service,
// with the data service on its own thread over a temporary media folder:
// file previews, image export, and document screenshots compared with
// reference images. The tasks are stepped by the test, between steps of the
// service that bring the data tree's changes over.

#include "KavelSDK/Engine/RenderingServiceTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/TextureImageFile.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>

#include <qix/state/TransactionBuilder.h>
#include <qix/values/Color.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A picture of one colour at its own resolution; it counts its updates and
// notes how many it had each time its picture was asked for.
class TaskTestPicture : public kavel::LayerGenerator
{
public:
    TaskTestPicture() { picture.setOwner(this); }

    qix::ColorWithAlpha color{1.0, 0.0, 0.0, 1.0};
    qix::PositiveInteger width{64};
    qix::PositiveInteger height{36};
    qix::Boolean hasPicture{true};

    kavel::Texture* getTexture() override
    {
        updatesAtPicture().push_back(numUpdates);
        if (!hasPicture.getValue())
            return nullptr;
        color.copyTo(picture.color);
        return &picture;
    }
    void update(const kavel::FrameInformation& frame) override
    {
        ++numUpdates;
        LayerGenerator::update(frame);
    }
    glm::vec2 getResolution() const override
    {
        return {static_cast<float>(width.getValue()), static_cast<float>(height.getValue())};
    }
    glm::vec2 getSize() const override { return getResolution(); }

    static std::vector<int>& updatesAtPicture()
    {
        static std::vector<int> updates;
        return updates;
    }

    kavel::UniformTexture picture;
    int numUpdates = 0;

    QIX_CLASS(TaskTestPicture, LayerGenerator, .abstract = false,
              .members = {{QIX_MEMBER(color)},
                          {QIX_MEMBER(width), .attributes = {{"default", "64"}}},
                          {QIX_MEMBER(height), .attributes = {{"default", "36"}}},
                          {QIX_MEMBER(hasPicture), .attributes = {{"default", "True"}}}})
};

// The picture of an image file, read by the image library.
class TaskTestImage : public kavel::LayerGenerator
{
public:
    TaskTestImage() { texture.setOwner(this); }

    kavel::Texture* getTexture() override
    {
        if (!uploaded && image.isValid())
            if (graphics::GraphicsContext* context = getGraphicsContext())
            {
                texture.setImage(*context, image);
                uploaded = true;
            }
        return uploaded ? &texture : nullptr;
    }
    glm::vec2 getResolution() const override
    {
        return {static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight())};
    }
    glm::vec2 getSize() const override { return getResolution(); }

    juce::Image image;
    kavel::OwnedImageTexture texture;
    bool uploaded = false;

    QIX_CLASS(TaskTestImage, LayerGenerator, .abstract = false)
};

// "png" files become the picture they hold; the tests' own converter from
// image files to layer generators.
class TaskTestImageFormat : public kavel::FileFormatOf<kavel::LayerGenerator>
{
public:
    juce::StringArray getExtensions() const override { return {"png"}; }
    bool canRead(kavel::FileFormatInput& input) const override
    {
        juce::InputStream* stream = input.getStream();
        return stream != nullptr && juce::PNGImageFormat().canUnderstand(*stream);
    }
    qix::Object* read(kavel::FileFormatInput& input) const override
    {
        juce::InputStream* stream = input.getStream();
        if (stream == nullptr)
            return nullptr;
        auto* made = new TaskTestImage();
        made->image = juce::ImageFileFormat::loadFrom(*stream);
        return made;
    }
    QIX_CLASS(TaskTestImageFormat, kavel::FileFormatOf<kavel::LayerGenerator>)
};

// "blank" files become a generator without a picture.
class TaskTestBlankFormat : public kavel::FileFormatOf<kavel::LayerGenerator>
{
public:
    juce::StringArray getExtensions() const override { return {"blank"}; }
    bool canRead(kavel::FileFormatInput& /*input*/) const override { return true; }
    qix::Object* read(kavel::FileFormatInput& /*input*/) const override
    {
        auto* made = new TaskTestPicture();
        made->hasPicture.setValue(false, false);
        return made;
    }
    QIX_CLASS(TaskTestBlankFormat, kavel::FileFormatOf<kavel::LayerGenerator>)
};

// Anything but a layer generator.
class TaskTestOther : public kavel::Element
{
    QIX_CLASS(TaskTestOther, Element, .abstract = false)
};

class RenderingTasksTestLibrary : public renderingservicetest::RenderingServiceTestLibrary
{
public:
    RenderingTasksTestLibrary()
    {
        declare<TaskTestPicture>();
        declare<TaskTestImage>();
        declare<TaskTestImageFormat>();
        declare<TaskTestBlankFormat>();
        declare<TaskTestOther>();
    }
};

// The rendering service test's program whose data service starts with the
// media directories "Media" and "Bedrock" over folders of the test's.
class TasksTestProgram : public renderingservicetest::ServiceTestProgram
{
public:
    explicit TasksTestProgram(juce::File folder) : base(std::move(folder)) {}

    bool loadDataConfiguration(qix::ExecutionContext& /*context*/, qix::Object& configuration,
                               const juce::StringArray& /*builtinContentNames*/,
                               const juce::File& /*contentDirectory*/) override
    {
        auto& data = dynamic_cast<kavel::DataServiceConfiguration&>(configuration);
        data.addMediaDirectory("Media", base.getChildFile("media"), false);
        data.addMediaDirectory("Bedrock", base.getChildFile("bedrock"), false);
        return true;
    }

protected:
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }

private:
    const juce::File base;
};

// An image of the size filled by the function of the pixel.
juce::Image makeImage(int width, int height, juce::Image::PixelFormat format,
                      const std::function<juce::Colour(int, int)>& colourAt)
{
    juce::Image image(format, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, colourAt(x, y));
    return image;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

// The text of a document file whose content is the state text.
juce::String documentText(const juce::String& content)
{
    return "{softwareVersion = {majorVersion = 3, minorVersion = 1, buildRevision = 7}, content = => '" + content
           + ", uiState = => {}}";
}

// The information lines of a context, beside what the service's log keeps.
struct TaskTestInformationLog : qix::ExecutionContextView
{
    explicit TaskTestInformationLog(juce::StringArray& l) : lines(l) {}
    void information(const juce::String& text) override { lines.add("information " + text); }
    juce::StringArray& lines;
};

class RenderingTasks : public renderingservicetest::RenderingServiceTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new RenderingTasksTestLibrary(); }

    void SetUp() override
    {
        RenderingServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        base = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("kavel-tasks", "");
        ASSERT_TRUE(base.getChildFile("media").createDirectory());
        ASSERT_TRUE(base.getChildFile("bedrock").createDirectory());
        program.reset();
        program = std::make_unique<TasksTestProgram>(base);
        TaskTestPicture::updatesAtPicture().clear();
    }

    void TearDown() override
    {
        endProgram();
        RenderingServiceTest::TearDown();
        if (base != juce::File())
            base.deleteRecursively();
    }

    juce::File media(const juce::String& path) const { return base.getChildFile("media").getChildFile(path); }
    void writeMedia(const juce::String& path, const juce::String& text) const
    {
        ASSERT_TRUE(media(path).getParentDirectory().createDirectory());
        ASSERT_TRUE(media(path).replaceWithText(text));
    }

    // On the rendering side: the data tree's copy.
    kavel::DataRootDirectory* mirroredRoot()
    {
        return dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
    }
    kavel::File* mirrored(const juce::String& path)
    {
        kavel::DataRootDirectory* root = mirroredRoot();
        return root != nullptr ? root->findFile(path) : nullptr;
    }

    // Starts the services, then takes the engine off air: a rendering
    // service started on the test thread starts on air.
    ::testing::AssertionResult startOffAir()
    {
        if (!startService())
            return ::testing::AssertionFailure() << "not started\n" << lines();
        rendering().getExecutionContext().addView(new TaskTestInformationLog(log));
        const qix::ScopedVolatileTransaction edit(&engine()->configuration);
        engine()->configuration.general.onAir.setValue(false, true);
        return ::testing::AssertionSuccess();
    }

    // Waits until the data service's tree lists the file at the data path,
    // listing each folder on the way that does not list the next part yet:
    // files written after its start, or below folders nothing opened, join
    // the tree.
    bool listOnDataSide(const juce::String& path)
    {
        return servicetest::eventually([&] {
            bool found = false;
            program->dataService.get()->runOnServiceThread([&] {
                auto* data = static_cast<kavel::DataService*>(program->dataService.get());
                kavel::DataRootDirectory* dataRoot = data->getDataRoot();
                juce::String prefix;
                kavel::File* parent = nullptr;
                for (const juce::String& part : juce::StringArray::fromTokens(path, "/", ""))
                {
                    prefix = prefix.isEmpty() ? part : prefix + "/" + part;
                    kavel::File* next = dataRoot->findFile(prefix);
                    if (next == nullptr)
                    {
                        if (parent != nullptr)
                            parent->ensureIsUpToDate();
                        return;
                    }
                    parent = next;
                }
                parent->ensureIsUpToDate();
                found = true;
            });
            return found;
        });
    }

    // The service's context current on this thread, as during its steps.
    std::unique_ptr<graphics::NativeGraphicsContextScope> serviceContext()
    {
        return std::make_unique<graphics::NativeGraphicsContextScope>(
            rendering().getNativeContextHost()->getNativeContextManager(), rendering().getMainNativeContext());
    }

    // One update of the task, the service's context current.
    void updateTask(kavel::Task& task)
    {
        const auto scope = serviceContext();
        task.update();
    }

    // Steps the service until the condition holds, within the patience.
    bool stepUntil(const std::function<bool()>& condition)
    {
        return servicetest::eventually([&] {
            EXPECT_TRUE(rendering().stepOnce());
            return condition();
        });
    }

    // Steps the task (and the service between its steps) until it ends.
    bool runToEnd(kavel::Task& task)
    {
        return stepUntil([&] {
            updateTask(task);
            return task.state.getValue() == kavel::TaskState::terminated;
        });
    }

    bool logged(const juce::String& line) const { return log.contains(line); }
    juce::String lines() const { return log.joinIntoString("\n"); }

    juce::File base;
};

// --- file previews -----------------------------------------------------------------------------------------

TEST_F(RenderingTasks, PreviewsTakeOneQueuedFileAtATimeAndPauseWhenNoneIsLeft)
{
    ASSERT_TRUE(startOffAir());
    ASSERT_TRUE(stepUntil([&] { return mirroredRoot() != nullptr; }));
    const qix::Ref<kavel::ComputeFilePreviewsTask> previews(new kavel::ComputeFilePreviewsTask());
    updateTask(*previews);
    EXPECT_EQ(previews->progressionString.getValue(), "Not any file to preview");
    EXPECT_DOUBLE_EQ(previews->progression.getValue(), 1.0);
    EXPECT_TRUE(previews->paused.getValue());
    EXPECT_TRUE(previews->status.isSuccess());

    // Three queued files of which the first is previewed already.
    for (const char* name : {"one.blank", "two.blank", "three.blank"})
        writeMedia(name, "blank");
    ASSERT_TRUE(listOnDataSide("Media/three.blank"));
    ASSERT_TRUE(stepUntil([&] { return mirrored("Media/three.blank") != nullptr; })) << lines();
    kavel::DataRootDirectory& root = *mirroredRoot();
    root.filesToPreview.clear(false);
    root.previewedFiles.clear(false);
    for (const char* name : {"one.blank", "two.blank", "three.blank"})
        root.filesToPreview.add(mirrored(juce::String("Media/") + name), false, true);
    root.previewedFiles.add(mirrored("Media/one.blank"), false, true);
    previews->paused.setValue(false, false);
    updateTask(*previews);
    EXPECT_EQ(previews->progressionString.getValue(), "Media/two.blank (one file left)");
    EXPECT_DOUBLE_EQ(previews->progression.getValue(), 2.0 / 3.0);
    EXPECT_EQ(previews->currentFile.get(), mirrored("Media/two.blank"));
    EXPECT_FALSE(previews->paused.getValue());

    // The user arrives, and the preview is made in the next step: the
    // generator has no picture, so the file gets the placeholder.
    kavel::File* two = mirrored("Media/two.blank");
    ASSERT_TRUE(stepUntil([&] { return two->numUsers.getValue() >= 1; }));
    updateTask(*previews);
    EXPECT_EQ(previews->currentFile.get(), nullptr);
    EXPECT_TRUE(root.previewedFiles.contains(two));
    EXPECT_TRUE(logged("error Failed to render the preview of Media/two.blank")) << lines();
    EXPECT_EQ(two->preview.width.getValue(), 320);
    EXPECT_EQ(two->preview.height.getValue(), 180);
    // Its user goes back.
    EXPECT_TRUE(stepUntil([&] { return two->numUsers.getValue() == 0; }));
}

TEST_F(RenderingTasks, AQueuedFileUnpausesTheEnginesPreviews)
{
    ASSERT_TRUE(startOffAir());
    ASSERT_TRUE(stepUntil([&] { return mirroredRoot() != nullptr; }));
    auto* previews = new kavel::ComputeFilePreviewsTask();
    engine()->tasks.tasks.append(previews, true);
    ASSERT_TRUE(stepUntil([&] { return previews->paused.getValue(); }));
    writeMedia("late.blank", "blank");
    ASSERT_TRUE(listOnDataSide("Media/late.blank"));
    // Queued on the data side, it is previewed once and recorded.
    EXPECT_TRUE(stepUntil([&] {
        kavel::File* late = mirrored("Media/late.blank");
        return late != nullptr && mirroredRoot()->previewedFiles.contains(late) && late->numUsers.getValue() == 0;
    })) << lines();
    EXPECT_TRUE(stepUntil([&] { return previews->paused.getValue(); }));
    // The data side learns of it, with its preview, through the mirror.
    EXPECT_TRUE(servicetest::eventually([&] {
        bool previewed = false;
        program->dataService.get()->runOnServiceThread([&] {
            kavel::DataRootDirectory* dataRoot =
                static_cast<kavel::DataService*>(program->dataService.get())->getDataRoot();
            kavel::File* late = dataRoot->findFile("Media/late.blank");
            dataRoot->previewedFiles.update();
            previewed =
                late != nullptr && dataRoot->previewedFiles.contains(late) && late->preview.width.getValue() == 320;
        });
        return previewed;
    }));
    engine()->tasks.tasks.remove(previews, true);
}

TEST_F(RenderingTasks, APictureGetsAPreviewOfItsCentreAndVisualizersAndLateFilesThePlaceholder)
{
    // A 160 × 120 picture: a horizontal ramp of red over a vertical one of green.
    const juce::Image picture = makeImage(160, 120, juce::Image::RGB, [](int x, int y) {
        return juce::Colour(static_cast<uint8_t>(x * 255 / 159), static_cast<uint8_t>(y * 255 / 119), 64);
    });
    ASSERT_TRUE(writePng(picture, media("picture.png")));
    ASSERT_TRUE(writePng(picture, base.getChildFile("bedrock/Visualizer/shown.png")));
    writeMedia("late.blank", "blank");
    ASSERT_TRUE(startOffAir());
    ASSERT_TRUE(stepUntil([&] {
        return mirrored("Media/picture.png") != nullptr && mirrored("Bedrock/Visualizer/shown.png") != nullptr
               && mirrored("Media/late.blank") != nullptr;
    })) << lines();
    kavel::DataRootDirectory& root = *mirroredRoot();
    const qix::Ref<kavel::ComputeFilePreviewsTask> previews(new kavel::ComputeFilePreviewsTask());
    const auto previewOnly = [&](const juce::String& path) {
        root.filesToPreview.clear(false);
        root.filesToPreview.add(mirrored(path), false, true);
        previews->paused.setValue(false, false);
        updateTask(*previews);
        EXPECT_EQ(previews->progressionString.getValue(), path);
        kavel::File* file = mirrored(path);
        EXPECT_TRUE(stepUntil([&] { return file->numUsers.getValue() >= 1; }));
        updateTask(*previews);
        EXPECT_TRUE(root.previewedFiles.contains(file));
        return file;
    };

    // The picture's centre 16:9, scaled to 320 × 180.
    kavel::File* shown = previewOnly("Media/picture.png");
    ASSERT_EQ(shown->preview.width.getValue(), 320) << lines();
    ASSERT_EQ(shown->preview.height.getValue(), 180);
    const juce::Image previewImage = graphics::Color2dBuffer::copyToJuceImage(shown->preview);
    const juce::Image taskImage = graphics::Color2dBuffer::copyToJuceImage(previews->image);
    ASSERT_TRUE(previewImage.isValid());
    ASSERT_TRUE(taskImage.isValid());
    const juce::Image expected = picture.getClippedImage({0, 15, 160, 90}).rescaled(320, 180);
    int worst = 0;
    int worstTask = 0;
    // Away from the edges, where the scalings' filters differ.
    for (int y = 4; y < 176; y += 7)
        for (int x = 4; x < 316; x += 7)
        {
            const juce::Colour e = expected.getPixelAt(x, y);
            for (const auto& [image, bound] : {std::pair{&previewImage, &worst}, std::pair{&taskImage, &worstTask}})
            {
                const juce::Colour got = image->getPixelAt(x, y);
                *bound = std::max({*bound, std::abs(got.getRed() - e.getRed()), std::abs(got.getGreen() - e.getGreen()),
                                   std::abs(got.getBlue() - e.getBlue())});
            }
        }
    EXPECT_LE(worst, 2);
    EXPECT_LE(worstTask, 2);

    // A visualizer composition's folder gives the placeholder: red, the
    // name in black.
    kavel::File* visualizer = previewOnly("Bedrock/Visualizer/shown.png");
    const juce::Image placeholder = graphics::Color2dBuffer::copyToJuceImage(visualizer->preview);
    ASSERT_TRUE(placeholder.isValid());
    EXPECT_EQ(placeholder.getPixelAt(5, 5).getARGB(), 0xFFFF0000u);
    int dark = 0;
    for (int y = 80; y < 100; ++y)
        for (int x = 100; x < 220; ++x)
            dark += placeholder.getPixelAt(x, y).getRed() < 128 ? 1 : 0;
    EXPECT_GT(dark, 10) << "the name's pixels";
    EXPECT_EQ(kavel::getVisualizerPath("x").upToLastOccurrenceOf("/", false, false), "Bedrock/Visualizer");

    // A file whose user does not arrive within 30 s is given up.
    root.filesToPreview.clear(false);
    kavel::File* late = mirrored("Media/late.blank");
    root.filesToPreview.add(late, false, true);
    previews->paused.setValue(false, false);
    updateTask(*previews);
    ASSERT_EQ(previews->currentFile.get(), late);
    previews->loadRequestTime -= kavel::ComputeFilePreviewsTask::loadTimeOutMilliseconds + 1;
    // No step of the service between the two: the user has not arrived here.
    updateTask(*previews);
    EXPECT_TRUE(logged("error Time-out while trying to load file Media/late.blank")) << lines();
    EXPECT_TRUE(root.previewedFiles.contains(late));
    EXPECT_EQ(previews->currentFile.get(), nullptr);
    EXPECT_TRUE(stepUntil([&] { return late->numUsers.getValue() == 0; }));
}

TEST_F(RenderingTasks, OnAirThePlayersPreviewsPause)
{
    ASSERT_TRUE(startService());
    ASSERT_TRUE(engine()->configuration.general.onAir.getValue());
    ASSERT_TRUE(stepUntil([&] { return mirroredRoot() != nullptr; }));
    program->setName("Kavel Demo Player", false);
    const qix::Ref<kavel::ComputeFilePreviewsTask> previews(new kavel::ComputeFilePreviewsTask());
    updateTask(*previews);
    EXPECT_EQ(previews->progressionString.getValue(), "Automatic previews disabled (On-air)");
    EXPECT_TRUE(previews->paused.getValue());
    EXPECT_TRUE(previews->status.isSuccess());
    // The service program previews on air.
    program->setName("Kavel Service", false);
    previews->paused.setValue(false, false);
    updateTask(*previews);
    EXPECT_EQ(previews->progressionString.getValue(), "Not any file to preview");
}

// --- image export ------------------------------------------------------------------------------------------

TEST_F(RenderingTasks, AnExportWritesThePictureWithAlphaUnlessACompositionHasNone)
{
    ASSERT_TRUE(startOffAir());
    kavel::LocalElementObjectSpace space;
    const auto exportOf = [&](kavel::Element* element, const juce::File& file) {
        const auto scope = serviceContext();
        EXPECT_TRUE(space.setRootElement(element, nullptr, true));
        const qix::Ref<kavel::ImageExportTask> task(new kavel::ImageExportTask());
        task->element.set(element, false);
        task->outputFile.setValue(file, false);
        updateTask(*task);
        EXPECT_EQ(task->state.getValue(), kavel::TaskState::terminated);
        EXPECT_EQ(task->relatedFile.getValue(), file);
        EXPECT_EQ(task->progressionString.getValue(), "Done");
        const juce::String status = task->status.message.getValue();
        const bool ok = !task->status.isError();
        const bool hasImage = task->image.width.getValue() == 320 && task->image.height.getValue() == 180;
        space.clearRootElement();
        return std::tuple{ok, status, hasImage};
    };

    auto* picture = new TaskTestPicture();
    picture->color.setValue(0.0, 0.0, 1.0, 0.5);
    picture->width.setValue(1920, false);
    picture->height.setValue(1080, false);
    const auto [pictureOk, pictureStatus, pictureImage] = exportOf(picture, base.getChildFile("picture.png"));
    EXPECT_TRUE(pictureOk) << pictureStatus << "\n" << lines();
    EXPECT_TRUE(pictureImage);
    const juce::Image withAlpha = juce::ImageFileFormat::loadFrom(base.getChildFile("picture.png"));
    ASSERT_TRUE(withAlpha.isValid());
    EXPECT_EQ(withAlpha.getFormat(), juce::Image::ARGB);
    EXPECT_EQ(withAlpha.getWidth(), 1920);
    EXPECT_EQ(withAlpha.getHeight(), 1080);
    EXPECT_NEAR(withAlpha.getPixelAt(960, 540).getAlpha(), 128, 2);
    EXPECT_GT(withAlpha.getPixelAt(960, 540).getBlue(), 240);

    auto* compo = new kavel::Compo();
    compo->processor.resolution.setResolution(64, 48);
    compo->processor.alphaLayer.setValue(false, false);
    compo->background.setValue(0.0, 1.0, 0.0, 1.0);
    const auto [compoOk, compoStatus, compoImage] = exportOf(compo, base.getChildFile("compo.png"));
    EXPECT_TRUE(compoOk) << compoStatus;
    const juce::Image withoutAlpha = juce::ImageFileFormat::loadFrom(base.getChildFile("compo.png"));
    ASSERT_TRUE(withoutAlpha.isValid());
    EXPECT_EQ(withoutAlpha.getFormat(), juce::Image::RGB);
    EXPECT_EQ(withoutAlpha.getWidth(), 64);
    EXPECT_EQ(withoutAlpha.getPixelAt(32, 24).getARGB(), 0xFF00FF00u);

    auto* other = new TaskTestOther();
    const auto [otherOk, otherStatus, otherImage] = exportOf(other, base.getChildFile("other.png"));
    EXPECT_FALSE(otherOk);
    EXPECT_EQ(otherStatus,
              "Don't know how to export elements of kind " + TaskTestOther::getStaticClass()->getFriendlyName());

    auto* blank = new TaskTestPicture();
    blank->hasPicture.setValue(false, false);
    const juce::String blankName = blank->getFriendlyName();
    const auto [blankOk, blankStatus, blankImage] = exportOf(blank, base.getChildFile("blank.png"));
    EXPECT_FALSE(blankOk);
    EXPECT_EQ(blankStatus, "Could not compute texture of " + blankName);
    EXPECT_FALSE(base.getChildFile("blank.png").exists());
}

TEST_F(RenderingTasks, AnExportNeedsAnElementAndAFile)
{
    ASSERT_TRUE(startOffAir());
    struct Case
    {
        bool withElement;
        bool withFile;
        const char* error;
    };
    const qix::Ref<TaskTestPicture> picture(new TaskTestPicture());
    for (const Case& c :
         {Case{false, true, "Element is not specified"}, Case{true, false, "Output file is not specified"}})
    {
        const qix::Ref<kavel::ImageExportTask> task(new kavel::ImageExportTask());
        if (c.withElement)
            task->element.set(picture.get(), false);
        if (c.withFile)
            task->outputFile.setValue(base.getChildFile("x.png"), false);
        updateTask(*task);
        EXPECT_EQ(task->state.getValue(), kavel::TaskState::terminated);
        EXPECT_TRUE(task->status.isError());
        EXPECT_EQ(task->status.message.getValue(), c.error);
    }
}

// --- screenshots -------------------------------------------------------------------------------------------

class Screenshots : public RenderingTasks
{
protected:
    qix::Ref<kavel::MakeContentScreenshotsTask> makeTask(const juce::String& input, const juce::File& output)
    {
        qix::Ref<kavel::MakeContentScreenshotsTask> task(new kavel::MakeContentScreenshotsTask());
        task->inputFile.path.setValue(input, false);
        task->outputFile.setValue(output, false);
        return task;
    }

    static juce::String picture(const char* colour, int width = 64, int height = 36)
    {
        return "TaskTestPicture {color = " + juce::String(colour) + ", width = " + juce::String(width)
               + ", height = " + juce::String(height) + "}";
    }

    void startAndList(const juce::String& lastPath)
    {
        ASSERT_TRUE(startOffAir());
        ASSERT_TRUE(listOnDataSide(lastPath));
        ASSERT_TRUE(stepUntil([&] { return mirrored(lastPath) != nullptr; })) << lines();
    }
};

constexpr const char* red = "{red = 1., green = 0., blue = 0., alpha = 1.}";
constexpr const char* blue = "{red = 0., green = 0., blue = 1., alpha = 1.}";

TEST_F(Screenshots, OneDocumentGivesOneShotAfterOneUpdateByDefault)
{
    writeMedia("Intro.compo", documentText(picture(red)));
    startAndList("Media/Intro.compo");
    const auto task = makeTask("Media/Intro.compo", base.getChildFile("shots/intro.png"));
    ASSERT_TRUE(runToEnd(*task)) << lines();
    EXPECT_TRUE(task->status.isSuccess()) << task->status.message.getValue() << "\n" << lines();
    EXPECT_EQ(task->progressionString.getValue(), "Done: 1 screenshot made");
    EXPECT_EQ(task->relatedFile.getValue(), base.getChildFile("shots/intro.png"));
    EXPECT_EQ(TaskTestPicture::updatesAtPicture(), std::vector<int>({1}));
    const juce::Image shot = juce::ImageFileFormat::loadFrom(base.getChildFile("shots/intro.png"));
    ASSERT_TRUE(shot.isValid());
    EXPECT_EQ(shot.getWidth(), 64);
    EXPECT_EQ(shot.getHeight(), 36);
    EXPECT_EQ(shot.getPixelAt(10, 10).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(task->getComparisonCount(), 0u);
    EXPECT_FALSE(lines().contains("Num successfull comparisons")) << lines();
    EXPECT_EQ(task->getCurrentEntry(), -1);
}

TEST_F(Screenshots, ATaskEndedMidRunGivesTheDocumentsUserBack)
{
    writeMedia("Intro.compo", documentText(picture(red)));
    startAndList("Media/Intro.compo");
    kavel::File* intro = mirrored("Media/Intro.compo");
    auto task = makeTask("Media/Intro.compo", base.getChildFile("shots/intro.png"));
    // Its first step takes a user of the document, whose content the data
    // service then loads.
    updateTask(*task);
    ASSERT_EQ(task->getCurrentEntry(), 0);
    ASSERT_TRUE(stepUntil([&] { return intro->numUsers.getValue() == 1; }));
    {
        const auto scope = serviceContext();
        task = qix::Ref<kavel::MakeContentScreenshotsTask>();
    }
    EXPECT_TRUE(stepUntil([&] { return intro->numUsers.getValue() == 0; })) << lines();
    EXPECT_FALSE(lines().contains("errors")) << lines();
}

TEST_F(Screenshots, SeveralFramesAreSteppedAtTheRateAndNamedByNumber)
{
    writeMedia("Intro.compo", documentText(picture(red)));
    startAndList("Media/Intro.compo");
    const auto task = makeTask("Media/Intro.compo", base.getChildFile("shots/intro.png"));
    task->numFrames.setValue(3, false);
    task->intervalBetweenFrames.setValue(0.5, false);
    task->updatesPerSecond.setValue(30, 1);
    ASSERT_TRUE(runToEnd(*task)) << lines();
    EXPECT_TRUE(task->status.isSuccess()) << lines();
    const std::vector<int>& updates = TaskTestPicture::updatesAtPicture();
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0], 1);
    EXPECT_EQ(updates[1] - updates[0], 15);
    EXPECT_EQ(updates[2] - updates[1], 15);
    for (const char* name : {"intro_1_.png", "intro_2_.png", "intro_3_.png"})
        EXPECT_TRUE(base.getChildFile("shots").getChildFile(name).existsAsFile()) << name;
    EXPECT_FALSE(base.getChildFile("shots/intro.png").exists());
}

TEST_F(Screenshots, AFolderIsWalkedAndEachDocumentShotBesideItsPlace)
{
    writeMedia("Demos/A.compo", documentText(picture(red)));
    writeMedia("Demos/Sub/B.compo", documentText(picture(blue)));
    writeMedia("Demos/Sub/notes.txt", "not a document");
    writeMedia("Demos/Lone.scene", documentText("Scene {}"));
    startAndList("Media/Demos/Sub/B.compo");
    const auto task = makeTask("Media/Demos", base.getChildFile("shots/run.png"));
    std::vector<juce::String> texts;
    ASSERT_TRUE(stepUntil([&] {
        updateTask(*task);
        texts.push_back(task->progressionString.getValue());
        return task->state.getValue() == kavel::TaskState::terminated;
    })) << lines();
    EXPECT_EQ(task->progressionString.getValue(), "Done: 3 screenshots made");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "2/3 Documents"), texts.end());
    EXPECT_TRUE(base.getChildFile("shots/run/A.png").existsAsFile());
    EXPECT_TRUE(base.getChildFile("shots/run/Sub/B.png").existsAsFile());
    // A scene outside any project has nothing to be shot through.
    EXPECT_TRUE(lines().contains("error Could not find project for document ")) << lines();
    EXPECT_TRUE(logged("error 1 errors")) << lines();
    EXPECT_TRUE(logged("error Failed on Media/Demos/Lone.scene")) << lines();
    EXPECT_TRUE(task->status.isError());
}

TEST_F(Screenshots, ASceneInAProjectIsShotThroughEachActiveRasterizerOfItsSetup)
{
    // A project stored as a folder, whose setup has two processor
    // compositions, the second one off; a scene below it.
    {
        const qix::Ref<kavel::ProjectDocument> document(new kavel::ProjectDocument(media("Show.project")));
        auto* project = static_cast<kavel::Project*>(kavel::Project::getStaticClass()->createObject());
        document->content.set(project, false);
        for (const char* name : {"Front", "Back"})
        {
            auto* compo = static_cast<kavel::ProcessorCompo*>(kavel::ProcessorCompo::getStaticClass()->createObject());
            compo->label.setValue(name, false);
            compo->processor.resolution.setResolution(32, 18);
            compo->background.setValue(0.0, 0.0, 1.0, 1.0);
            if (juce::String(name) == "Back")
                compo->activation.setValue(qix::ActivationState::inactive);
            project->setup.compos.append(compo, false);
        }
        ASSERT_TRUE(media("Show.project").createDirectory());
        qix::ExecutionContext context;
        ASSERT_TRUE(document->writeDocumentFile(context, media("Show.project/.content")));
    }
    writeMedia("Show.project/Sub/B.scene", documentText("Scene {}"));
    startAndList("Media/Show.project/Sub/B.scene");
    const auto task = makeTask("Media/Show.project/Sub/B.scene", base.getChildFile("shots/scene.png"));
    ASSERT_TRUE(runToEnd(*task)) << lines();
    EXPECT_TRUE(task->status.isSuccess()) << lines();
    EXPECT_EQ(task->relatedFile.getValue(), base.getChildFile("shots"));
    juce::StringArray shots;
    for (const juce::File& f : base.getChildFile("shots").findChildFiles(juce::File::findFiles, false, "*.png"))
        shots.add(f.getFileName());
    ASSERT_EQ(shots.size(), 1) << shots.joinIntoString(", ") << "\n" << lines();
    // Named after the composition's rasterizer, which goes by its composition's label.
    EXPECT_EQ(shots[0], "scene_Front.png");
    const juce::Image shot = juce::ImageFileFormat::loadFrom(base.getChildFile("shots").getChildFile(shots[0]));
    EXPECT_EQ(shot.getWidth(), 32);
    EXPECT_EQ(shot.getHeight(), 18);
}

TEST_F(Screenshots, ReferencesAreMadeWhenMissingAndComparedOtherwise)
{
    writeMedia("Same.compo", documentText(picture(red)));
    writeMedia("Wide.compo", documentText(picture(red)));
    startAndList("Media/Wide.compo");
    const juce::File references = base.getChildFile("refs");
    const juce::File failures = base.getChildFile("failures");
    // What an earlier run left in the failure folder, and what else is there.
    ASSERT_TRUE(writePng(makeImage(2, 2, juce::Image::RGB, [](int, int) { return juce::Colours::white; }),
                         failures.getChildFile("FailedScreenshot_x_Current.png")));
    ASSERT_TRUE(failures.getChildFile("kept/inner.txt").create());
    ASSERT_TRUE(failures.getChildFile("notes.txt").replaceWithText("kept"));

    const auto shoot = [&](const juce::String& name) {
        const auto task = makeTask("Media/" + name + ".compo", base.getChildFile("shots/" + name + ".png"));
        task->referenceFile.setValue(references.getChildFile("x.png"), false);
        task->outputFailureFile.setValue(failures, false);
        EXPECT_TRUE(runToEnd(*task)) << lines();
        return task;
    };
    const auto first = shoot("Same");
    EXPECT_TRUE(first->status.isSuccess()) << lines();
    EXPECT_TRUE(logged("warning Missing reference image " + references.getChildFile("Same.png").getFullPathName()
                       + " use current image as reference for further regression tests"))
        << lines();
    EXPECT_TRUE(references.getChildFile("Same.png").existsAsFile());
    // Only the earlier failure picture went.
    EXPECT_FALSE(failures.getChildFile("FailedScreenshot_x_Current.png").exists());
    EXPECT_TRUE(failures.getChildFile("kept/inner.txt").existsAsFile());
    EXPECT_TRUE(failures.getChildFile("notes.txt").existsAsFile());

    const auto second = shoot("Same");
    EXPECT_TRUE(second->status.isSuccess()) << lines();
    EXPECT_EQ(second->getSuccessCount(), 1u);
    EXPECT_TRUE(logged("information Num successfull comparisons: 1 / 1")) << lines();
    EXPECT_TRUE(logged("Comparing " + base.getChildFile("shots/Same.png").getFullPathName() + " against "
                       + references.getChildFile("Same.png").getFullPathName()))
        << lines();

    // One pixel of the reference one step less red: counted and kept, but
    // the document is not listed as failed.
    {
        juce::Image edited = kavel::loadImageFile(references.getChildFile("Same.png")).createCopy();
        ASSERT_TRUE(edited.isValid());
        edited.setPixelAt(3, 3, juce::Colour(0xFFFE0000));
        ASSERT_TRUE(writePng(edited, references.getChildFile("Same.png")));
    }
    log.clear();
    const auto differing = shoot("Same");
    EXPECT_TRUE(differing->status.isError());
    EXPECT_TRUE(lines().contains("error Same => Mean difference: ")) << lines();
    EXPECT_FALSE(lines().contains("Failed on")) << lines();
    EXPECT_TRUE(failures.getChildFile("FailedScreenshot_Same_Current.png").existsAsFile());
    EXPECT_TRUE(failures.getChildFile("FailedScreenshot_Same_Reference.png").existsAsFile());

    ASSERT_TRUE(writePng(makeImage(10, 10, juce::Image::RGB, [](int, int) { return juce::Colours::red; }),
                         references.getChildFile("Wide.png")));
    const auto third = shoot("Wide");
    EXPECT_TRUE(third->status.isError());
    EXPECT_TRUE(logged("error Resolution mismatch: current = 64x36, reference = 10x10")) << lines();
    EXPECT_TRUE(logged("error Failed on Media/Wide.compo")) << lines();
    EXPECT_TRUE(logged("information Num successfull comparisons: 0 / 1")) << lines();
    EXPECT_TRUE(logged("error 1 errors")) << lines();
}

// --- comparison --------------------------------------------------------------------------------------------

class ScreenshotComparisons : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("kavel-compare", "");
        ASSERT_TRUE(folder.createDirectory());
        context.addView(new renderingservicetest::ServiceLog(log));
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        SdkTest::TearDown();
    }

    juce::File folder;
    juce::StringArray log;
    qix::ExecutionContext context;
};

TEST_F(ScreenshotComparisons, PixelsAreComparedWithTransparentOnesAlike)
{
    const auto grey = [](int, int) { return juce::Colour(0xFF808080); };
    struct Case
    {
        const char* name;
        juce::Image current;
        juce::Image reference;
        bool agrees;
        juce::String error;
        uint64_t different;
    };
    const juce::Image argb = makeImage(4, 4, juce::Image::ARGB, grey);
    juce::Image clearRed = argb.createCopy();
    juce::Image clearBlue = argb.createCopy();
    clearRed.setPixelAt(1, 1, juce::Colour(0x00FF0000));
    clearBlue.setPixelAt(1, 1, juce::Colour(0x000000FF));
    juce::Image oneOff = argb.createCopy();
    oneOff.setPixelAt(2, 3, juce::Colour(0xFF818080));
    const Case cases[] = {
        {"equal", argb, argb.createCopy(), true, {}, 0},
        {"transparent colours", clearRed, clearBlue, true, {}, 0},
        {"one pixel", argb, oneOff, false, {}, 1},
        {"no rows", juce::Image(juce::Image::RGB, 0, 0, true), juce::Image(juce::Image::RGB, 0, 0, true), true, {}, 0},
        {"size", argb, makeImage(4, 5, juce::Image::ARGB, grey), false,
         "Resolution mismatch: current = 4x4, reference = 4x5", 0},
        {"format", argb, makeImage(4, 4, juce::Image::RGB, grey), false,
         "Format mismatch: current = ARGB, reference = RGB", 0},
        {"grey levels", makeImage(4, 4, juce::Image::SingleChannel, grey), makeImage(4, 4, juce::Image::RGB, grey),
         false, "Format mismatch: current = G, reference = RGB", 0},
    };
    for (const Case& c : cases)
    {
        const kavel::ScreenshotComparison comparison = kavel::compareScreenshotImages(c.current, c.reference);
        EXPECT_EQ(comparison.agrees(), c.agrees) << c.name;
        EXPECT_EQ(comparison.error, c.error) << c.name;
        EXPECT_EQ(comparison.numDifferentPixels, c.different) << c.name;
    }
    EXPECT_EQ(kavel::getImageFormatName(juce::Image::UnknownFormat), "unknown");
}

TEST_F(ScreenshotComparisons, OnePixelOneStepRedderIsReportedAndBothPicturesKept)
{
    const auto grey = [](int, int) { return juce::Colour(0xFF404040); };
    const juce::Image current = makeImage(100, 100, juce::Image::RGB, grey);
    juce::Image reference = current.createCopy();
    reference.setPixelAt(50, 50, juce::Colour(0xFF414040));
    ASSERT_TRUE(writePng(reference, folder.getChildFile("refs/Scene.png")));
    const qix::Ref<kavel::MakeContentScreenshotsTask> task(new kavel::MakeContentScreenshotsTask());
    task->outputFailureFile.setValue(folder.getChildFile("failures"), false);

    EXPECT_TRUE(task->compareWithReference(context, current, folder.getChildFile("refs/Scene.png")));
    EXPECT_EQ(task->getComparisonCount(), 1u);
    EXPECT_EQ(task->getSuccessCount(), 0u);
    EXPECT_EQ(task->getErrorCount(), 1u);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("error Scene => Mean difference: ")) << log[0];
    const float mean = log[0].fromFirstOccurrenceOf("Mean difference: ", false, false).getFloatValue();
    EXPECT_NEAR(mean, 1.0f / 255.0f / 10000.0f, 1e-9f);
    EXPECT_TRUE(log[0].endsWith(", 0.01% different pixels")) << log[0];
    EXPECT_TRUE(folder.getChildFile("failures/FailedScreenshot_Scene_Current.png").existsAsFile());
    EXPECT_TRUE(folder.getChildFile("failures/FailedScreenshot_Scene_Reference.png").existsAsFile());

    log.clear();
    EXPECT_TRUE(task->compareWithReference(context, reference, folder.getChildFile("refs/Scene.png")));
    EXPECT_EQ(task->getSuccessCount(), 1u);
    EXPECT_TRUE(log.isEmpty());

    // A reference that is no picture cannot be compared.
    ASSERT_TRUE(folder.getChildFile("refs/Broken.png").replaceWithText("not a picture"));
    EXPECT_FALSE(task->compareWithReference(context, current, folder.getChildFile("refs/Broken.png")));
    EXPECT_TRUE(log.contains("error Could not load image " + folder.getChildFile("refs/Broken.png").getFullPathName()));
    EXPECT_EQ(task->getComparisonCount(), 3u);
}

TEST_F(ScreenshotComparisons, APlaceholderIsRedWithTheNameInBlack)
{
    ASSERT_TRUE(folder.getChildFile("Some Name.txt").replaceWithText("x"));
    const qix::Ref<kavel::File> named(kavel::createFileForNativeFile(folder.getChildFile("Some Name.txt")));
    ASSERT_NE(named.get(), nullptr);
    const juce::Image image = kavel::ComputeFilePreviewsTask::makePlaceholderImage(*named);
    EXPECT_EQ(image.getWidth(), 320);
    EXPECT_EQ(image.getHeight(), 180);
    EXPECT_EQ(image.getFormat(), juce::Image::ARGB);
    int black = 0;
    int other = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            EXPECT_EQ(c.getAlpha(), 255);
            if (c.getRed() < 64)
                ++black;
            else if (c.getARGB() != 0xFFFF0000u)
                ++other;
            if (c.getRed() < 64 && (y < 70 || y > 110))
                ADD_FAILURE() << "text outside the middle line at " << x << ", " << y;
        }
    EXPECT_GT(black, 20);
    EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), 0xFFFF0000u);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
