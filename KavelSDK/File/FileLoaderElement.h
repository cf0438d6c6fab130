#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/containers/ObjectSharedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/View.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
// A file reference typed by the content its file should hold:
// "FileReference(X)" for the content class X.
template <class Content>
class ContentFileReference : public FileReference
{
public:
    qix::Class* computeClass() const override
    {
        return qix::findClass("FileReference(" + qix::detail::classExpressionOf<Content>() + ")");
    }
};

// An element (Base) that shows the loaded content of a file it names: it
// follows its reference to the file and the file's modification time, and
// takes the file's content at the next update after either changed. The
// content is shared with the file (on the rendering side, with the file's
// copy there). The derived class declares `file` among its members and reacts
// to new content in `onContentChanged`.
//
// The reference's user registration moves on the data service's thread; the
// rest runs on the rendering service's thread.
template <class Base, class Content>
class FileLoaderElement : public Base
{
public:
    FileLoaderElement() : fileObserver(*this) { loadedContent.setOwner(this); }

    ~FileLoaderElement() override
    {
        fileObserver.unobserveAll();
        loadedContent.set(nullptr, false);
    }

    // Sets the content dirty when the observed file's modification time changes.
    class FileObserver : public qix::View
    {
    public:
        explicit FileObserver(FileLoaderElement& observing) : element(observing) {}
        ~FileObserver() override { unobserveAll(); }

        void objectChanged(qix::Object* observed, qix::Object* /*origin*/) override
        {
            File* watched = element.observedFile.get();
            if (watched != nullptr && observed == &watched->lastModificationTime)
                element.contentDirty = true;
        }

    private:
        FileLoaderElement& element;
    };

    FileObserver fileObserver;
    ContentFileReference<Content> file;
    qix::WeakPointer<File> observedFile;
    qix::SharedPointer<Content> loadedContent;
    bool contentDirty = true;

    // Takes the file's content again when it is dirty: on the rendering side
    // the content of the file's copy, loaded at once when asked. The content
    // stays dirty while a set path gives no content, so that the next update
    // tries again.
    void updateContent(bool loadNow)
    {
        if (!contentDirty)
            return;
        if (findDataRootDirectory(this) == nullptr)
            return;
        // The previous content lives on until the new one is in place.
        const qix::Ref<Content> previous(loadedContent.get());
        File* target = file.getTarget(true);
        Content* content = target != nullptr ? dynamic_cast<Content*>(getFileContent(target, loadNow)) : nullptr;
        // The same content again was reloaded in place; no content again is
        // no change.
        if (content != loadedContent.get())
            loadedContent.set(content, true);
        else if (content != nullptr)
            loadedContent.changed();
        const bool pathIsEmpty = file.path.getValue().isEmpty();
        if ((pathIsEmpty && content == nullptr) || (!pathIsEmpty && content != nullptr))
            contentDirty = false;
    }

    // Called when `loadedContent` changed, the same content taken again
    // included (but not none taken again).
    virtual void onContentChanged() {}

    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        if (variable == &file && origin == &file.file)
            followReferencedFile();
        else if (variable == &loadedContent)
            onContentChanged();
        Base::variableChanged(variable, origin);
    }

    void update(const FrameInformation& frame) override
    {
        updateContent(frame.synchronous.getValue());
        Base::update(frame);
    }

    bool onPreload() override
    {
        if (!Base::onPreload())
            return false;
        const FrameInformation* frame = this->getFrameInformation();
        updateContent(frame != nullptr && frame->synchronous.getValue());
        return true;
    }

    void onUnload() override
    {
        loadedContent.set(nullptr, true);
        contentDirty = true;
        if (File* watched = observedFile.get())
            fileObserver.unobserve(&watched->lastModificationTime);
        observedFile.set(nullptr, false);
        Base::onUnload();
    }

    bool checkValidity(qix::SuccessStatus& result) override
    {
        if (file.path.getValue().isEmpty())
        {
            result.setError("No selected file");
            return false;
        }
        if (!this->isActive() || file.getTarget(true) != nullptr)
            return Base::checkValidity(result);
        result.setError("Could not find file " + file.path.getValue());
        return false;
    }

    juce::String getDefaultFriendlyName() const override
    {
        const juce::String name = file.getFileName();
        return name.isNotEmpty() ? name : Base::getDefaultFriendlyName();
    }

    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override
    {
        declarator.declare(const_cast<qix::StringObject*>(&file.path));
        Base::declareFriendlyNameDependencies(declarator);
    }

private:
    // The reference names another file: the data side moves the file's user
    // registration, the rendering side observes the new file and asks for
    // its content.
    void followReferencedFile()
    {
        if (isDataServiceThread())
        {
            file.updateFileUser();
            return;
        }
        if (!isRenderingServiceThread())
            return;
        contentDirty = true;
        File* target = file.getTarget(false);
        if (File* watched = observedFile.get())
            fileObserver.unobserve(&watched->lastModificationTime);
        if (target != nullptr)
            fileObserver.observe(&target->lastModificationTime, false);
        observedFile.set(target, false);
    }
};
} // namespace kavel
