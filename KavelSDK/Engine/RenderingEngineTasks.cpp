#include <KavelSDK/Engine/RenderingEngineTasks.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/TextureImageFile.h>
#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <graphics/GraphicsContext.h>
#include <graphics/PixelFormat.h>
#include <graphics/Thumbnail.h>

#include <qix/core/ExecutionContext.h>
#include <qix/runtime/Program.h>
#include <qix/state/TransactionBuilder.h>

#include <cmath>
#include <cstring>

namespace kavel
{
namespace
{
// The clock back at its first frame, as a new one starts.
void resetFrameInformation(FrameInformation& frame)
{
    const qix::Ref<FrameInformation> fresh(new FrameInformation());
    fresh->copyTo(frame);
}

void resetRenderState(Element& element)
{
    if (graphics::GraphicsContext* context = element.getGraphicsContext())
        context->resetRenderState();
}

// With alpha, unless the generator is a composition whose processor renders
// no alpha layer.
bool keepsAlpha(const LayerGenerator& generator)
{
    const auto* compo = dynamic_cast<const Compo*>(&generator);
    return compo == nullptr || compo->processor.alphaLayer.getValue();
}

void setPaused(Task& task, bool paused)
{
    const qix::ScopedVolatileTransaction transaction(&task.paused);
    task.paused.setValue(paused, true);
}

// The path with "_" + name inserted before its last ".".
juce::File withShotName(const juce::File& path, const juce::String& name)
{
    if (name.isEmpty())
        return path;
    const juce::String full = path.getFullPathName();
    const int dot = full.lastIndexOfChar('.');
    const int slash = full.lastIndexOfChar('/');
    if (dot <= slash)
        return juce::File(full + "_" + name);
    return juce::File(full.substring(0, dot) + "_" + name + full.substring(dot));
}

// folder of path + "/" + (name of path without extension) + suffix.
juce::File besidePath(const juce::File& path, const juce::String& suffix)
{
    return path.getParentDirectory().getChildFile(path.getFileNameWithoutExtension() + suffix);
}

// One RGBA channel of an 8-bit pixel, 0..1.
inline float channel(uint8_t value)
{
    return static_cast<float>(value) / 255.0f;
}

// The pixel at the address as (r, g, b, a) in 0..1, alpha not premultiplied.
void readPixel(juce::Image::PixelFormat format, const uint8_t* address, float rgba[4])
{
    juce::Colour colour;
    switch (format)
    {
        case juce::Image::RGB:
            colour = juce::Colour(reinterpret_cast<const juce::PixelRGB*>(address)->getNativeARGB());
            break;
        case juce::Image::ARGB:
            colour = juce::Colour(reinterpret_cast<const juce::PixelARGB*>(address)->getUnpremultiplied());
            break;
        case juce::Image::SingleChannel:
            colour = juce::Colour(reinterpret_cast<const juce::PixelAlpha*>(address)->getNativeARGB());
            break;
        case juce::Image::UnknownFormat:
        default: break;
    }
    rgba[0] = channel(colour.getRed());
    rgba[1] = channel(colour.getGreen());
    rgba[2] = channel(colour.getBlue());
    rgba[3] = channel(colour.getAlpha());
}
} // namespace

// --- ImageExportTask ---------------------------------------------------------------------------------------

bool ImageExportTask::start(juce::String& errorText)
{
    if (element.get() == nullptr)
    {
        errorText = "Element is not specified";
        return false;
    }
    if (outputFile.getValue() == juce::File())
    {
        errorText = "Output file is not specified";
        return false;
    }
    const qix::ScopedVolatileTransaction transaction(&relatedFile);
    relatedFile.setValue(outputFile.getValue(), true);
    return true;
}

bool ImageExportTask::step(double& progressionValue, juce::String& text)
{
    juce::String errorText;
    Element* exported = element.get();
    if (exported == nullptr)
        status.setError("Element is not specified");
    else if (!exportElement(exported, outputFile.getValue(), errorText))
        status.setError(errorText);
    else if (errorText.isNotEmpty())
        status.setWarning(errorText);
    progressionValue = 1.0;
    text = "Done";
    return false;
}

bool ImageExportTask::exportElement(Element* exported, const juce::File& file, juce::String& errorText)
{
    auto* generator = dynamic_cast<LayerGenerator*>(exported);
    if (generator == nullptr)
    {
        const qix::Class* c = exported != nullptr ? exported->getClass() : nullptr;
        errorText =
            "Don't know how to export elements of kind " + (c != nullptr ? c->getFriendlyName() : juce::String());
        return false;
    }
    Texture* texture = generator->updateTexture();
    if (texture == nullptr)
    {
        errorText = "Could not compute texture of " + generator->getFriendlyName();
        return false;
    }
    const bool withAlpha = keepsAlpha(*generator);
    const glm::vec2 resolution = generator->getResolution();
    graphics::GraphicsContext* context = generator->getGraphicsContext();
    ContextTextureReadBack readBack(context, *texture, withAlpha);
    setImageFromTexture(readBack, resolution);
    const juce::Image image = encodeTextureToImage(context, *texture, resolution, withAlpha, errorText);
    if (image.isNull())
        return false;
    return saveTextureToImageFile(image, file, errorText);
}

// --- image comparison --------------------------------------------------------------------------------------

juce::String getImageFormatName(juce::Image::PixelFormat format)
{
    switch (format)
    {
        case juce::Image::RGB: return "RGB";
        case juce::Image::ARGB: return "ARGB";
        case juce::Image::SingleChannel: return "G";
        case juce::Image::UnknownFormat:
        default: return "unknown";
    }
}

ScreenshotComparison compareScreenshotImages(const juce::Image& current, const juce::Image& reference)
{
    ScreenshotComparison result;
    if (current.getWidth() != reference.getWidth() || current.getHeight() != reference.getHeight())
    {
        result.error = "Resolution mismatch: current = " + juce::String(current.getWidth()) + "x"
                       + juce::String(current.getHeight()) + ", reference = " + juce::String(reference.getWidth()) + "x"
                       + juce::String(reference.getHeight());
        return result;
    }
    if (current.getFormat() != reference.getFormat())
    {
        result.error = "Format mismatch: current = " + getImageFormatName(current.getFormat())
                       + ", reference = " + getImageFormatName(reference.getFormat());
        return result;
    }
    const int width = current.getWidth();
    const int height = current.getHeight();
    result.numPixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (width <= 0 || height <= 0 || current.getFormat() == juce::Image::UnknownFormat)
        return result;
    const juce::Image::BitmapData a(current, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(reference, juce::Image::BitmapData::readOnly);
    const juce::Image::PixelFormat format = current.getFormat();
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(a.pixelStride);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* rowA = a.getLinePointer(y);
        const uint8_t* rowB = b.getLinePointer(y);
        // Equal rows hold equal pixels: only rows that differ somewhere are
        // read pixel by pixel.
        if (a.pixelStride == b.pixelStride && std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* pa = rowA + static_cast<size_t>(x) * static_cast<size_t>(a.pixelStride);
            const uint8_t* pb = rowB + static_cast<size_t>(x) * static_cast<size_t>(b.pixelStride);
            if (std::memcmp(pa, pb, static_cast<size_t>(a.pixelStride)) == 0)
                continue;
            float c[4];
            float r[4];
            readPixel(format, pa, c);
            readPixel(format, pb, r);
            // A fully transparent pixel has no colour to compare.
            const bool cMasked = c[3] == 0.0f;
            const bool rMasked = r[3] == 0.0f;
            bool equal = true;
            for (int i = 0; i < 4 && equal; ++i)
                equal = (cMasked ? 0.0f : c[i]) == (rMasked ? 0.0f : r[i]);
            if (equal)
                continue;
            ++result.numDifferentPixels;
            float squares = 0.0f;
            for (int i = 0; i < 4; ++i)
                squares += (r[i] - c[i]) * (r[i] - c[i]);
            result.differenceSum += std::sqrt(squares);
        }
    }
    return result;
}

// --- MakeContentScreenshotsTask ----------------------------------------------------------------------------

MakeContentScreenshotsTask::MakeContentScreenshotsTask()
{
    localSpace.setOwner(this);
}

MakeContentScreenshotsTask::~MakeContentScreenshotsTask()
{
    if (!isRenderingServiceThread())
        return;
    // A run cut short gives back the user of the document in work too; a
    // finished run has reported already.
    if (currentEntry >= 0 && currentEntry < static_cast<int64_t>(entries.size()))
        if (Document* inWork = entries[static_cast<size_t>(currentEntry)].document.get())
            inWork->removeUser(nullptr);
    if (currentEntry >= 0 || projectDocument.get() != nullptr)
        finish();
}

double MakeContentScreenshotsTask::getUpdateRate() const
{
    const auto q = static_cast<float>(updatesPerSecond.q.getValue());
    return q == 0.0f ? 0.0 : static_cast<double>(static_cast<float>(updatesPerSecond.p.getValue()) / q);
}

bool MakeContentScreenshotsTask::start(juce::String& errorText)
{
    auto* root = dynamic_cast<DataRootDirectory*>(findDataRootDirectory(this));
    if (root == nullptr)
    {
        errorText = "Could not find data root directory";
        return false;
    }
    const juce::String storedPath = inputFile.path.getValue();
    const juce::File input = root->resolveNativeFile(storedPath);
    if (input == juce::File() || !input.exists())
    {
        errorText = "File " + storedPath + " does not exists";
        return false;
    }
    if (outputFile.getValue() == juce::File())
    {
        errorText = "Output file is not specified";
        return false;
    }
    // The clock cannot step at no rate: nothing would move between the shots.
    if (!(getUpdateRate() > 0.0))
    {
        errorText = "Updates per second must be above 0";
        return false;
    }
    {
        const qix::ScopedVolatileTransaction transaction(&relatedFile);
        relatedFile.setValue(input.getFileName().endsWith(".scene") ? outputFile.getValue().getParentDirectory()
                                                                    : outputFile.getValue(),
                             true);
    }
    entries.clear();
    collectEntries(input, outputFile.getValue(), referenceFile.getValue());
    currentEntry = 0;
    if (entries.empty())
    {
        errorText = "Could not find any content document";
        return false;
    }
    // Only the pictures of earlier failed comparisons go: the folder is a
    // setting that may name any folder.
    const juce::File failures = outputFailureFile.getValue();
    if (referenceFile.getValue() != juce::File() && failures != juce::File() && failures.isDirectory())
        for (const juce::File& old :
             failures.findChildFiles(juce::File::findFiles, false, juce::String(failedScreenshotPrefix) + "*.png"))
            old.deleteFile();
    errorCount = 0;
    successCount = 0;
    comparisonCount = 0;
    return true;
}

void MakeContentScreenshotsTask::collectEntries(const juce::File& file, const juce::File& outputPath,
                                                const juce::File& referencePath)
{
    const juce::String name = file.getFileName();
    const bool noReference = referencePath == juce::File();
    if (name.endsWith(".compo") || name.endsWith(".scene"))
    {
        outputPath.getParentDirectory().createDirectory();
        ScreenshotEntry entry;
        entry.inputPath = file.getFullPathName();
        entry.outputPath = besidePath(outputPath, ".png").getFullPathName();
        if (!noReference)
            entry.referencePath = referencePath.getParentDirectory()
                                      .getChildFile(outputPath.getFileNameWithoutExtension() + ".png")
                                      .getFullPathName();
        entries.push_back(std::move(entry));
    }
    if (!file.isDirectory())
        return;
    for (const juce::DirectoryEntry& child :
         juce::RangedDirectoryIterator(file, false, "*", juce::File::findFilesAndDirectories))
    {
        const juce::String childName = child.getFile().getFileNameWithoutExtension();
        collectEntries(child.getFile(), besidePath(outputPath, "").getChildFile(childName),
                       noReference ? juce::File() : besidePath(referencePath, "").getChildFile(childName));
    }
}

bool MakeContentScreenshotsTask::step(double& progressionValue, juce::String& text)
{
    if (entries.empty() || currentEntry < 0)
        return false;
    const auto count = static_cast<int64_t>(entries.size());
    if (currentEntry < count && !processEntry(entries[static_cast<size_t>(currentEntry)]))
        ++currentEntry;
    if (currentEntry < count)
    {
        progressionValue = static_cast<double>(currentEntry) / static_cast<double>(count);
        text = juce::String(currentEntry) + "/" + juce::String(count) + " Documents";
        return true;
    }
    progressionValue = 1.0;
    text = "Done: " + juce::String(count) + " screenshot" + (count >= 2 ? "s" : "") + " made";
    finish();
    return false;
}

bool MakeContentScreenshotsTask::processEntry(ScreenshotEntry& entry)
{
    if (entry.document.get() == nullptr)
    {
        auto* root = dynamic_cast<DataRootDirectory*>(findDataRootDirectory(this));
        if (root == nullptr)
        {
            status.setError("Could not find data root directory");
            return false;
        }
        File* file = root->findFileByNativeFile(juce::File(entry.inputPath));
        if (file == nullptr)
            return true;
        auto* document = dynamic_cast<Document*>(file);
        if (document == nullptr)
        {
            status.setWarning(entry.inputPath + " is not a document");
            return false;
        }
        entry.document.set(document, false);
        if (dynamic_cast<SceneDocument*>(document) != nullptr)
        {
            ProjectDocument* project = nullptr;
            for (qix::Object* o = document->getOwner(); o != nullptr && project == nullptr; o = o->getOwner())
                project = dynamic_cast<ProjectDocument*>(o);
            setProject(project);
        }
        document->addUser(nullptr);
    }
    Document* document = entry.document.get();
    if (document == nullptr)
        return false;
    if (document->getContent() == nullptr)
        return true;
    processDocument(*document, juce::File(entry.outputPath),
                    entry.referencePath.isEmpty() ? juce::File() : juce::File(entry.referencePath));
    document->removeUser(nullptr);
    return false;
}

void MakeContentScreenshotsTask::addFailedDocument(Document& document)
{
    failedDocuments.add(&document, false, true);
}

void MakeContentScreenshotsTask::processDocument(Document& document, const juce::File& outputPath,
                                                 const juce::File& referencePath)
{
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope scope(context, "Processing " + document.getPath());
    auto* content = dynamic_cast<Element*>(document.getContent());
    Element* copy = content != nullptr ? content->duplicate(nullptr) : nullptr;
    if (copy == nullptr)
    {
        ++errorCount;
        context.error("Could not copy the content of " + document.getPath());
        addFailedDocument(document);
        return;
    }
    if (!localSpace.setRootElement(copy, nullptr, true))
    {
        const qix::Ref<Element> dropped(copy);
        ++errorCount;
        addFailedDocument(document);
        return;
    }
    ProjectDocument* project = projectDocument.get();
    renderingContext.project.set(project != nullptr ? dynamic_cast<Project*>(project->getContent()) : nullptr, false);
    renderingContext.document.set(&document, false);
    resetFrameInformation(renderingContext.frameInformation);
    resetRenderState(*copy);

    const double rate = getUpdateRate();
    const int64_t frames = numFrames.getValue();
    std::vector<Shot> shots;
    auto* compo = dynamic_cast<Compo*>(copy);
    for (int64_t k = 0; k < frames; ++k)
    {
        const int64_t n = k == 0 ? 1 : static_cast<int64_t>(std::floor(rate * intervalBetweenFrames.getValue() + 0.5));
        for (int64_t i = 0; i < n; ++i)
        {
            renderingContext.frameInformation.advanceAtFixedRate(rate);
            copy->callUpdate(renderingContext.frameInformation);
            // A composition sees every frame, not only those shot.
            if (compo != nullptr && i + 1 < n)
                compo->updateTexture();
        }
        const juce::String frameName = frames > 1 ? juce::String(k + 1) : juce::String();
        if (auto* generator = dynamic_cast<LayerGenerator*>(copy))
        {
            Texture* texture = generator->updateTexture();
            if (texture == nullptr)
            {
                ++errorCount;
                context.error("Could not compute texture of " + generator->getFriendlyName());
                addFailedDocument(document);
            }
            else
                captureTexture(context, generator->getGraphicsContext(), {}, *texture, generator->getResolution(),
                               keepsAlpha(*generator), frameName, shots);
        }
        else if (auto* scene = dynamic_cast<Renderable*>(copy))
        {
            if (!captureScene(context, *scene, frameName, shots))
                addFailedDocument(document);
        }
    }
    localSpace.clearRootElement();

    for (const Shot& shot : shots)
    {
        const juce::File path = withShotName(outputPath, shot.name);
        juce::String writeError;
        if (!saveTextureToImageFile(shot.image, path, writeError))
        {
            addFailedDocument(document);
            ++errorCount;
            context.error(writeError);
            continue;
        }
        if (referencePath == juce::File())
            continue;
        const juce::File reference = withShotName(referencePath, shot.name);
        const juce::Image current = loadImageFile(path);
        if (current.isNull())
        {
            addFailedDocument(document);
            ++errorCount;
            context.error("Could not load image file " + path.getFullPathName());
            continue;
        }
        if (reference.existsAsFile())
        {
            const qix::ExecutionContextScope comparing(context, "Comparing " + path.getFullPathName() + " against "
                                                                    + reference.getFullPathName());
            if (!compareWithReference(context, current, reference))
            {
                ++errorCount;
                addFailedDocument(document);
            }
            continue;
        }
        context.warning("Missing reference image " + reference.getFullPathName()
                        + " use current image as reference for further regression tests");
        reference.getParentDirectory().createDirectory();
        if (!path.copyFileTo(reference))
        {
            addFailedDocument(document);
            ++errorCount;
            context.error("Could not copy " + path.getFullPathName() + " to " + reference.getFullPathName());
        }
    }
}

bool MakeContentScreenshotsTask::captureTexture(qix::ExecutionContext& context,
                                                graphics::GraphicsContext* graphicsContext, const juce::String& name,
                                                Texture& texture, const glm::vec2& resolution, bool withAlpha,
                                                const juce::String& frameName, std::vector<Shot>& shots)
{
    ContextTextureReadBack readBack(graphicsContext, texture, withAlpha);
    setImageFromTexture(readBack, resolution);
    juce::String errorText;
    juce::Image image = encodeTextureToImage(graphicsContext, texture, resolution, withAlpha, errorText);
    if (image.isNull())
    {
        ++errorCount;
        context.error(errorText);
        return false;
    }
    shots.push_back({frameName.isNotEmpty() ? frameName + "_" + name : name, std::move(image)});
    return true;
}

bool MakeContentScreenshotsTask::captureScene(qix::ExecutionContext& context, Renderable& scene,
                                              const juce::String& frameName, std::vector<Shot>& shots)
{
    ProjectDocument* document = projectDocument.get();
    if (document == nullptr || !document->isContentLoaded())
    {
        ++errorCount;
        context.error("Could not find project for document " + scene.getFriendlyName());
        return false;
    }
    auto* project = dynamic_cast<Project*>(document->getContent());
    if (project == nullptr)
    {
        ++errorCount;
        context.error("Not a project: " + scene.getFriendlyName());
        return false;
    }
    std::vector<VideoRasterizer*> rasterizers;
    collectActiveVideoRasterizers(project->setup, rasterizers);
    VideoRasterizerInfoMap map;
    map.setOwner(scene.getGraphicsContext(), this);
    map.contentRenderable.set(&scene, false);
    map.update(scene.getCurrentFrameNumber());
    for (VideoRasterizer* rasterizer : rasterizers)
    {
        if (rasterizer == nullptr || rasterizer->activation.getValue() != qix::ActivationState::active)
            continue;
        Texture* texture = map.getTexture(*rasterizer, false, false);
        if (texture == nullptr)
        {
            ++errorCount;
            context.error("Could not compute texture of " + rasterizer->getFriendlyName() + " on scene "
                          + scene.getFriendlyName());
            continue;
        }
        captureTexture(context, rasterizer->getGraphicsContext(), rasterizer->getFriendlyName(), *texture,
                       rasterizer->getResolution(), rasterizer->alphaLayer.getValue(), frameName, shots);
    }
    map.releaseAll();
    return true;
}

bool MakeContentScreenshotsTask::compareWithReference(qix::ExecutionContext& context, const juce::Image& current,
                                                      const juce::File& referencePath)
{
    ++comparisonCount;
    const juce::Image reference = loadImageFile(referencePath);
    if (reference.isNull())
    {
        context.error("Could not load image " + referencePath.getFullPathName());
        return false;
    }
    const ScreenshotComparison comparison = compareScreenshotImages(current, reference);
    if (comparison.error.isNotEmpty())
    {
        context.error(comparison.error);
        return false;
    }
    if (comparison.numDifferentPixels == 0)
    {
        ++successCount;
        return true;
    }
    const float mean = comparison.differenceSum / static_cast<float>(comparison.numPixels);
    const double percent =
        static_cast<double>(comparison.numDifferentPixels) * 100.0 / static_cast<double>(comparison.numPixels);
    ++errorCount;
    const juce::String name = referencePath.getFileNameWithoutExtension();
    context.error(name + " => Mean difference: " + juce::String(mean) + ", " + juce::String(percent)
                  + "% different pixels");
    const juce::File failures = outputFailureFile.getValue();
    if (failures != juce::File() && failures.createDirectory())
    {
        juce::String ignored;
        const juce::String prefix = juce::String(failedScreenshotPrefix) + name + "_";
        saveTextureToImageFile(current, failures.getChildFile(prefix + "Current.png"), ignored);
        saveTextureToImageFile(reference, failures.getChildFile(prefix + "Reference.png"), ignored);
    }
    return true;
}

void MakeContentScreenshotsTask::finish()
{
    setProject(nullptr);
    entries.clear();
    currentEntry = -1;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    if (errorCount > 0)
    {
        const juce::String text = juce::String(errorCount) + " errors";
        status.setError(text);
        context.error(text);
        failedDocuments.update();
        for (int i = 0; i < failedDocuments.size(); ++i)
            if (const Document* failed = failedDocuments.getElement(i))
                context.error("Failed on " + failed->getPath());
    }
    else
        status.setSuccess({});
    if (comparisonCount > 0)
    {
        const juce::String text =
            "Num successfull comparisons: " + juce::String(successCount) + " / " + juce::String(comparisonCount);
        progressionString.setValue(text, true);
        context.information(text);
    }
}

void MakeContentScreenshotsTask::setProject(ProjectDocument* project)
{
    ProjectDocument* old = projectDocument.get();
    if (old == project)
        return;
    if (old != nullptr)
        old->removeUser(nullptr);
    projectDocument.set(project, false);
    if (project != nullptr)
        project->addUser(nullptr);
}

// --- ComputeFilePreviewsTask -------------------------------------------------------------------------------

ComputeFilePreviewsTask::~ComputeFilePreviewsTask()
{
    if (!isRenderingServiceThread())
        return;
    if (File* file = currentFile.get())
    {
        file->removeUser(nullptr);
        currentFile.set(nullptr, false);
    }
}

bool ComputeFilePreviewsTask::start(juce::String& /*errorText*/)
{
    loadRequestTime = 0xFFFFFFFFu;
    return true;
}

bool ComputeFilePreviewsTask::step(double& progressionValue, juce::String& text)
{
    const qix::Program* program = qix::getProgram();
    if (program == nullptr || program->getName() != "Kavel Service")
    {
        const Engine* engine = findEngine(this);
        if (engine != nullptr && engine->configuration.general.onAir.getValue())
        {
            text = "Automatic previews disabled (On-air)";
            status.setSuccess({});
            setPaused(*this, true);
            return true;
        }
    }
    auto* root = dynamic_cast<DataRootDirectory*>(findDataRootDirectory(this));
    if (root == nullptr)
    {
        status.setError("Could not find data root directory");
        return true;
    }
    status.setSuccess({});
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();

    if (File* file = currentFile.get())
    {
        if (file->numUsers.getValue() < 1)
        {
            if (juce::Time::getMillisecondCounter() - loadRequestTime < loadTimeOutMilliseconds)
                return true;
            context.error("Time-out while trying to load file " + file->getPath());
        }
        else if (!makePreview(context, *file))
        {
            graphics::OwnedColor2dBuffer placeholder;
            graphics::setThumbnailImage(placeholder, makePlaceholderImage(*file));
            const qix::ScopedVolatileTransaction transaction(&file->preview);
            file->setPreview(&placeholder);
        }
        {
            const qix::ScopedVolatileTransaction transaction(&root->previewedFiles);
            root->previewedFiles.add(file, true, true);
        }
        file->removeUser(nullptr);
        currentFile.set(nullptr, false);
        return true;
    }

    root->filesToPreview.update();
    root->previewedFiles.update();
    const int count = root->filesToPreview.size();
    for (int i = 0; i < count; ++i)
    {
        File* candidate = root->filesToPreview.getElement(i);
        if (candidate == nullptr || root->previewedFiles.contains(candidate))
            continue;
        text = candidate->getPath();
        const int left = count - i - 1;
        if (left == 1)
            text << " (one file left)";
        else if (left > 1)
            text << " (" << left << " files left)";
        progressionValue = static_cast<double>(i + 1) / static_cast<double>(count);
        candidate->addUser(nullptr);
        currentFile.set(candidate, false);
        loadRequestTime = juce::Time::getMillisecondCounter();
        status.setSuccess({});
        return true;
    }
    text = "Not any file to preview";
    progressionValue = 1.0;
    setPaused(*this, true);
    status.setSuccess({});
    return true;
}

bool ComputeFilePreviewsTask::makePreview(qix::ExecutionContext& context, File& file)
{
    const juce::String path = file.getPath();
    const qix::ExecutionContextScope scope(context, "Making screenshot of file " + path);
    const File* parent = file.getEnclosingFile();
    // The visualizer compositions show other files: they get no picture of their own.
    const juce::String visualizerFolder = getVisualizerPath({}).upToLastOccurrenceOf("/", false, false);
    if (parent == nullptr || parent->getPath() == visualizerFolder)
        return false;
    LayerGenerator* generator = file.createLayerGenerator(false, &localSpace);
    if (generator == nullptr)
        return false;
    if (!localSpace.setRootElement(generator, nullptr, true))
    {
        const qix::Ref<LayerGenerator> dropped(generator);
        return false;
    }
    renderingContext.document.set(nullptr, false);
    resetFrameInformation(renderingContext.frameInformation);
    resetRenderState(*generator);

    Texture* texture = nullptr;
    for (int i = 0; i < previewFrames; ++i)
    {
        renderingContext.frameInformation.advanceAtFixedRate(previewFramesPerSecond);
        generator->callUpdate(renderingContext.frameInformation);
        texture = generator->updateTexture();
    }
    if (texture == nullptr)
    {
        context.error("Failed to render the preview of " + path);
        localSpace.clearRootElement();
        return false;
    }
    const glm::vec2 resolution = generator->getResolution();
    bool result = false;
    {
        const std::unique_ptr<TexturePixelEncoder> encoder =
            TexturePixelEncoder::create(generator->getGraphicsContext(), graphics::PixelFormat::createStandard(false),
                                        static_cast<int>(resolution.x), static_cast<int>(resolution.y));
        const std::vector<graphics::Color2dBuffer*> buffers =
            encoder != nullptr ? encoder->encode(*texture) : std::vector<graphics::Color2dBuffer*>();
        if (buffers.empty() || buffers.front() == nullptr)
            context.error("Could not encode texture");
        else
        {
            setImage(*buffers.front());
            const qix::ScopedVolatileTransaction transaction(&file.preview);
            file.setPreview(buffers.front());
            result = true;
        }
    }
    localSpace.clearRootElement();
    return result;
}

juce::Image ComputeFilePreviewsTask::makePlaceholderImage(const File& file)
{
    juce::Image image(juce::Image::ARGB, 320, 180, false);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xFFFF0000));
    g.setColour(juce::Colour(0xFF000000));
    g.setFont(juce::Font(12.0f, juce::Font::plain));
    g.drawText(file.getFriendlyName(), juce::Rectangle<int>(0, 0, 320, 180), juce::Justification::centred, false);
    return image;
}
} // namespace kavel
