#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Type/Task.h>

#include <qix/containers/NativeFile.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Rational.h>
#include <qix/values/Real.h>

#include <cstdint>

namespace kavel
{
// Renders one layer generator once and writes the picture to an image file.
// The rendering comes with the image writers; until then it finishes at once.
class ImageExportTask : public Task
{
public:
    qix::WeakPointer<Element> element;
    qix::NativeFile outputFile;

    bool step(double& /*progressionValue*/, juce::String& /*text*/) override { return false; }

    QIX_CLASS(ImageExportTask, Task, .members = {{QIX_MEMBER(element)}, {QIX_MEMBER(outputFile)}})
};

// Renders documents off screen into screenshots and compares them with
// reference images. The rendering comes with the image writers; until then
// it finishes at once.
class MakeContentScreenshotsTask : public Task
{
public:
    MakeContentScreenshotsTask() { localSpace.setOwner(this); }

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

    bool step(double& /*progressionValue*/, juce::String& /*text*/) override { return false; }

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
// the rendering side un-pauses it when files are queued. The preview
// rendering comes with the image writers; until then a step does nothing.
class ComputeFilePreviewsTask : public Task
{
public:
    ComputeFilePreviewsTask() : Task("Compute File Previews") { localSpace.setOwner(this); }

    LocalElementRenderingContext renderingContext;

    LocalElementObjectSpace localSpace;
    qix::WeakPointer<File> currentFile;
    uint32_t loadRequestTime = 0;

    bool step(double& /*progressionValue*/, juce::String& /*text*/) override { return true; }

    QIX_CLASS(ComputeFilePreviewsTask, Task, .members = {{QIX_MEMBER(renderingContext)}})
};
} // namespace kavel
