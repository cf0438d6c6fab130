// Importing the content of a document file into a container of another tree:
// the imported objects get new uids, their file references are pointed at the
// files they named seen from the imported document, and the renderers of a
// scene can be pointed at local targets instead of those they had outside it.

#include <KavelSDK/File/DataRootDirectory.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataTreePaths.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileMessages.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/RandomGenerator.h>
#include <qix/core/State.h>
#include <qix/runtime/Service.h>
#include <qix/state/NativeFolder.h>
#include <qix/values/StringObject.h>

namespace kavel
{
namespace
{
// The native file a path stored in an imported document names, seen from the
// document's native file; an empty file when it names none here.
juce::File resolveImportedPath(DataRootDirectory& root, const juce::File& base, const juce::String& stored)
{
    // A path written on Windows ("\\server\...", "C:\...") names no file here.
    if (stored.startsWithChar('\\') || (stored.length() > 1 && stored[1] == ':'))
        return {};
    const juce::String path = stored.replaceCharacter('\\', '/');
    if (path.startsWithChar('/'))
        return normaliseNativeFile(juce::File(path));
    // Beside the files of a document stored as a folder; a path that leads
    // out of that folder is no file of the document's and is looked up in the
    // data tree instead, which never leaves it.
    const juce::File child = normaliseNativeFile(
        juce::File::createFileWithoutCheckingPath(base.getFullPathName().trimCharactersAtEnd("/") + "/" + path));
    if (isStrictlyInside(child, base) && qix::nativeExists(child))
        return child;
    File* document = root.findFileByNativeFile(base);
    File* found = root.findFile(path, document != nullptr ? static_cast<qix::Object*>(document) : nullptr);
    return found != nullptr ? found->nativeFile.getValue() : juce::File();
}

// Points the file references of imported elements at the files they named
// from the imported document, and the targets of imported renderers at the
// local elements that the scene options map their outside targets to.
class ImportElementVisitor : public AllElementVisitor
{
public:
    ImportElementVisitor(qix::ExecutionContext& c, DataRootDirectory& r, qix::Object* o, juce::File base, uint64_t k)
        : context(c), root(r), options(o), basePath(std::move(base)), key(k)
    {
    }

    bool visitsInactiveElements() const override { return true; }

    void visitAnyElement(Element& element) override
    {
        FileReference* reference = findFileReference(&element);
        if (reference == nullptr)
            return;
        const juce::String stored = reference->path.getValue();
        if (stored.isEmpty() || !qix::nativeExists(basePath))
            return;
        const juce::File native = resolveImportedPath(root, basePath, stored);
        // A file that cannot be found keeps the stored path.
        if (native.getFullPathName().isEmpty() || !qix::nativeExists(native))
            return;
        const juce::String rewritten = root.getRelativePathOfNativeFile(native, nullptr);
        if (rewritten.isEmpty() || rewritten == stored)
            return;
        context.information("Replacing path \"" + stored + "\" by \"" + rewritten + "\"");
        reference->setPath(rewritten);
    }

    void visitSingleLayerRenderer(Element& renderer) override
    {
        AllElementVisitor::visitSingleLayerRenderer(renderer);
        if (options == nullptr || !isOfClassNamed(options, "SceneDocumentImportOptions"))
            return;
        auto* mappings = dynamic_cast<qix::ObjectOwnedVector*>(options->getVariableByName("mappings"));
        auto* target = dynamic_cast<qix::ObjectWeakPointer*>(renderer.getVariableByName("target"));
        if (mappings == nullptr || target == nullptr || mappings->size() == 0)
            return;
        const uint64_t targetUid = target->getAddress().getUid();
        for (int i = 0; i < mappings->size(); ++i)
        {
            const qix::Object* mapping = mappings->getElement(i);
            auto* source = mapping != nullptr
                               ? dynamic_cast<qix::ObjectWeakPointer*>(mapping->getVariableByName("sourceTarget"))
                               : nullptr;
            if (source == nullptr || source->isEmpty() || (source->getAddress().getUid() ^ key) != targetUid)
                continue;
            auto* local = dynamic_cast<qix::ObjectWeakPointer*>(mapping->getVariableByName("localTarget"));
            if (local == nullptr || local->isEmpty())
                return;
            qix::Object* localObject = local->get();
            if ((localObject != nullptr && target->get() == localObject)
                || target->getAddress().getUid() == local->getAddress().getUid())
                return;
            context.information("Replacing target " + target->toString() + " by "
                                + (localObject != nullptr ? localObject->getFriendlyName() : local->toString()));
            if (localObject != nullptr)
                target->set(localObject, true);
            else
                target->setAddress(local->getAddress(), true);
            return;
        }
    }

private:
    qix::ExecutionContext& context;
    DataRootDirectory& root;
    qix::Object* const options;
    const juce::File basePath;
    const uint64_t key;
};

uint64_t drawImportKey()
{
    if (qix::Service* service = qix::getCurrentService())
        return service->getRandomGenerator().nextUint64();
    if (DataService* data = findDataService())
        return data->getRandomGenerator().nextUint64();
    return 0x9e3779b97f4a7c15ULL;
}
} // namespace

void DataRootDirectory::importDocument(const juce::File& file, const qix::Object* options,
                                       qix::ObjectOwnedVector* vector, int position)
{
    ImportDocumentMessage message;
    pointAt(message.rootDirectory, this);
    message.documentNativeFile.setValue(file, false);
    if (options != nullptr)
        message.importOptions.set(options->clone(), false);
    pointAt(message.targetVector, vector);
    message.targetPosition.setValue(position, false);
    if (postToDataService(message) == Posting::handled)
        return;
    if (vector == nullptr)
        return;

    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope scope(context, "Import document " + file.getFullPathName());

    // The content as it is now: an open document's in memory, edits included.
    auto* document = dynamic_cast<Document*>(findFileByNativeFile(file));
    qix::StatePtr state;
    if (document != nullptr && document->isContentLoaded())
        state = document->content.exportToState(false);
    else if (const qix::StatePtr read = Document::readDocumentState(file, {}, context, false))
        state = read->findVariable("content");
    if (state == nullptr)
        return;

    // New identities, references between the imported objects included.
    const qix::StatePtr renewed = state->renewUids(drawImportKey());
    if (renewed == nullptr)
        return;

    qix::ObjectOwnedPointer holder;
    if (document != nullptr)
        if (qix::Class* contentClass = document->getContentClass())
            holder.setTargetClass(contentClass);
    holder.setOwner(vector);
    const bool loaded = holder.loadFromState(context, *renewed);
    qix::Object* object = holder.get();
    if (!loaded || object == nullptr)
    {
        holder.setOwner(nullptr);
        return;
    }

    if (auto* element = dynamic_cast<Element*>(object))
    {
        ImportElementVisitor visitor(context, *this, const_cast<qix::Object*>(options), file, 0);
        element->accept(visitor);
    }

    // The object fits the container as it is, or converted to its kind.
    qix::Object* imported = nullptr;
    qix::Class* elementClass = vector->getElementClass();
    if (elementClass == nullptr || (object->getClass() != nullptr && object->getClass()->inheritsFrom(elementClass)))
        imported = holder.take();
    else
    {
        qix::Class* pointerClass = qix::findTemplateClass("OwnedPointer", elementClass);
        qix::ObjectOwnedPointer converted;
        converted.setTargetClass(elementClass);
        if (pointerClass != nullptr)
            converted.setClass(pointerClass);
        converted.setOwner(vector);
        if (qix::ObjectConverters::getInstance().convertWithContext(*object, context, converted)
            && converted.get() != nullptr && converted.get()->getClass() != nullptr
            && converted.get()->getClass()->inheritsFrom(elementClass))
            imported = converted.take();
        converted.setOwner(nullptr);
    }
    holder.setOwner(nullptr);
    if (imported == nullptr)
        return;

    if (auto* label = dynamic_cast<qix::StringObject*>(imported->getVariableByName("label")))
        label->setValue(file.getFileNameWithoutExtension(), true);
    if (position >= 0 && position <= vector->size())
        vector->insert(position, imported, true, false);
    else
        vector->append(imported, true);
}

void ImportDocumentMessage::apply(qix::ExecutionContext& /*context*/)
{
    auto* root = dynamic_cast<DataRootDirectory*>(rootDirectory.get());
    qix::Object* options = importOptions.get();
    auto* vector = targetVector.get();
    if (root == nullptr || options == nullptr || vector == nullptr)
        return;
    root->importDocument(documentNativeFile.getValue(), options, vector, static_cast<int>(targetPosition.getValue()));
}

Element* DataRootDirectory::importElementFromAddress(ElementAddress& address, qix::Object* owner, qix::Object* options)
{
    const auto* target = dynamic_cast<const Element*>(address.getTarget());
    if (target == nullptr)
        return nullptr;
    Element* copy = target->duplicate(owner);
    if (copy == nullptr)
        return nullptr;
    // The paths the copy's references store are relative to the document the
    // element came from.
    juce::File base;
    if (address.isExternal())
    {
        if (File* file = address.file.getTarget())
            base = file->nativeFile.getValue();
    }
    else if (const qix::ObjectOwnedPointer* pointer = address.elementPointer.get())
    {
        for (qix::Object* holder = pointer->getOwner(); holder != nullptr; holder = holder->getOwner())
            if (auto* document = dynamic_cast<Document*>(holder))
            {
                base = document->nativeFile.getValue();
                break;
            }
    }
    ImportElementVisitor visitor(qix::getCurrentExecutionContext(), *this, options, base, 0);
    copy->accept(visitor);
    return copy;
}
} // namespace kavel
