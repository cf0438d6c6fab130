#include <KavelSDK/File/Document.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/FileMessages.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectImporter.h>
#include <KavelSDK/Program/KavelProgram.h>
#include <qix/runtime/Program.h>
#include <qix/state/Message.h>
#include <qix/state/Transaction.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/AttributedString.h>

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

// Whether the state's class tag is that name; older documents name classes
// that no longer exist, so the tag is compared as written.
bool hasClassTag(const qix::State& state, const char* className)
{
    const qix::ClassExpression* tag = state.getClassExpression();
    return tag != nullptr && tag->toString() == className;
}

int64_t getModificationTimeIfExists(const juce::File& file)
{
    return file.exists() ? file.getLastModificationTime().toMilliseconds() : 0;
}

// The state an entry holds: the pointed state of an owned pointer, else the entry itself.
qix::StatePtr pointedOrSelf(const qix::StatePtr& entry)
{
    if (entry == nullptr)
        return nullptr;
    return entry->getKind() == qix::State::Kind::OwnedPointer ? entry->getPointedState() : entry;
}

// The pointed state of an owned pointer; none for anything else.
qix::StatePtr pointedStateOf(const qix::StatePtr& entry)
{
    return entry != nullptr && entry->getKind() == qix::State::Kind::OwnedPointer ? entry->getPointedState() : nullptr;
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
        if (!folder.isDirectory())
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
                const juce::File group = folder.getChildFile(labelOf(*item, "Group " + juce::String(n)));
                if (mayWrite)
                    group.createDirectory();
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
        content->uid = 0;
        juce::String extension;
        if (hasClassTag(*content, "LayerGeneratorContent"))
            extension = ".compo";
        else if (hasClassTag(*content, "RenderableContent"))
            extension = ".scene";
        else if (hasClassTag(*content, "SetupContent"))
            extension = ".setup";
        const juce::File target = folder.getChildFile(itemName + extension);
        if (!mayWrite || target.exists())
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
    if (const qix::StatePtr content = pointedOrSelf(project->findVariable("content")))
    {
        exporter.exportItems(*content, directory);
        project->removeVariable("content");
    }
    if (const qix::StatePtr setup = pointedOrSelf(project->findVariable("setup")))
    {
        exporter.writeItem(*setup, directory, "Setup");
        project->removeVariable("setup");
    }
    project->addVariable("currentSetup", new qix::State(juce::String("Setup.setup")));
}
} // namespace

qix::ClassGenerator* Document::createGenerator()
{
    return new DocumentClassGenerator();
}

Document::Document()
{
    history.setOwner(this);
    content.setOwner(this);
    numGraphicsUsers.setOwner(this);
}

Document::Document(const juce::File& file, qix::Class* contentClass) : CompositeFile(file)
{
    history.setOwner(this);
    content.setOwner(this);
    numGraphicsUsers.setOwner(this);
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
    return nativeFile.getValue().isDirectory();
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
    return native.isDirectory() ? native.getChildFile(".content") : native;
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
    {
        const qix::ScopedVolatileTransaction transaction(&hasUnsavedChanges);
        hasUnsavedChanges.setValue(true, true);
    }
    hasBeenEdited.trigger();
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
    history.clear("Reload " + getFriendlyName());
    ReloadFileMessage message;
    pointAt(message.file, this);
    message.recursively.setValue(recursively, false);
    if (postToDataService(message) == Posting::handled)
        return;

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
    if (!native.exists())
    {
        context.error(native.getFullPathName() + " does not exists");
        return nullptr;
    }
    juce::File stateFile = native;
    if (native.isDirectory())
        stateFile = versionName.isNotEmpty() ? native.getChildFile(".versions").getChildFile(versionName)
                                             : native.getChildFile(".content");
    else if (versionName.isNotEmpty())
        stateFile = native.getSiblingFile(".versions").getChildFile(native.getFileName()).getChildFile(versionName);

    qix::StatePtr root = qix::loadStateFile(context, stateFile);
    if (root == nullptr)
        return nullptr;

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
        if (hasClassTag(*root, "ProjectContent") && native.isDirectory())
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

    const qix::StatePtr state = readDocumentState(nativeFile.getValue(), versionName, context, canBeWritten());
    if (state == nullptr)
        return false;

    bool result = true;
    qix::StatePtr contentState;
    for (int i = 0; i < state->getNumVariables(); ++i)
    {
        const qix::State::Variable& entry = state->getVariableEntry(i);
        if (entry.state == nullptr)
            continue;
        entry.state->streamName = documentText;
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
    // The pointer takes whatever class the file names: content of another
    // class than the document's is refused rather than shown as this document.
    if (const qix::Class* contentClass = getContentClass();
        contentClass != nullptr && content.get() != nullptr && !content.get()->getClass()->inheritsFrom(contentClass))
    {
        context.error("The content of " + documentText + " is a " + content.get()->getClassName() + ", not a "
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

Document* findDocument(const qix::Object* object)
{
    for (const qix::Object* o = object; o != nullptr; o = o->getOwner())
        if (auto* document = dynamic_cast<const Document*>(o))
            return const_cast<Document*>(document);
    return nullptr;
}
} // namespace kavel
