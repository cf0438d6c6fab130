#include <KavelSDK/Element/ElementBaker.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/Document.h>

#include <qix/containers/NativeFile.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/VariableDependencies.h>
#include <qix/state/NativeFolder.h>
#include <qix/state/TransactionBuilder.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kavel
{
namespace
{
// The document that shows the element: the nearest one above it.
Document* findDocumentOf(const Element* element)
{
    for (qix::Object* o = element != nullptr ? element->getOwner() : nullptr; o != nullptr; o = o->getOwner())
        if (auto* document = qix::Object::castTo<Document>(o))
            return document;
    return nullptr;
}

// The system's temporary folder: TMPDIR when set, else the system's own.
juce::File getSystemTemporaryDirectory()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return juce::File(juce::String(error ? "/tmp" : folder.string()));
}

// A new empty file in the folder with the extension, created exclusively so
// that no other file or link of that name is written through; none when
// the folder takes none.
juce::File createTemporaryFile(const juce::File& folder, const juce::String& extension)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const juce::File candidate = folder.getChildFile(
            "bake_" + juce::String::toHexString(static_cast<int>(random.nextInt() & 0x7fffffff)) + "." + extension);
        if (std::FILE* f = std::fopen(candidate.getFullPathName().toRawUTF8(), "wbx"))
        {
            std::fclose(f);
            return candidate;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// A friendly name as one file name inside its folder: spaces and path
// separators become "_", and so do the dots it would start with.
juce::String toFileNamePart(const juce::String& name)
{
    juce::String part = name.replaceCharacters(" /\\", "___");
    int leadingDots = 0;
    while (leadingDots < part.length() && part[leadingDots] == '.')
        ++leadingDots;
    return juce::String::repeatedString("_", leadingDots) + part.substring(leadingDots);
}

juce::String describe(const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

bool FileReferenceIsSet::test(qix::Object* object) const
{
    auto* reference = dynamic_cast<FileReference*>(object);
    return reference != nullptr && reference->getTarget(true) != nullptr;
}

ElementBaker::ElementBaker()
{
    proxySpace.setOwner(this);
    bakedFileProbe.setOwner(this);
}

ElementBaker::~ElementBaker()
{
    if (Task* task = getBakeTask())
        unobserve(task);
    proxySpace.clear();
}

Task* ElementBaker::getBakeTask() const
{
    return dynamic_cast<Task*>(bakeTask.get());
}

Task* ElementBaker::startBaking(juce::String& errorText)
{
    Element* baked = getBakedElement();
    {
        const qix::ScopedVolatileTransaction edit(baked != nullptr ? static_cast<qix::Object*>(baked) : this);
        stopBaking();
    }
    temporaryFile = createTemporaryFile(getSystemTemporaryDirectory(), getBakedFileExtension());
    if (temporaryFile == juce::File())
    {
        errorText = "Could not create a temporary file in " + describe(getSystemTemporaryDirectory());
        return nullptr;
    }
    Task* task = createBakeTask(errorText);
    bakeTask.set(task, true);
    if (task == nullptr)
    {
        temporaryFile.deleteFile();
        temporaryFile = juce::File();
        return nullptr;
    }
    task->setName("Baking of " + (baked != nullptr ? baked->getFriendlyName() : juce::String()) + " into "
                      + getClass()->getFriendlyName(),
                  true);
    observe(task);
    return task;
}

void ElementBaker::stopBaking()
{
    if (Task* task = getBakeTask())
    {
        {
            const qix::ScopedVolatileTransaction edit(task);
            task->state.setValue(TaskState::canceled);
        }
        // The cancel may have ended the bake already.
        if (Task* still = getBakeTask())
            unobserve(still);
        bakeTask.set(nullptr, true);
    }
    if (temporaryFile != juce::File())
    {
        if (temporaryFile.existsAsFile())
            temporaryFile.deleteFile();
        temporaryFile = juce::File();
    }
}

void ElementBaker::objectChanged(qix::Object* observed, qix::Object* origin)
{
    Task* task = getBakeTask();
    if (task == nullptr || observed != task || origin != &task->state)
        return;
    const int64_t state = task->state.getValue();
    if (state != TaskState::canceled && state != TaskState::terminated)
        return;
    // The task may go while the completion steps its service: it works on a copy.
    const qix::SuccessStatus status(task->status.getState(), task->status.getMessage());
    onBakeFinished(status, state == TaskState::canceled);
}

void ElementBaker::onBakeFinished(const qix::SuccessStatus& status, bool canceled)
{
    const qix::ScopedVolatileTransaction edit(this);
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    bakeStatus.set(status.getState(), status.getMessage());
    if (status.isSuccess() && !canceled)
    {
        const juce::File former =
            lastBakedFile.path.getValue().isNotEmpty() ? lastBakedFile.getNativeFile() : juce::File();
        const juce::File target = computeBakedFile(true);
        if (target == juce::File() || !moveDocumentFile(temporaryFile, target))
        {
            const juce::String text = "Failed to move the temporary file (" + describe(temporaryFile) + ") to "
                                      + describe(target) + " (Right access, drive full problem ?)";
            context.error(text);
            bakeStatus.setError(text);
            releaseTask();
            return;
        }
        // Only once the new file is in place does the old one go, and only
        // from inside the folder of a document stored as one.
        const Document* document = findDocument(this);
        if (former != juce::File() && former != target && former.existsAsFile() && document != nullptr
            && document->isStoredAsDirectory() && former.isAChildOf(document->nativeFile.getValue()))
        {
            unloadProxy();
            former.deleteFile();
        }
        if (useProxy.getValue())
        {
            bakedFileProbe.setNativeFile(target);
            Element* baked = getBakedElement();
            qix::Service* service = qix::getCurrentService();
            const FileReferenceIsSet listed;
            const bool appeared = service != nullptr
                                  && service->waitFor(baked != nullptr ? baked->getFriendlyName() : juce::String(),
                                                      listed, &bakedFileProbe, 1000);
            if (!appeared)
            {
                const juce::String text = "Mirroring timeout of the baked file (" + describe(target)
                                          + ").\nKavel Data Service or your hard drive may be busy.\nTry to "
                                            "manually check \"use proxy\" by right-clicking on the element.";
                context.warning(text);
                bakeStatus.setError(text);
                useProxy.setValue(false, true);
            }
            bakedFileProbe.clear();
        }
        if (lastBakedFile.path.getValue().isNotEmpty() && lastBakedFile.getNativeFile() == target)
            lastBakedFile.path.changed();
        else
            lastBakedFile.setPath(target.getFullPathName());
        if (useProxy.getValue())
            expired.setValue(false, true);
    }
    else if (!status.isSuccess() && !canceled)
    {
        bakeStatus.setError(status.getMessage());
        context.error(status.getMessage());
    }
    if (temporaryFile != juce::File())
    {
        if (temporaryFile.existsAsFile())
            temporaryFile.deleteFile();
        temporaryFile = juce::File();
    }
    releaseTask();
}

juce::File ElementBaker::computeBakedFile(bool unique)
{
    const Element* baked = getBakedElement();
    juce::String name = baked != nullptr ? toFileNamePart(baked->getFriendlyName()) : juce::String();
    if (const Element* holder = baked != nullptr ? baked->getParentElement() : nullptr)
        name << "_" << toFileNamePart(holder->getFriendlyName());
    const juce::String extension = getBakedFileExtension();

    juce::File folder;
    if (DataRootDirectory* root = DataRootDirectory::find(this))
        folder = root->configuration.mediaDirectoriesConfiguration.bakedFilesDirectory.getNativeFile();
    const Document* document = findDocument(this);
    const juce::File documentFile = document != nullptr ? document->nativeFile.getValue() : juce::File();
    if (!folder.isDirectory() && document != nullptr)
        folder = documentFile.getParentDirectory();
    if (document != nullptr && document->isStoredAsDirectory())
        folder = documentFile;
    if (folder == juce::File())
        return {};
    juce::File file = folder.getChildFile(name + "." + extension);
    for (int n = 2; unique && qix::nativeExists(file); ++n)
        file = folder.getChildFile(name + "(" + juce::String(n) + ")." + extension);
    return file;
}

void ElementBaker::releaseTask()
{
    Task* task = getBakeTask();
    if (task == nullptr)
        return;
    {
        const qix::ScopedVolatileTransaction edit(task);
        const juce::File baked =
            lastBakedFile.path.getValue().isNotEmpty() ? lastBakedFile.getNativeFile() : juce::File();
        task->relatedFile.setValue(baked, true);
        if (baked != juce::File())
            if (DataRootDirectory* root = DataRootDirectory::find(this))
                if (File* folder = root->findFileByNativeFile(baked.getParentDirectory()))
                    folder->populate(qix::getCurrentExecutionContext());
    }
    unobserve(task);
    bakeTask.set(nullptr, true);
}

void ElementBaker::detachVariables()
{
    stopBaking();
    qix::Object::detachVariables();
}

Element* ElementBaker::getBakedElement() const
{
    const qix::Object* holder = getOwner();
    if (dynamic_cast<const qix::ObjectOwnedPointer*>(holder) != nullptr)
        holder = holder->getOwner();
    return castTo<Element>(const_cast<qix::Object*>(holder));
}

bool ElementBaker::hasBakedFile()
{
    return lastBakedFile.path.getValue().isNotEmpty() && lastBakedFile.getTarget(true) != nullptr;
}

Element* ElementBaker::getProxyElement() const
{
    return castTo<Element>(proxySpace.getRootElement());
}

void ElementBaker::loadProxyIfNeeded()
{
    if (useProxy.getValue() && hasBakedFile())
        loadProxy();
}

void ElementBaker::loadProxy()
{
    if (isProxyLoaded())
        return;
    if (expired.getValue())
        bakeStatus.setWarning("the element display an expired version of baking");
    File* file = lastBakedFile.getTarget(true);
    if (file == nullptr)
        return;
    file->addUser(&lastBakedFile);
    Element* proxy = createProxyElement();
    if (proxy == nullptr || !proxySpace.setRootElement(proxy, nullptr, proxyActive))
    {
        // A proxy the space refused is the caller's: it goes here.
        const qix::Ref<Element> dropped(proxy);
        file->removeUser(&lastBakedFile);
        return;
    }
    Element* baked = getBakedElement();
    if (Document* document = findDocumentOf(baked))
    {
        document->addGraphicsUser();
        graphicsUserDocument.set(document, false);
    }
    if (baked != nullptr)
        baked->deferChildrenLoading();
    if (proxyActive)
        onProxyActivated();
}

void ElementBaker::unloadProxy()
{
    if (!isProxyLoaded())
        return;
    onProxyDeactivated();
    if (auto* document = dynamic_cast<Document*>(graphicsUserDocument.get()))
        document->removeGraphicsUser();
    graphicsUserDocument.set(nullptr, false);
    proxySpace.clearRootElement();
    if (Element* baked = getBakedElement())
        baked->resumeChildrenLoading();
    if (hasBakedFile())
        if (File* file = lastBakedFile.getTarget(false))
            file->removeUser(&lastBakedFile);
}

bool ElementBaker::activateProxy()
{
    proxyActive = true;
    Element* proxy = getProxyElement();
    if (proxy == nullptr)
        return false;
    proxy->setActivation(qix::ActivationState::active);
    onProxyActivated();
    return true;
}

void ElementBaker::deactivateProxy()
{
    proxyActive = false;
    if (Element* proxy = getProxyElement())
    {
        proxy->setActivation(qix::ActivationState::inactive);
        onProxyDeactivated();
    }
}

void ElementBaker::updateProxy(const FrameInformation& frame)
{
    if (Element* proxy = getProxyElement(); proxy != nullptr && proxy->isActive())
        proxy->callUpdate(frame);
}

bool ElementBaker::checkProxy(qix::SuccessStatus& status)
{
    if (isProxyLoaded())
        return true;
    status.setError("Missing baker local element");
    return false;
}

bool ElementBaker::load(qix::ObjectImporter& importer)
{
    // The file first: the reactions to the other entries look at it.
    const qix::StatePtr stored = importer.getCurrentStatePtr();
    if (stored != nullptr && stored->getKind() == qix::State::Kind::Variables
        && stored->findVariable("lastBakedFile") != nullptr)
        loadVariable(importer, "lastBakedFile");
    return qix::Object::load(importer);
}

bool ElementBaker::declareVariableDependencies(const qix::Object* variable,
                                               qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &expired || variable == &lastBakedFile)
        return false;
    if (variable == &useProxy)
    {
        const Element* baked = getBakedElement();
        if (baked == nullptr)
            return qix::Object::declareVariableDependencies(variable, declarator);
        declarator.declare(const_cast<qix::ActivationState*>(&baked->editable));
        return baked->editable.getValue() == qix::ActivationState::active;
    }
    return qix::Object::declareVariableDependencies(variable, declarator);
}

void ElementBaker::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Element* baked = getBakedElement();
    if (variable == &useProxy && baked != nullptr)
        baked->propagateEditable();
    if (isRenderingServiceThread())
    {
        if (variable == &useProxy)
        {
            bakeStatus.setSuccess({});
            if (baked != nullptr && baked->isLoaded())
            {
                if (!useProxy.getValue())
                {
                    unloadProxy();
                    const qix::ScopedVolatileTransaction edit(this);
                    expired.setValue(true, true);
                }
                else if (hasBakedFile())
                    loadProxy();
            }
        }
        else if (variable == &lastBakedFile)
        {
            if (Element* proxy = getProxyElement())
            {
                if (auto* file = dynamic_cast<FileReference*>(proxy->getVariableByName("file")))
                    file->setPath(lastBakedFile.path.getValue());
            }
            else if (useProxy.getValue() && hasBakedFile())
                loadProxy();
        }
        else if (variable == &expired && !expired.getValue() && useProxy.getValue() && bakeStatus.isWarning()
                 && hasBakedFile())
            bakeStatus.setSuccess({});
    }
    qix::Object::variableChanged(variable, origin);
}

qix::ObjectOwnedPointer* findBaker(const qix::Object* object)
{
    if (object == nullptr)
        return nullptr;
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(object->getVariableByName("baker"));
    if (pointer == nullptr)
        return nullptr;
    const qix::Class* target = pointer->getTargetClass();
    return target != nullptr && target->inheritsFrom(ElementBaker::getStaticClass()) ? pointer : nullptr;
}
} // namespace kavel
