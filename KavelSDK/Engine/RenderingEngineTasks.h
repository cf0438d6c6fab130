#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Type/Task.h>

#include <graphics/ColorBuffer.h>

#include <qix/containers/NativeFile.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Rational.h>
#include <qix/values/Real.h>

#include <juce_graphics/juce_graphics.h>

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace qix
{
class ExecutionContext;
}

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class Document;
class ProjectDocument;
class Renderable;
class Texture;

// Renders one layer generator once and writes the picture to an image file,
// whose format follows the file name's extension.
class ImageExportTask : public Task
{
public:
    qix::WeakPointer<Element> element;
    qix::NativeFile outputFile;

    bool start(juce::String& errorText) override;
    bool step(double& progressionValue, juce::String& text) override;

    // Writes the element's picture to the file: with alpha, unless it is a
    // composition whose processor renders no alpha layer.
    bool exportElement(Element* exported, const juce::File& file, juce::String& errorText);

    QIX_CLASS(ImageExportTask, Task, .members = {{QIX_MEMBER(element)}, {QIX_MEMBER(outputFile)}})
};

// The outcome of comparing a screenshot with its reference, pixel by pixel.
struct ScreenshotComparison
{
    // Empty when the two could be compared; else why not.
    juce::String error;
    uint64_t numPixels = 0;
    uint64_t numDifferentPixels = 0;
    // Sum over the differing pixels of the length of their RGBA difference.
    float differenceSum = 0.0f;

    bool agrees() const noexcept { return error.isEmpty() && numDifferentPixels == 0; }
};

// The name of the image library's pixel format: "unknown", "RGB", "ARGB" or "G".
juce::String getImageFormatName(juce::Image::PixelFormat format);
// Compares two images of the same size and format pixel by pixel, as RGBA
// values in 0..1; pixels whose alpha is 0 on both sides count as equal
// whatever their colour.
ScreenshotComparison compareScreenshotImages(const juce::Image& current, const juce::Image& reference);

// Renders documents off screen into PNG screenshots and compares them with
// reference images: pointed at a folder, it walks the folder tree and shoots
// each composition and scene in it. One document per step.
class MakeContentScreenshotsTask : public Task
{
public:
    MakeContentScreenshotsTask();
    // Gives back the users it holds, on the rendering-service thread.
    ~MakeContentScreenshotsTask() override;

    FileReference inputFile;
    qix::NativeFile outputFile;
    qix::NativeFile referenceFile;
    qix::NativeFile outputFailureFile;
    qix::StrictlyPositiveInteger numFrames{1};
    qix::Seconds intervalBetweenFrames{1.0};
    qix::Rational updatesPerSecond{50, 1};
    LocalElementRenderingContext renderingContext;

    // Where the rendered copy lives; its owner is the task, whose context serves it.
    LocalElementObjectSpace localSpace;

    struct ScreenshotEntry
    {
        juce::String inputPath;
        juce::String outputPath;
        juce::String referencePath;
        qix::WeakPointer<Document> document;
    };
    // A named picture: the name goes into the file name before the extension.
    struct Shot
    {
        juce::String name;
        juce::Image image;
    };

    bool start(juce::String& errorText) override;
    bool step(double& progressionValue, juce::String& text) override;

    void collectEntries(const juce::File& file, const juce::File& outputPath, const juce::File& referencePath);
    // True when the entry is to be tried again at the next step.
    bool processEntry(ScreenshotEntry& entry);
    void processDocument(Document& document, const juce::File& outputPath, const juce::File& referencePath);
    bool captureTexture(qix::ExecutionContext& context, graphics::GraphicsContext* graphicsContext,
                        const juce::String& name, Texture& texture, const glm::vec2& resolution, bool withAlpha,
                        const juce::String& frameName, std::vector<Shot>& shots);
    bool captureScene(qix::ExecutionContext& context, Renderable& scene, const juce::String& frameName,
                      std::vector<Shot>& shots);
    // False when the two could not be compared; a pixel difference is
    // counted and reported here, and answers true.
    bool compareWithReference(qix::ExecutionContext& context, const juce::Image& current,
                              const juce::File& referencePath);
    void finish();
    void setProject(ProjectDocument* project);

    const std::vector<ScreenshotEntry>& getEntries() const noexcept { return entries; }
    int64_t getCurrentEntry() const noexcept { return currentEntry; }
    uint64_t getErrorCount() const noexcept { return errorCount; }
    uint64_t getSuccessCount() const noexcept { return successCount; }
    uint64_t getComparisonCount() const noexcept { return comparisonCount; }
    const qix::Selection<Document>& getFailedDocuments() const noexcept { return failedDocuments; }

    static constexpr const char* failedScreenshotPrefix = "FailedScreenshot_";

private:
    std::vector<ScreenshotEntry> entries;
    int64_t currentEntry = -1;
    qix::WeakPointer<ProjectDocument> projectDocument;
    uint64_t errorCount = 0;
    uint64_t successCount = 0;
    uint64_t comparisonCount = 0;
    qix::Selection<Document> failedDocuments;

    void addFailedDocument(Document& document);
    double getUpdateRate() const;

    QIX_CLASS(MakeContentScreenshotsTask, Task,
              .members = {{QIX_MEMBER(inputFile)},
                          {QIX_MEMBER(outputFile)},
                          {QIX_MEMBER(referenceFile)},
                          {QIX_MEMBER(outputFailureFile)},
                          {QIX_MEMBER(numFrames), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(intervalBetweenFrames), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(updatesPerSecond), .attributes = {{"default", "{p=50,q=1}"}}},
                          {QIX_MEMBER(renderingContext)}})
};

// Makes the preview images of the data tree's files, one at a time. It never
// ends by itself: it pauses when it has nothing to do, and the data root on
// the rendering side un-pauses it when files are queued.
class ComputeFilePreviewsTask : public Task
{
public:
    ComputeFilePreviewsTask() : Task("Compute File Previews") { localSpace.setOwner(this); }
    // Gives back the user of the file in work, on the rendering-service thread.
    ~ComputeFilePreviewsTask() override;

    LocalElementRenderingContext renderingContext;

    LocalElementObjectSpace localSpace;
    qix::WeakPointer<File> currentFile;
    uint32_t loadRequestTime = 0;

    // How long a file's user may take to arrive before the file is given up.
    static constexpr uint32_t loadTimeOutMilliseconds = 30000;
    static constexpr int previewFrames = 50;
    static constexpr double previewFramesPerSecond = 5.0;

    bool start(juce::String& errorText) override;
    bool step(double& progressionValue, juce::String& text) override;

    // Renders the file's content 50 frames in and makes the picture its
    // preview; false when the file cannot be shown that way.
    bool makePreview(qix::ExecutionContext& context, File& file);
    // A red 320 x 180 picture with the file's name in black.
    static juce::Image makePlaceholderImage(const File& file);

    QIX_CLASS(ComputeFilePreviewsTask, Task, .members = {{QIX_MEMBER(renderingContext)}})
};
} // namespace kavel
