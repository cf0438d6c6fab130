#include <KavelSDK/File/Document.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataTreePaths.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/FileMessages.h>
#include <KavelSDK/Project/Project.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ComputeHashObjectExporter.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>
#include <qix/core/StateTextWriter.h>
#include <KavelSDK/Program/KavelProgram.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/Message.h>
#include <qix/state/NativeFolder.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/state/StateFile.h>
#include <qix/state/Transaction.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/AttributedString.h>
#include <graphics/Thumbnail.h>

#include <platform/FileReplacement.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavel
{
namespace
{
constexpr int numDocumentGeneratedVariables = 2;

// The classes Document(T): the document's members, then "uiState" and the
// content as an owned pointer to T; T is the class attribute "fileContent".
class DocumentClassGenerator : public qix::TemplateClassGenerator
{
public:
    class GeneratedClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override { return resolveClassExpression("Document"); }
        qix::Object* createInstance() const override { return new Document(); }

        void declareVariables(qix::ExecutionContext& context) override
        {
            declareVariable(context, "State", "uiState", false);
            qix::StateMap contentAttributes;
            contentAttributes.set("displayInElementTree", new qix::State(true));
            declareVariable(context, "OwnedPointer(fileContent)", "content", false, contentAttributes);
        }

        qix::Object* getVariable(qix::Object* instance, int index) const override
        {
            const int ownStart = getNumVariables() - numDocumentGeneratedVariables;
            if (index < ownStart)
                return Class::getVariable(instance, index);
            auto* document = dynamic_cast<Document*>(instance);
            if (document == nullptr)
                return nullptr;
            if (index == ownStart)
                return &document->uiState;
            return index == ownStart + 1 ? &document->content : nullptr;
        }
    };

    qix::TemplateGeneratedClass* createClass() override { return new GeneratedClass(); }
    void declareParameters(qix::ExecutionContext& /*context*/) override { declareParameter("fileContent", "Object"); }
};

// The native file name up to its last dot.
juce::String documentNameOf(const juce::File& native)
{
    const juce::String fileName = native.getFileName();
    const int dot = fileName.lastIndexOfChar('.');
    return dot > 0 ? fileName.substring(0, dot) : fileName;
}

int64_t getModificationTimeIfExists(const juce::File& file)
{
    return qix::nativeExists(file) ? qix::getNativeModificationTime(file) : 0;
}

// The pointed state of an owned pointer; none for anything else.
qix::StatePtr pointedStateOf(const qix::StatePtr& entry)
{
    return entry != nullptr && entry->getKind() == qix::State::Kind::OwnedPointer ? entry->getPointedState() : nullptr;
}

// Calls the visit with every buffer State of the tree, in the order the
// writer puts their bytes into the side file; with a stack of its own, as a
// tree may be deeper than the thread's.
template <class Visit>
void forEachBuffer(qix::State& root, Visit&& visit)
{
    std::vector<qix::State*> pending{&root};
    while (!pending.empty())
    {
        qix::State* state = pending.back();
        pending.pop_back();
        switch (state->getKind())
        {
            case qix::State::Kind::Buffer: visit(*state); break;
            case qix::State::Kind::OwnedPointer:
                if (qix::State* pointed = state->getPointedState().get())
                    pending.push_back(pointed);
                break;
            case qix::State::Kind::Variables:
                for (int i = state->getNumVariables(); --i >= 0;)
                    if (qix::State* variable = state->getVariableEntry(i).state.get())
                        pending.push_back(variable);
                break;
            default: break;
        }
    }
}

// The document entry that names the side data a save wrote. Readers of the
// format take "signature" and pass it by; a "signature" of another form is
// not ours and is passed by here too.
constexpr const char* signatureEntryName = "signature";
const juce::String sideSignaturePrefix = "side fnv1a ";

// The bytes of the tree's buffers, folded in the order the side file holds
// them: equal for the side file a save wrote and any other with the same bytes.
juce::String getSideSignature(qix::State& root)
{
    uint64_t folded = qix::ComputeHashObjectExporter::fnv1a(nullptr, 0);
    forEachBuffer(root, [&folded](const qix::State& buffer) {
        const qix::StateBuffer& bytes = buffer.getBuffer();
        const uint64_t parts[] = {folded, bytes.size,
                                  qix::ComputeHashObjectExporter::fnv1a(bytes.data, static_cast<size_t>(bytes.size))};
        folded = qix::ComputeHashObjectExporter::fnv1a(parts, sizeof(parts));
    });
    return sideSignaturePrefix + juce::String::toHexString(static_cast<juce::int64>(folded)).paddedLeft('0', 16);
}

bool hasBufferBytes(qix::State& root)
{
    bool any = false;
    forEachBuffer(root, [&any](const qix::State& buffer) { any = any || buffer.getBuffer().size > 0; });
    return any;
}

// A side file of the same length that another save wrote (a copy made by
// hand, a file put back from elsewhere) holds other bytes than the document's
// signature names: none of them is read as the document's.
bool holdsOtherSideData(qix::State& root)
{
    const qix::StatePtr signature =
        root.getKind() == qix::State::Kind::Variables ? root.findVariable(signatureEntryName) : nullptr;
    if (signature == nullptr || signature->getKind() != qix::State::Kind::String
        || !signature->getString().startsWith(sideSignaturePrefix))
        return false;
    if (getSideSignature(root) == signature->getString())
        return false;
    forEachBuffer(root, [](qix::State& buffer) { buffer.setBuffer(0, nullptr, false); });
    return true;
}

// Turns the items of an old project into files of the project's directory.
// Labels name files and folders: a label that is not one plain name is
// refused (reported) and the item gets the name it would have had without a
// label, so nothing is written outside the directory. Existing files stay as
// they are; nothing at all is written into a folder that must not change.
class OldProjectExport
{
public:
    OldProjectExport(qix::ExecutionContext& c, bool write) : context(c), mayWrite(write) {}

    void exportItems(const qix::State& owner, const juce::File& folder)
    {
        if (!isDirectory(folder))
            return;
        const qix::StatePtr items = owner.findVariable("items");
        if (items == nullptr)
            return;
        for (int i = 0; i < items->getNumVariables(); ++i)
        {
            const qix::StatePtr item = pointedStateOf(items->getVariable(i));
            if (item == nullptr || item->getClassExpression() == nullptr)
                continue;
            const int n = i + 1;
            if (hasClassTag(*item, "GroupProjectItem"))
            {
                const juce::File group = qix::getChildNamed(folder, labelOf(*item, "Group " + juce::String(n)));
                if (mayWrite)
                    qix::createNativeDirectory(group);
                exportItems(*item, group);
            }
            else if (hasClassTag(*item, "ContentProjectItem"))
                writeItem(*item, folder, labelOf(*item, "Content " + juce::String(n)));
        }
    }

    void writeItem(const qix::State& item, const juce::File& folder, const juce::String& itemName)
    {
        const qix::StatePtr content = pointedStateOf(item.findVariable("content"));
        if (content == nullptr)
            return;
        content->setUid(0);
        juce::String extension;
        if (hasClassTag(*content, "LayerGeneratorContent"))
            extension = ".compo";
        else if (hasClassTag(*content, "RenderableContent"))
            extension = ".scene";
        else if (hasClassTag(*content, "SetupContent"))
            extension = ".setup";
        const juce::File target = qix::getChildNamed(folder, itemName + extension);
        if (!mayWrite || qix::nativeExists(target))
            return;
        content->saveToFile(context, target);
    }

private:
    juce::String labelOf(const qix::State& item, const juce::String& unlabelled)
    {
        const qix::StatePtr label = item.findVariable("label");
        if (label == nullptr || label->getKind() != qix::State::Kind::String || label->getString().isEmpty())
            return unlabelled;
        const juce::String text = label->getString();
        if (const juce::String error = getFileNameError(text); error.isNotEmpty())
        {
            context.error(error);
            return unlabelled;
        }
        return text;
    }

    qix::ExecutionContext& context;
    const bool mayWrite;
};

// The project export of an old project directory: its items become files of
// the directory, its setup the file "Setup.setup".
void exportOldProject(qix::ExecutionContext& context, const qix::State& root, const juce::File& directory,
                      bool mayWrite)
{
    const qix::StatePtr project = pointedStateOf(root.findVariable("value"));
    if (project == nullptr)
        return;
    OldProjectExport exporter(context, mayWrite);
    if (const qix::StatePtr content = qix::pointedOrSelf(project->findVariable("content")))
    {
        exporter.exportItems(*content, directory);
        project->removeVariable("content");
    }
    if (const qix::StatePtr setup = qix::pointedOrSelf(project->findVariable("setup")))
    {
        exporter.writeItem(*setup, directory, "Setup");
        project->removeVariable("setup");
    }
    project->addVariable("currentSetup", new qix::State(juce::String("Setup.setup")));
}

// Older projects kept their setup in the file "Setup.setup" of the project
// directory: it is loaded, without its uid and label, into the project's
// setup and, where the folder may be written, set aside as
// "Setup.setup.bak". True when it was set aside.
bool loadOldProjectSetup(qix::ExecutionContext& context, const juce::File& directory, qix::Object* content,
                         qix::ObjectSpace* space, bool mayWrite)
{
    const juce::File setupFile = directory.getChildFile("Setup.setup");
    if (!isRegularFile(setupFile))
        return false;
    bool sideDataMissing = false;
    const qix::StatePtr stored = qix::loadStateFile(context, setupFile, sideDataMissing);
    qix::StatePtr setup = stored != nullptr ? pointedStateOf(stored->findVariable("content")) : nullptr;
    if (setup != nullptr)
    {
        setup = new qix::State(*setup);
        setup->setUid(0);
        setup->removeVariable("label");
        if (auto* project = qix::Object::castTo<Project>(content))
            project->setup.loadFromState(context, *setup, space);
    }
    if (!mayWrite)
        return false;
    if (moveDocumentFile(setupFile, setupFile.getSiblingFile("Setup.setup.bak")))
        return true;
    context.error("Could not rename " + setupFile.getFullPathName());
    return false;
}
} // namespace

bool hasClassTag(const qix::State& state, const char* className)
{
    const qix::ClassExpression* tag = state.getClassExpression();
    return tag != nullptr && tag->toString() == className;
}

qix::ClassGenerator* Document::createGenerator()
{
    return new DocumentClassGenerator();
}

Document::Document()
{
    history.setOwner(this);
    content.setOwner(this);
    numGraphicsUsers.setOwner(this);
    activeContent.setOwner(this);
}

Document::Document(const juce::File& file, qix::Class* contentClass) : CompositeFile(file)
{
    history.setOwner(this);
    content.setOwner(this);
    numGraphicsUsers.setOwner(this);
    activeContent.setOwner(this);
    if (contentClass != nullptr)
        if (qix::Class* documentClass = qix::findTemplateClass("Document", contentClass))
            setClass(documentClass);
    if (file.getFullPathName().isNotEmpty())
        name.setValue(documentNameOf(file), true);
}

Document::~Document()
{
    content.set(nullptr, false);
}

qix::Class* Document::getContentClass() const
{
    const qix::Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("fileContent") : nullptr;
}

juce::String Document::getExtension() const
{
    const qix::Class* contentClass = getContentClass();
    return contentClass != nullptr ? contentClass->getTextAttribute("extension") : juce::String();
}

void Document::setClass(qix::Class* classObject)
{
    CompositeFile::setClass(classObject);
    if (classObject != nullptr)
        if (qix::Class* contentClass = classObject->getClassAttribute("fileContent"))
            if (qix::Class* pointerClass = qix::getOwnedPointerClass(contentClass))
                content.setClass(pointerClass);
}

// --- storage -----------------------------------------------------------------------------------------------

bool Document::isStoredAsDirectory() const
{
    return isDirectory(nativeFile.getValue());
}

bool Document::isUnsavedDocument() const
{
    const qix::Object* owner = getOwner();
    if (owner == nullptr)
        return false;
    auto* root = dynamic_cast<DataRootDirectory*>(owner->getOwner());
    return root != nullptr && owner == &root->unsavedDocuments;
}

bool Document::hasNativeFile() const
{
    return !isUnsavedDocument() && nativeFile.getValue().getFullPathName().isNotEmpty();
}

juce::File Document::getContentFile() const
{
    if (!hasNativeFile())
        return {};
    const juce::File& native = nativeFile.getValue();
    return isDirectory(native) ? native.getChildFile(".content") : native;
}

juce::String Document::getFriendlyName() const
{
    const juce::File& native = nativeFile.getValue();
    if (native.getFullPathName().isNotEmpty())
        return native.getFileName();
    if (name.getValue().isNotEmpty())
        return name.getValue();
    const qix::Class* c = getClass();
    return c != nullptr ? c->getFriendlyName() : juce::String("Document");
}

void Document::declareCacheVariables(FileVariableDeclarator& declarator)
{
    CompositeFile::declareCacheVariables(declarator);
    declarator.declare(author);
    declarator.declare(description);
}

int64_t Document::getNativeLastModificationTime() const
{
    if (!hasNativeFile())
    {
        const qix::Program* program = qix::getProgram();
        return program != nullptr ? program->getStartTime().getValue() : 0;
    }
    return std::max(getModificationTimeIfExists(nativeFile.getValue()), getModificationTimeIfExists(getContentFile()));
}

juce::StringArray Document::listChildNames()
{
    if (isUnsavedDocument() || !isStoredAsDirectory())
        return {};
    if (canBeWritten())
        qix::removeSaveLeftovers(nativeFile.getValue());
    juce::StringArray names;
    for (const DirectoryEntry& entry : listDirectoryEntries(nativeFile.getValue()))
        names.add(entry.name);
    return names;
}

File* Document::createChild(const juce::String& childName)
{
    const juce::File native = getNativeChildFile(childName);
    if (native.getFullPathName().isEmpty())
        return nullptr;
    return createFileForNativeFile(native);
}

void Document::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &nativeFile && nativeFile.getValue().getFullPathName().isNotEmpty())
        name.setValue(documentNameOf(nativeFile.getValue()), true);
    if (variable == &history && origin == &history.position)
        historyPositionChanged();
    if (variable == &editable && origin == &editable)
        passEditableToContent();
    if (variable == &numGraphicsUsers || (variable == &content && origin == &content))
        showContentForGraphicsUsers();
    if (variable == &hasBeenEdited && hasUnsavedChanges.getValue())
        if (auto* data = dynamic_cast<DataService*>(qix::getCurrentService()))
            data->addDocumentWithUnsavedChanges(this);
    CompositeFile::variableChanged(variable, origin);
}

void Document::historyPositionChanged()
{
    // Back at the origin of the history: what is on the disk again. A
    // history cleared by "Clear history" has no such origin.
    if (history.getPosition() == 0 && !history.isCleared())
    {
        const qix::ScopedVolatileTransaction transaction(&hasUnsavedChanges);
        hasUnsavedChanges.setValue(false, true);
        return;
    }
    markAsEdited();
}

void Document::passEditableToContent()
{
    auto* element = dynamic_cast<Element*>(content.get());
    if (element == nullptr)
        return;
    const qix::ScopedVolatileTransaction transaction(&element->editable);
    const int64_t state = element->editable.getValue();
    if (editable.getValue() == qix::ActivationState::active)
    {
        if (state == qix::ActivationState::activationRequested)
            element->editable.setValue(qix::ActivationState::active);
    }
    else if (state == qix::ActivationState::active)
        element->editable.setValue(qix::ActivationState::activationRequested);
}

bool Document::load(qix::ObjectImporter& importer)
{
    const bool result = CompositeFile::load(importer);
    if (history.getNumTransactions() == 0)
        history.add(new qix::DummyTransaction("Open " + getFriendlyName()));
    return result;
}

void Document::reload(bool recursively)
{
    // Asked from another thread, all of it happens on the data thread: the
    // history is the data thread's, which edits it meanwhile.
    ReloadFileMessage message;
    pointAt(message.file, this);
    message.recursively.setValue(recursively, false);
    if (postToDataService(message) == Posting::handled)
        return;

    history.clear("Reload " + getFriendlyName());
    open({});
    hasUnsavedChanges.setValue(false, true);
    if (recursively)
        for (int i = 0; i < getNumChildren(); ++i)
            if (File* child = getChild(i))
                child->reload(true);
}

void Document::getInformation(qix::AttributedString& information) const
{
    CompositeFile::getInformation(information);
    const juce::Font bold(12.0f, juce::Font::bold);
    const juce::Font plain(12.0f);
    juce::AttributedString text = information.getValue();
    if (author.getValue().isNotEmpty())
    {
        text.append("Author: ", bold);
        text.append(author.getValue(), plain);
        text.append("\n", plain);
    }
    if (description.getValue().trim().isNotEmpty())
    {
        text.append("Description:\n", bold);
        text.append(description.getValue(), plain);
        text.append("\n", plain);
    }
    information.setValue(text, true);
}

bool Document::declareVariableDependencies(const qix::Object* variable,
                                           qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &content)
        return true;
    return CompositeFile::declareVariableDependencies(variable, declarator);
}

Document* Document::createDocumentFor(qix::Object* object, const juce::String& documentName)
{
    if (object == nullptr || object->getOwner() != nullptr)
        return nullptr;
    const qix::Class* documentClass = getDocumentClassFor(object->getClass());
    if (documentClass == nullptr)
        return nullptr;
    auto* document = dynamic_cast<Document*>(const_cast<qix::Class*>(documentClass)->createObject());
    if (document == nullptr)
        return nullptr;
    document->content.set(object, true);
    document->name.setValue(documentName, true);
    return document;
}

// --- reading -----------------------------------------------------------------------------------------------

qix::StatePtr Document::readDocumentState(const juce::File& native, const juce::String& versionName,
                                          qix::ExecutionContext& context, bool mayWrite)
{
    bool sideDataMissing = false;
    return readDocumentState(native, versionName, context, mayWrite, sideDataMissing);
}

qix::StatePtr Document::readDocumentState(const juce::File& native, const juce::String& versionName,
                                          qix::ExecutionContext& context, bool mayWrite, bool& sideDataMissing)
{
    sideDataMissing = false;
    if (!qix::nativeExists(native))
    {
        context.error(native.getFullPathName() + " does not exists");
        return nullptr;
    }
    if (versionName.isNotEmpty())
        if (const juce::String error = getFileNameError(versionName); error.isNotEmpty())
        {
            context.error(error);
            return nullptr;
        }
    juce::File stateFile = native;
    if (isDirectory(native))
        stateFile = versionName.isNotEmpty() ? qix::getChildNamed(native.getChildFile(".versions"), versionName)
                                             : native.getChildFile(".content");
    else if (versionName.isNotEmpty())
        stateFile = qix::getChildNamed(native.getSiblingFile(".versions"), native.getFileName() + "." + versionName);

    qix::StatePtr root = qix::loadStateFile(context, stateFile, sideDataMissing);
    if (root == nullptr)
        return nullptr;
    if (!sideDataMissing && holdsOtherSideData(*root))
    {
        sideDataMissing = true;
        context.warning("Side file " + stateFile.getFileName() + ".bin is not the one the document was saved with");
    }

    if (hasClassTag(*root, "FileContent"))
    {
        root = root->findVariable("object");
        if (root == nullptr)
            return nullptr;
    }

    if (root->getKind() == qix::State::Kind::OwnedPointer)
    {
        const qix::StatePtr& pointed = root->getPointedState();
        const qix::Class* pointedClass = pointed != nullptr ? pointed->getClass() : nullptr;
        if (pointedClass != nullptr)
        {
            qix::StatePtr converted = new qix::State();
            converted->setKind(qix::State::Kind::Variables);
            if (const qix::Class* documentClass = getDocumentClassFor(pointedClass))
                converted->setClass(documentClass);
            qix::StatePtr pointer = new qix::State(*root);
            pointer->setClassExpression(nullptr);
            converted->addVariable("value", pointer);
            root = converted;
        }
    }

    if (root->getKind() == qix::State::Kind::Variables)
    {
        if (hasClassTag(*root, "ProjectContent") && isDirectory(native))
            exportOldProject(context, *root, native, mayWrite);
        if (qix::StatePtr value = root->findVariable("value"))
        {
            root->addVariable("content", value);
            root->removeVariable("value");
        }
        return root;
    }
    context.error("Unrecognized document format");
    return nullptr;
}

bool Document::loadOtherEntry(qix::ObjectImporter& importer, const juce::String& entryName)
{
    importer.sendUnknownVariableWarning(getClassName(), entryName);
    return false;
}

bool Document::open(const juce::String& versionName)
{
    checkIsUpToDate();
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    juce::String documentText = getPath();
    if (versionName.isNotEmpty())
        documentText << " (version " << versionName << ")";
    const qix::ExecutionContextScope scope(context, "Open document " + documentText);

    bool sideDataMissing = false;
    const qix::StatePtr state =
        readDocumentState(nativeFile.getValue(), versionName, context, canBeWritten(), sideDataMissing);
    if (state == nullptr)
        return false;
    openedWithoutSideData = sideDataMissing;

    bool result = true;
    qix::StatePtr contentState;
    for (int i = 0; i < state->getNumVariables(); ++i)
    {
        const qix::State::Variable& entry = state->getVariableEntry(i);
        if (entry.state == nullptr)
            continue;
        entry.state->setStreamName(documentText);
        if (entry.name == "softwareVersion")
            fileSoftwareVersion.loadFromState(context, *entry.state);
        else if (entry.name == "signature")
            continue;
        else if (entry.name == "content")
        {
            contentState = entry.state;
            const qix::StatePtr& pointed = contentState->getPointedState();
            if (pointed != nullptr && pointed->getKind() == qix::State::Kind::Variables)
            {
                if (qix::StatePtr loading = pointed->findVariable("loading"))
                    loading->setString("active");
                else
                    pointed->addVariable("loading", new qix::State("active"));
            }
        }
        else if (entry.name == "uiState")
            uiState.loadFromState(context, *entry.state);
        else
        {
            qix::ObjectImporter importer(context, entry.state, getSpace());
            result = loadOtherEntry(importer, entry.name) && result;
        }
    }

    if (contentState == nullptr)
    {
        context.error("Could not find document content");
        return false;
    }

    result = content.loadFromState(context, *contentState, getSpace()) && result;
    // Content of another class than the document's is refused rather than
    // shown as this document (the pointer itself refuses a class outside the
    // one it holds): the report names the class the file holds.
    const qix::Class* loadedClass = content.get() != nullptr ? content.get()->getClass() : nullptr;
    if (const qix::StatePtr& pointed = contentState->getPointedState();
        loadedClass == nullptr && pointed != nullptr && pointed->getClassExpression() != nullptr)
        loadedClass = pointed->getClass();
    if (const qix::Class* contentClass = getContentClass();
        contentClass != nullptr && loadedClass != nullptr && !loadedClass->inheritsFrom(contentClass))
    {
        context.error("The content of " + documentText + " is a " + loadedClass->getName() + ", not a "
                      + contentClass->getName());
        content.set(nullptr, true);
        return false;
    }

    if (auto* element = dynamic_cast<AnnotatedElement*>(content.get()))
        if (auto* tool = dynamic_cast<DescriptionTool*>(element->findTool(DescriptionTool::getStaticClass())))
        {
            author.setValue(tool->author.getValue(), true);
            description.setValue(tool->description.getValue(), true);
        }
    if (nativeFile.getValue().hasFileExtension("project")
        && loadOldProjectSetup(context, nativeFile.getValue(), content.get(), getSpace(), canBeWritten()))
        save({});
    return result;
}

bool Document::loadContent()
{
    return isContentLoaded() || open({});
}

void Document::unloadContent()
{
    const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(), "Close document " + getPath());
    content.set(nullptr, true);
    hasUnsavedChanges.setValue(false, true);
    modified.setValue(true, true);
}

// --- edit state --------------------------------------------------------------------------------------------

void Document::markAsSaved()
{
    hasUnsavedChanges.setValue(false, true);
    modified.setValue(true, true);
}

void Document::markAsEdited()
{
    {
        const qix::ScopedVolatileTransaction transaction(&hasUnsavedChanges);
        hasUnsavedChanges.setValue(true, true);
    }
    hasBeenEdited.trigger();
}

// --- saving ------------------------------------------------------------------------------------------------

namespace
{
// A free "temp_<hex>.<name>" beside the file, for a step of a move.
juce::File moveStageFileFor(const juce::File& file)
{
    juce::Random random;
    for (;;)
    {
        const juce::File candidate =
            file.getSiblingFile("temp_" + juce::String::toHexString(static_cast<int>(random.nextInt() & 0x7fffffff))
                                + "." + file.getFileName());
        if (!qix::nativeExists(candidate))
            return candidate;
    }
}

// A second name of the file's bytes (a copy, synced, where the folders lie
// on two file systems).
bool linkOrCopyDocumentFile(const juce::File& existing, const juce::File& target)
{
    std::error_code error;
    std::filesystem::create_hard_link(qix::getNativePath(existing), qix::getNativePath(target), error);
    if (!error)
        return true;
    return qix::copyNativeFile(existing, target) && platform::syncFile(qix::getNativePath(target));
}

bool renameDocumentFile(const juce::File& source, const juce::File& target)
{
    std::error_code error;
    std::filesystem::rename(qix::getNativePath(source), qix::getNativePath(target), error);
    return !error;
}

// The shared locks of the folders a move takes its files from and to, in
// one order whatever the direction, so that two moves never wait on each
// other. A listing rids a folder of leftovers under its exclusive lock: it
// waits until the move is done, and never takes a side file the move has
// given a second name, nor a staged file, for what a stopped move left.
class MoveFolderLocks
{
public:
    MoveFolderLocks(const juce::File& from, const juce::File& to)
    {
        std::string first = qix::getNativePath(from);
        std::string second = qix::getNativePath(to);
        if (second < first)
            std::swap(first, second);
        locks.push_back(std::make_unique<platform::DirectoryLock>(first, platform::DirectoryLock::Mode::shared));
        if (second != first)
            locks.push_back(std::make_unique<platform::DirectoryLock>(second, platform::DirectoryLock::Mode::shared));
    }

private:
    std::vector<std::unique_ptr<platform::DirectoryLock>> locks;
};

// The characters a document name cannot carry into a file name.
juce::String withoutFileNameCharacters(juce::String text)
{
    for (const juce::juce_wchar c : {'/', '\\', ':', '*', '?', '"', '<', '>', '|'})
        text = text.replaceCharacter(c, ' ');
    return text;
}
} // namespace

bool moveDocumentFile(const juce::File& source, const juce::File& target)
{
    std::error_code error;
    std::filesystem::rename(qix::getNativePath(source), qix::getNativePath(target), error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link || !isRegularFile(source))
        return false;
    const juce::File temporary = moveStageFileFor(target);
    if (!qix::copyNativeFile(source, temporary) || !platform::syncFile(qix::getNativePath(temporary))
        || !renameDocumentFile(temporary, target))
    {
        qix::deleteNative(temporary);
        return false;
    }
    // The document is in place: a source that cannot go is told by the caller.
    qix::deleteNative(source);
    return true;
}

void Document::save(const juce::String& path)
{
    SaveDocumentMessage message;
    pointAt(message.document, this);
    message.path.setValue(path, false);
    if (postToDataService(message) == Posting::handled)
        return;

    const juce::String cleanName = withoutFileNameCharacters(name.getValue());
    if (cleanName != name.getValue())
        name.setValue(cleanName, true);

    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    juce::String title = "Save document " + getFriendlyName();
    if (path.isNotEmpty())
        title << " as " << path;
    const qix::ExecutionContextScope scope(context, title);

    if (openedWithoutSideData)
    {
        openedWithoutSideData = false;
        context.error("Document " + getFriendlyName()
                      + " was opened without all of its side data and is not saved, so that the files keep theirs;"
                        " save it again to write it as it is");
        return;
    }

    if (hasNativeFile())
    {
        const bool written = writeDocumentFile(context, getContentFile());
        settleSetAsideDestination(context, written);
        if (written)
        {
            markAsSaved();
            reloadReferencingInstances();
        }
        return;
    }

    DataRootDirectory* root = DataRootDirectory::find(this);
    if (root == nullptr)
        return;
    CompositeFile* parent = nullptr;
    const juce::File native = root->resolveNativeFileAndParent(context, path, getExtension(), parent);
    if (native.getFullPathName().isEmpty())
        return;
    const juce::File formerNative = nativeFile.getValue();
    const juce::String formerName = name.getValue();
    if (!prepareNativeDestination(context, native, false))
        return;
    // The document joins its folder only once its file is whole on the disk;
    // until then it stays where it was, without a file.
    const bool written = writeDocumentFile(context, native);
    settleSetAsideDestination(context, written);
    if (!written)
    {
        nativeFile.setValue(formerNative, true);
        name.setValue(formerName, true);
        return;
    }
    if (isUnsavedDocument() && parent != nullptr)
    {
        // Held by the folder before the unsaved list lets go of it.
        parent->files.insertSorted(this);
        root->unsavedDocuments.remove(this, true);
    }
    markAsSaved();
    reloadReferencingInstances();
}

void Document::reloadReferencingInstances()
{
    // Every element that instantiates this document takes what was saved.
    // The referencers are found first, then told: a reload may change the users.
    std::vector<ElementReferencer*> referencers;
    for (int i = 0; i < users.size(); ++i)
    {
        const qix::Object* reference = users.getElement(i);
        int depth = 0;
        for (qix::Object* o = reference != nullptr ? reference->getOwner() : nullptr;
             o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
            if (auto* referencer = dynamic_cast<ElementReferencer*>(o))
            {
                referencers.push_back(referencer);
                break;
            }
    }
    for (ElementReferencer* referencer : referencers)
        referencer->reloadInstance.trigger();
}

bool Document::writeDocumentFile(qix::ExecutionContext& context, const juce::File& native)
{
    if (content.get() == nullptr)
    {
        context.error("Document " + getFriendlyName() + " (" + native.getFullPathName()
                      + ") is not opened, cannot save");
        return false;
    }
    if (native.getFullPathName().isEmpty())
    {
        context.error("Document " + getFriendlyName() + " has no file to be saved to");
        return false;
    }
    qix::StateObjectExporter exporter(qix::ExportSkipDefaults);
    if (qix::hasProgram())
        exporter.exportVariable("softwareVersion", qix::getProgram()->getSoftwareVersion());
    saveOtherEntries(exporter);
    exporter.exportVariable("content", content);
    exporter.exportVariable("uiState", uiState);
    const qix::StatePtr root = exporter.getRootState();
    root->setUid(0);
    // Refused before anything is written: the file keeps what it holds.
    if (qix::StateTextWriter::isTooDeep(*root))
    {
        context.error("Document " + getFriendlyName() + " is nested deeper than the "
                      + juce::String(qix::StateTextWriter::maximumNesting)
                      + " levels a document can be read with, it is not saved");
        return false;
    }
    // The side file alone says nothing of which save wrote it: the document
    // names its bytes, so that a reader can tell another one of the same length.
    if (hasBufferBytes(*root))
        root->addVariable(signatureEntryName, new qix::State(getSideSignature(*root)));
    return root->saveToFile(context, native);
}

bool Document::prepareNativeDestination(qix::ExecutionContext& context, const juce::File& native, bool asDirectory)
{
    if (native == nativeFile.getValue())
        return true;
    const juce::String path = native.getFullPathName();
    if (qix::nativeExists(native))
    {
        context.warning(path + " already exists, overriding");
        // A file in place is replaced whole by the write (its text and side
        // file swapped in by renames), so the old one stays readable until
        // the new one is complete. Anything else (a directory document with
        // its versions) is set aside under a hidden name beside it, put back
        // when the write fails and removed once it succeeded.
        if (asDirectory || !isRegularFile(native))
        {
            // A listing puts it back, or removes it once the new one is
            // whole, when the save is stopped in between.
            const juce::File aside = qix::getReplacedAsideFile(native);
            if (aside == juce::File() || !qix::moveNative(native, aside))
            {
                context.error((isDirectory(native) ? "Could not delete directory " : "Could not delete ") + path);
                return false;
            }
            setAsideDestination = aside;
            setAsideTarget = native;
        }
    }
    if (!qix::nativeExists(native))
    {
        // A file is made whole by the write, never empty before it: a save
        // stopped in between leaves no document that cannot be opened.
        const juce::String failure = qix::createNativeFolder(asDirectory ? native : native.getParentDirectory());
        if (failure.isNotEmpty())
        {
            context.error((asDirectory ? "Could not create directory " : "Could not create file ") + path + ": "
                          + failure);
            settleSetAsideDestination(context, false);
            return false;
        }
    }
    nativeFile.setValue(native, true);
    return true;
}

void Document::settleSetAsideDestination(qix::ExecutionContext& context, bool written)
{
    if (setAsideDestination.getFullPathName().isEmpty())
        return;
    const juce::File aside = std::exchange(setAsideDestination, juce::File());
    const juce::File target = std::exchange(setAsideTarget, juce::File());
    if (written)
    {
        if (!qix::deleteRecursively(aside))
            context.warning("Could not delete " + aside.getFullPathName());
        return;
    }
    // What the failed save made in its place goes; the old destination comes back.
    if (!qix::deleteRecursively(target) || !qix::moveNative(aside, target))
        context.error("Could not put " + target.getFullPathName() + " back, it is kept as " + aside.getFullPathName());
}

// --- versions ----------------------------------------------------------------------------------------------

juce::File Document::getVersionFolder() const
{
    const juce::File& native = nativeFile.getValue();
    return isStoredAsDirectory() ? native.getChildFile(".versions") : native.getSiblingFile(".versions");
}

juce::File Document::getVersionFile(const juce::String& versionName)
{
    if (!hasNativeFile())
        return {};
    // A version name comes from messages: it names one file of the folder,
    // never a path out of it.
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    if (const juce::String error = getFileNameError(versionName); error.isNotEmpty())
    {
        context.error(error);
        return {};
    }
    // A version of such a name would be taken for a side file or for what a
    // stopped save left, and never listed.
    if (versionName.endsWith(".bin") || qix::isSaveLeftoverName(versionName))
    {
        context.error("The version name " + versionName + " is kept for the files of a save");
        return {};
    }
    const juce::File folder = getVersionFolder();
    if (!isDirectory(folder))
    {
        if (qix::nativeExists(folder))
            qix::deleteRecursively(folder);
        if (const juce::String failure = qix::createNativeFolder(folder); failure.isNotEmpty())
        {
            context.error("Could not create directory " + folder.getFullPathName() + ": " + failure);
            return {};
        }
    }
    return isStoredAsDirectory() ? qix::getChildNamed(folder, versionName)
                                 : qix::getChildNamed(folder, nativeFile.getValue().getFileName() + "." + versionName);
}

void Document::saveVersion(const juce::String& versionName)
{
    SaveVersionDocumentMessage message;
    pointAt(message.document, this);
    message.name.setValue(versionName, false);
    if (postToDataService(message) == Posting::handled)
        return;
    // Documents of installed programs get no versions.
    if (!isOutsideProgramFiles(nativeFile.getValue()))
        return;
    const juce::File file = getVersionFile(versionName);
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope scope(context, "Saving " + getFriendlyName() + " " + versionName);
    if (file.getFullPathName().isEmpty() || !writeDocumentFile(context, file) || !isRegularFile(file))
        return;
    if (!versions.contains(versionName))
    {
        juce::StringArray names = versions.getStringArray();
        names.add(versionName);
        versions.setStrings(names, true);
    }
    if (const DataRootDirectory* root = DataRootDirectory::find(this))
        removeVersionsBeyond(root->configuration.autoSave.maxNumberOfVersions.getValue(), versionName);
}

void Document::removeVersionsBeyond(int64_t limit, const juce::String& kept)
{
    juce::StringArray names = listVersionNames();
    if (limit < 1 || names.size() <= limit)
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const juce::File folder = getVersionFolder();
    const juce::String prefix = isStoredAsDirectory() ? juce::String() : nativeFile.getValue().getFileName() + ".";
    juce::StringArray listed = versions.getStringArray();
    for (int i = 0; i < names.size() && names.size() > limit;)
    {
        const juce::String name = names[i];
        if (name == kept)
        {
            ++i;
            continue;
        }
        const juce::File file = qix::getChildNamed(folder, prefix + name);
        const juce::File side = qix::getChildNamed(folder, prefix + name + ".bin");
        if (!qix::deleteNative(file) || (qix::nativeExists(side) && !qix::deleteNative(side)))
        {
            context.error("Could not remove the version " + name + " of " + getFriendlyName());
            ++i;
            continue;
        }
        names.remove(i);
        listed.removeString(name);
    }
    if (listed != versions.getStringArray())
        versions.setStrings(listed, true);
}

bool Document::loadVersion(const juce::String& versionName)
{
    LoadVersionDocumentMessage message;
    pointAt(message.document, this);
    message.name.setValue(versionName, false);
    if (postToDataService(message) == Posting::handled)
        return false;
    return open(versionName);
}

void Document::autoSave()
{
    if (isContentLoaded() && hasNativeFile() && !openedWithoutSideData)
        saveVersion(autoSaveVersionName);
}

juce::StringArray Document::listVersionNames() const
{
    const juce::File folder = getVersionFolder();
    if (!isDirectory(folder))
        return {};
    if (isOutsideProgramFiles(folder))
        qix::removeSaveLeftovers(folder);
    // A directory document owns its folder; the folder beside a single-file
    // document is shared, its versions named after its file.
    const juce::String prefix = isStoredAsDirectory() ? juce::String() : nativeFile.getValue().getFileName() + ".";
    std::vector<std::pair<int64_t, juce::String>> found;
    for (const auto& [file, kind] : qix::listNativeFolder(folder).entries)
    {
        const juce::String fileName = file.getFileName();
        // What a stopped save left beside a version is no version of its own.
        if (kind != platform::FileKind::regularFile || file.getFileExtension() == ".bin"
            || qix::isSaveLeftoverName(fileName) || !fileName.startsWith(prefix)
            || fileName.length() == prefix.length())
            continue;
        found.emplace_back(qix::getNativeModificationTime(file), fileName.substring(prefix.length()));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    juce::StringArray names;
    for (const auto& [time, versionName] : found)
        names.add(versionName);
    return names;
}

namespace
{
bool isOfClassOrDerived(const qix::Class* actual, const juce::String& className)
{
    const qix::Class* named = qix::findClass(className);
    return actual != nullptr && named != nullptr && actual->inheritsFrom(named);
}
} // namespace

void Document::populate(qix::ExecutionContext& context)
{
    if (nativeFile.getValue().getFullPathName().isEmpty())
        return;
    CompositeFile::populate(context);
    const juce::StringArray names = listVersionNames();
    if (names != versions.getStringArray())
        versions.setStrings(names, true);
    loadPreviewImage();
    readEarlierPreview();
    if (preview.isEmpty() && !isOfClassOrDerived(getContentClass(), "Scene")
        && !isOfClassOrDerived(getContentClass(), "Project"))
    {
        if (DataRootDirectory* root = DataRootDirectory::find(this))
            root->addFileToPreview(this);
    }
}

bool Document::readEarlierPreview()
{
    // Directory documents once kept their preview as raw pixels beside them.
    // The ".bin" beside a single-file document is the side file of its state:
    // it is never read as a preview, nor deleted.
    if (!preview.isEmpty() || !isStoredAsDirectory())
        return false;
    const juce::File earlier = getEarlierPreviewFile();
    constexpr int64_t earlierPreviewSize = int64_t{graphics::thumbnailWidth} * graphics::thumbnailHeight * 4;
    if (!isRegularFile(earlier) || qix::getNativeSize(earlier) != earlierPreviewSize)
        return false;
    const std::unique_ptr<juce::InputStream> opened = qix::openNativeInput(earlier);
    if (opened == nullptr)
        return false;
    juce::InputStream& stream = *opened;

    preview.setFlag(loadingFromCacheMark, true);
    const graphics::PixelFormat format(graphics::PixelColorSpace::rgba, graphics::PixelFormat::premultipliedFlag,
                                       graphics::PixelSubSampling::none, qix::BufferComponentType::int8,
                                       graphics::PixelCompression::none);
    bool read = preview.allocate(format, graphics::thumbnailWidth, graphics::thumbnailHeight);
    if (read)
    {
        uint8_t* pixels = preview.beginReadWrite();
        read = pixels != nullptr
               && stream.read(pixels, static_cast<int>(earlierPreviewSize)) == static_cast<int>(earlierPreviewSize);
        preview.endReadWrite(pixels);
    }
    if (!read)
        preview.clear(true);
    preview.setFlag(loadingFromCacheMark, false);
    if (!read)
        return false;
    writePreviewImage();
    qix::deleteNative(earlier);
    return true;
}

void Document::rename(const juce::String& newName)
{
    RenameFileMessage message;
    pointAt(message.file, this);
    message.name.setValue(newName, false);
    if (postToDataService(message) == Posting::handled)
        return;
    // A document never saved has no file yet: only its name changes.
    if (isUnsavedDocument() || !hasNativeFile())
    {
        name.setValue(newName, true);
        return;
    }
    File::rename(newName);
    // The current project is stored by its path: it is pointed at again, so
    // that it stores the new one.
    if (auto* root = DataRootDirectory::find(this);
        root != nullptr && root->currentProjectFile.getTarget(false) == this)
        root->currentProjectFile.setFile(this);
}

bool Document::moveNativeFileTo(const juce::File& destination, File* destinationDirectory,
                                qix::ExecutionContext& context)
{
    const juce::File former = nativeFile.getValue();
    const juce::File folder = destinationDirectory != nullptr ? destinationDirectory->nativeFile.getValue()
                                                              : destination.getParentDirectory();
    const MoveFolderLocks locks(former.getParentDirectory(), folder);
    // The ".bin" named after the document goes with it, named after the
    // document's new name (the side file of a state is found by that name).
    const juce::File companion = qix::getSiblingNamed(former, former.getFileName() + ".bin");
    if (!isRegularFile(companion))
    {
        if (!moveDocumentFile(former, destination))
        {
            context.error("Could not move document " + getFriendlyName());
            return false;
        }
        if (qix::nativeExists(former))
            context.warning("Could not delete " + former.getFullPathName());
        moveSingleFileVersions(former, destination, context);
        return true;
    }
    const juce::File companionDestination = qix::getChildNamed(folder, destination.getFileName() + ".bin");
    if (isRegularFile(companionDestination))
        context.warning(
            "Bin file associated to document " + getFriendlyName() + " already exists in the folder "
            + (destinationDirectory != nullptr ? destinationDirectory->getFriendlyName() : folder.getFullPathName()));

    // The document and its side file are two names that no file system moves
    // in one step. The side file first gets its new name beside its old one
    // (a second link to the same bytes), then the document is moved in one
    // rename, then the old side name goes: stopped anywhere, the document is
    // whole in one place, and what is left is a second name of a side file
    // whose document is gone, removed when its folder is next listed (the
    // folders' locks keep a listing from taking it for that meanwhile).
    const juce::File staged = moveStageFileFor(companionDestination);
    if (!linkOrCopyDocumentFile(companion, staged))
    {
        qix::deleteNative(staged);
        context.error("Could not move bin file associated to document " + getFriendlyName());
        return false;
    }
    // A side file in place stays until the document is moved, so that a
    // failed move puts it back.
    juce::File replaced;
    if (isRegularFile(companionDestination))
    {
        replaced = moveStageFileFor(companionDestination);
        if (!linkOrCopyDocumentFile(companionDestination, replaced))
            replaced = juce::File();
    }
    if (!renameDocumentFile(staged, companionDestination))
    {
        qix::deleteNative(staged);
        qix::deleteNative(replaced);
        context.error("Could not move bin file associated to document " + getFriendlyName());
        return false;
    }
    if (!moveDocumentFile(former, destination))
    {
        if (replaced != juce::File())
            renameDocumentFile(replaced, companionDestination);
        else
            qix::deleteNative(companionDestination);
        context.error("Could not move document " + getFriendlyName());
        return false;
    }
    if (replaced != juce::File())
        qix::deleteNative(replaced);
    if (qix::nativeExists(former))
        context.warning("Could not delete " + former.getFullPathName());
    if (!qix::deleteNative(companion))
        context.warning("Could not delete " + companion.getFullPathName());
    moveSingleFileVersions(former, destination, context);
    return true;
}

void Document::moveSingleFileVersions(const juce::File& former, const juce::File& destination,
                                      qix::ExecutionContext& context)
{
    // A directory document carries its versions inside; those of a single
    // file lie in the folder beside it, named after its file.
    if (isDirectory(destination))
        return;
    const juce::File oldFolder = former.getSiblingFile(".versions");
    const juce::String oldPrefix = former.getFileName() + ".";
    if (!isDirectory(oldFolder))
        return;
    const juce::File newFolder = destination.getSiblingFile(".versions");
    const juce::String newPrefix = destination.getFileName() + ".";
    for (const auto& [file, kind] : qix::listNativeFolder(oldFolder).entries)
    {
        const juce::String fileName = file.getFileName();
        if (kind != platform::FileKind::regularFile || !fileName.startsWith(oldPrefix)
            || fileName.length() == oldPrefix.length())
            continue;
        if (!isDirectory(newFolder) && !qix::createNativeDirectory(newFolder))
        {
            context.warning("Could not move the versions of " + getFriendlyName() + " to "
                            + newFolder.getFullPathName());
            return;
        }
        const juce::File moved = qix::getChildNamed(newFolder, newPrefix + fileName.substring(oldPrefix.length()));
        if (!qix::moveNative(file, moved))
            context.warning("Could not move " + file.getFullPathName() + " to " + moved.getFullPathName());
    }
}

namespace
{
// The directory document whose clone is being made, while the documents it
// holds are cloned into the copy (data thread only).
const Document* directoryBeingCloned = nullptr;

// The uids of the files below the document, each with its native file.
std::unordered_map<uint64_t, juce::File> collectFilesBelow(const File& document)
{
    std::unordered_map<uint64_t, juce::File> files;
    std::vector<const File*> pending{&document};
    while (!pending.empty())
    {
        const File* file = pending.back();
        pending.pop_back();
        for (int i = 0; i < file->getNumChildren(); ++i)
            if (const File* child = file->getChild(i))
            {
                if (child->getUid() != 0)
                    files.emplace(child->getUid(), child->nativeFile.getValue());
                pending.push_back(child);
            }
    }
    return files;
}

// The uid of the object a weak pointer's state names: a plain uid, or an
// address of a space's name and the uid (a variable inside the object would
// follow it, and names no file); 0 for anything else.
uint64_t getReferencedUid(const qix::State& pointer)
{
    if (pointer.getKind() == qix::State::Kind::WeakPointer)
        return pointer.getWeakPointerUid();
    const int last = pointer.getNumVariables() - 1;
    if (last < 0 || pointer.getVariableEntry(last).state == nullptr)
        return 0;
    const qix::State& uid = *pointer.getVariableEntry(last).state;
    return uid.getKind() == qix::State::Kind::WeakPointer ? uid.getWeakPointerUid() : 0;
}

// The path of a native file inside the original as a reference of the
// document stores it: relative to the nearest folder, from the document's own
// up to the original's, that holds it.
juce::String getPathInside(const juce::File& native, const juce::File& documentFolder, const juce::File& originFolder)
{
    for (juce::File folder = documentFolder;; folder = folder.getParentDirectory())
    {
        if (isStrictlyInside(native, folder))
            return normaliseNativeFile(native)
                .getRelativePathFrom(normaliseNativeFile(folder))
                .replaceCharacter('\\', '/');
        if (folder == originFolder || folder == folder.getParentDirectory())
            return {};
    }
}

// Points the file references of a clone's state that name a file inside the
// original at the same place inside the clone: their path, read relative to
// the document, is kept (made relative where it was a native path) and the
// file they held goes, so that the clone resolves the path to its own copy.
// References to anything else keep naming what they named.
void pointReferencesInsideAtClone(qix::State& copy, const File& document, const File& origin)
{
    const juce::File originFolder = origin.nativeFile.getValue();
    const auto inside = collectFilesBelow(origin);
    // Points one reference's state there, when it names a file inside.
    const auto pointInside = [&](qix::State& reference) {
        const qix::StatePtr path = reference.findVariable("path");
        if (path == nullptr || path->getKind() != qix::State::Kind::String)
            return;
        const qix::StatePtr held = reference.findVariable("file");
        const uint64_t heldUid = held != nullptr ? getReferencedUid(*held) : 0;
        juce::File target;
        if (heldUid != 0)
        {
            const auto found = inside.find(heldUid);
            if (found == inside.end())
                return;
            target = found->second;
        }
        else if (isNativePath(path->getString()))
            target = toNativeFile(path->getString());
        if (target == juce::File() || !isStrictlyInside(target, originFolder))
            return;
        const juce::String relative = getPathInside(target, document.nativeFile.getValue(), originFolder);
        if (relative.isEmpty())
            return;
        path->setString(relative);
        if (heldUid != 0)
            reference.removeVariable("file");
    };
    std::vector<qix::State*> pending{&copy};
    while (!pending.empty())
    {
        qix::State* state = pending.back();
        pending.pop_back();
        if (state->getKind() == qix::State::Kind::OwnedPointer)
        {
            if (qix::State* pointed = state->getPointedState().get())
                pending.push_back(pointed);
            continue;
        }
        if (state->getKind() != qix::State::Kind::Variables)
            continue;
        // Before its entries are visited: the file it names may go.
        pointInside(*state);
        for (int i = 0; i < state->getNumVariables(); ++i)
            if (qix::State* variable = state->getVariableEntry(i).state.get())
                pending.push_back(variable);
    }
}

// Marks the directory document as the one being cloned while it lives.
class CloningDirectory
{
public:
    explicit CloningDirectory(const Document& document) : previous(directoryBeingCloned)
    {
        if (directoryBeingCloned == nullptr)
            directoryBeingCloned = &document;
    }
    ~CloningDirectory() { directoryBeingCloned = previous; }
    CloningDirectory(const CloningDirectory&) = delete;
    CloningDirectory& operator=(const CloningDirectory&) = delete;

private:
    const Document* previous;
};
} // namespace

bool Document::cloneNativeFileTo(const juce::File& destination, File* destinationDirectory,
                                 qix::ExecutionContext& context)
{
    DataService* data = isDataServiceThread() ? findDataService() : nullptr;
    auto* folder = dynamic_cast<CompositeFile*>(destinationDirectory);
    if (data == nullptr || folder == nullptr)
        return false;

    // A user of its own keeps the content loaded while it is copied. Every
    // uid of the copy, and every reference to one, is changed by one key so
    // that the clone shares no identity with the original.
    addUser(nullptr);
    const qix::StatePtr exported = content.exportToState(false);
    const qix::StatePtr copy =
        exported != nullptr ? exported->renewUids(data->getRandomGenerator().nextUint64()) : qix::StatePtr();
    removeUser(nullptr);
    if (copy != nullptr)
    {
        copy->setUid(0);
        // A copy made as part of a directory document's refers inside that one's copy.
        pointReferencesInsideAtClone(*copy, *this, directoryBeingCloned != nullptr ? *directoryBeingCloned : *this);
    }

    auto* clone = dynamic_cast<Document*>(getClass()->createObject(nullptr));
    if (clone == nullptr)
    {
        context.error("Could not clone document " + getFriendlyName());
        return false;
    }
    folder->files.insertSorted(clone);

    data->setUpToDateChecksSuspended(true);
    const bool loaded = copy != nullptr && clone->content.loadFromState(context, *copy, clone->getSpace());
    data->setUpToDateChecksSuspended(false);
    if (!loaded || clone->content.get() == nullptr)
    {
        folder->files.remove(clone, true);
        return false;
    }

    const bool asDirectory = getNumChildren() > 0 || isOfClassOrDerived(getClass(), "ProjectDocument");
    if (asDirectory)
        return publishDirectoryClone(*clone, destination, *folder, context);
    if (!clone->prepareNativeDestination(context, destination, asDirectory))
    {
        context.error("Could not clone document " + getFriendlyName());
        return false;
    }
    folder->files.moveSorted(clone, folder->files);
    clone->save({});
    // A copy that could not be written is reported, as one that could not be
    // made; a directory made for it goes.
    if (!isRegularFile(clone->getContentFile()))
    {
        if (asDirectory && isDirectory(destination) && !qix::nativeExists(destination.getChildFile(".content")))
            qix::deleteRecursively(destination);
        context.error("Could not clone document " + getFriendlyName());
        return false;
    }
    return true;
}

namespace
{
// Copies the children of the source into the native folder, each under its
// own name, and theirs into each copy; false (reported) at the first that
// could not be copied. The files made for the copies stay out of the tree:
// the folder is listed once it is published.
bool cloneChildrenInto(File& source, const juce::File& folder, qix::ExecutionContext& context)
{
    if (auto* composite = dynamic_cast<CompositeFile*>(&source))
        composite->ensureIsUpToDate();
    const auto holder = std::make_unique<Directory>(folder);
    for (int i = 0; i < source.getNumChildren(); ++i)
    {
        File* child = source.getChild(i);
        if (child == nullptr)
            continue;
        const juce::File copy = qix::getChildNamed(folder, child->nativeFile.getValue().getFileName());
        if (copy == juce::File() || !child->cloneNativeFileTo(copy, holder.get(), context))
            return false;
        if (dynamic_cast<Document*>(child) == nullptr && dynamic_cast<CompositeFile*>(child) != nullptr
            && !cloneChildrenInto(*child, copy, context))
            return false;
    }
    return true;
}
} // namespace

bool Document::publishDirectoryClone(Document& clone, const juce::File& destination, CompositeFile& folder,
                                     qix::ExecutionContext& context)
{
    // The copy is made whole in a hidden folder beside the destination, its
    // own files included, and renamed into place in one step: stopped
    // anywhere, nothing of it is listed, and what it left goes when the folder
    // is next listed. The folder's shared lock tells a listing that the
    // hidden folder is still being written.
    const juce::File parent = destination.getParentDirectory();
    // A copy never goes inside what it copies: it would be copied into itself.
    if (destination.isAChildOf(nativeFile.getValue()))
    {
        folder.files.remove(&clone, true);
        context.error("Could not clone document " + getFriendlyName() + " into itself");
        return false;
    }
    juce::File aside;
    bool published = false;
    {
        platform::DirectoryLock lock(qix::getNativePath(parent), platform::DirectoryLock::Mode::shared);
        const juce::File copying = qix::createCopyingFolder(destination);
        if (copying == juce::File())
        {
            folder.files.remove(&clone, true);
            context.error("Could not create directory " + destination.getFullPathName());
            context.error("Could not clone document " + getFriendlyName());
            return false;
        }
        clone.nativeFile.setValue(copying, true);
        clone.save({});
        bool whole = isRegularFile(clone.getContentFile());
        if (whole)
        {
            const CloningDirectory cloning(*this);
            whole = cloneChildrenInto(*this, copying, context);
        }
        if (whole && qix::nativeExists(destination))
        {
            // What the destination held stays until the copy is in its place.
            context.warning(destination.getFullPathName() + " already exists, overriding");
            aside = qix::getReplacedAsideFile(destination);
            whole = aside != juce::File() && qix::moveNative(destination, aside);
            if (!whole)
                aside = juce::File();
        }
        if (whole)
        {
            std::error_code error;
            std::filesystem::rename(qix::getNativePath(copying), qix::getNativePath(destination), error);
            published = !error;
            if (published)
                lock.sync();
            else if (aside != juce::File() && qix::moveNative(aside, destination))
                aside = juce::File();
        }
        if (published)
        {
            clone.nativeFile.setValue(destination, true);
            for (int i = 0; i < clone.getNumChildren(); ++i)
                if (File* child = clone.getChild(i))
                    child->rebaseNativeFile(copying, destination);
        }
        else
        {
            folder.files.remove(&clone, true);
            qix::deleteRecursively(copying);
        }
    }
    if (!published)
    {
        context.error("Could not clone document " + getFriendlyName());
        return false;
    }
    if (aside != juce::File() && !qix::deleteRecursively(aside))
        context.warning("Could not delete " + aside.getFullPathName());
    folder.files.moveSorted(&clone, folder.files);
    return true;
}

juce::File Document::getEarlierPreviewFile() const
{
    const juce::File& native = nativeFile.getValue();
    return qix::getSiblingNamed(native, native.getFileName() + ".bin");
}

// --- graphics users ----------------------------------------------------------------------------------------

namespace
{
qix::Service* findRenderingService()
{
    if (!qix::hasProgram())
        return nullptr;
    auto* program = dynamic_cast<KavelProgram*>(qix::getProgram());
    return program != nullptr ? program->renderingService.get() : nullptr;
}
} // namespace

void Document::addGraphicsUser()
{
    qix::Service* rendering = findRenderingService();
    if (rendering == nullptr)
        return;
    if (isRenderingServiceThread())
    {
        const int64_t count = numGraphicsUsers.getValue() + 1;
        numGraphicsUsers.setValue(count, true);
        const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(),
                                               "addGraphicsUser " + getFriendlyName() + " " + juce::String(count));
        return;
    }
    // The copy goes ahead of the add: posted on the thread of the document's
    // space, the add would otherwise wait for the next mirror round, and a
    // rendering side that steps freely (or a data thread held up on a loaded
    // machine) runs through every retry before the copy arrives; the user is
    // then lost.
    if (qix::ObjectSpace* space = getSpace(); space != nullptr && space->getOwner() == qix::getCurrentService())
        if (qix::ObjectSpaceMirrorer* mirrorer = space->getMirrorer())
            mirrorer->flush();
    AddGraphicsUserDocumentMessage message;
    pointAt(message.document, this);
    message.numFailures.setValue(0, false);
    qix::processMessage(*rendering, message, nullptr);
}

void Document::removeGraphicsUser()
{
    qix::Service* rendering = findRenderingService();
    if (rendering == nullptr)
        return;
    if (isRenderingServiceThread())
    {
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        const int64_t count = numGraphicsUsers.getValue();
        if (count == 0)
        {
            const qix::ExecutionContextScope scope(context, "removeGraphicsUser called when no Graphics User !!!"
                                                                + getFriendlyName() + " 0");
            return;
        }
        numGraphicsUsers.setValue(count - 1, true);
        const qix::ExecutionContextScope scope(context, "removeGraphicsUser " + getFriendlyName() + " "
                                                            + juce::String(count - 1));
        return;
    }
    RemoveGraphicsUserDocumentMessage message;
    pointAt(message.document, this);
    qix::processMessage(*rendering, message, nullptr);
}

void Document::showContentForGraphicsUsers()
{
    if (!isRenderingServiceThread())
        return;
    auto* shown = dynamic_cast<Element*>(content.get());
    if (auto* active = dynamic_cast<Element*>(activeContent.get()); active != nullptr && active != shown)
        active->deactivateAndUnload();
    qix::Object* target = nullptr;
    if (shown != nullptr && numGraphicsUsers.getValue() > 0)
    {
        // Loaded already: whoever loaded it keeps it so.
        if (shown->isLoaded())
            return;
        shown->preloadAndActivate(findEngine(this), true);
        target = shown;
    }
    else if (shown != nullptr && shown->isLoaded())
        shown->deactivateAndUnload();
    activeContent.set(target, true);
}

Document* findDocument(const qix::Object* object)
{
    for (const qix::Object* o = object; o != nullptr; o = o->getOwner())
        if (auto* document = dynamic_cast<const Document*>(o))
            return const_cast<Document*>(document);
    return nullptr;
}
} // namespace kavel
