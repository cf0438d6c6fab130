#include <KavelSDK/File/Document.h>

#include <KavelSDK/Element/AnnotatedElement.h>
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
    CompositeFile::variableChanged(variable, origin);
}

// --- reading -----------------------------------------------------------------------------------------------

qix::StatePtr Document::readDocumentState(const juce::File& native, const juce::String& versionName,
                                          qix::ExecutionContext& context)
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

    const qix::StatePtr state = readDocumentState(nativeFile.getValue(), versionName, context);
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
