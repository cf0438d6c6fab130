#include <KavelSDK/File/FileReference.h>

#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataRootDirectory.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>

namespace kavel
{
namespace
{
bool isInstanceOfNamedClass(const qix::Object* object, const char* className)
{
    if (object == nullptr)
        return false;
    const qix::Class* named = qix::findClass(className);
    const qix::Class* objectClass = object->getClass();
    return named != nullptr && objectClass != nullptr && objectClass->inheritsFrom(named);
}

bool isDocument(const qix::Object* object)
{
    return isInstanceOfNamedClass(object, documentClassName);
}

// Sets the assignment flag for the time of a change, and clears it afterwards
// only when it was clear on entry.
class Guard
{
public:
    explicit Guard(qix::Object& o) : object(o), wasSet(o.hasFlag(qix::Object::BeingAssigned))
    {
        object.setFlag(qix::Object::BeingAssigned);
    }
    ~Guard()
    {
        if (!wasSet)
            object.setFlag(qix::Object::BeingAssigned, false);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    qix::Object& object;
    const bool wasSet;
};

// The data root of the calling thread's service: the root of its space
// "data" (the data service's own, or its mirror on the rendering side).
DataRootDirectory* findDataRootOfCurrentService()
{
    qix::Service* service = qix::getCurrentService();
    if (service == nullptr)
        return nullptr;
    qix::ObjectSpace* space = service->findObjectSpace("data");
    return space != nullptr ? dynamic_cast<DataRootDirectory*>(space->getRootObject()) : nullptr;
}
} // namespace

FileReference::FileReference() = default;

FileReference::FileReference(qix::Class* referenceClass, File* target) : FileReference()
{
    if (referenceClass != nullptr)
        setClass(referenceClass);
    if (target != nullptr)
    {
        path.setValue(target->getPath(), false);
        file.set(target, true);
    }
}

FileReference::~FileReference()
{
    // Both registrations go with the reference: one graphics user of the
    // document, then one user of the file (the entry in the file's list of
    // users goes with this object).
    if (File* document = getGraphicsUserDocument())
        if (auto* counter = dynamic_cast<GraphicsUserCounter*>(document); counter != nullptr && isDocument(document))
            counter->removeGraphicsUser();
    graphicsUserDocument.set(nullptr, false);
    if (File* used = getUserFile())
        used->removeUser(nullptr);
    userFile.set(nullptr, false);
}

qix::ClassGenerator* FileReference::createGenerator()
{
    return new FileReferenceClassGenerator();
}

// --- resolving ---------------------------------------------------------------------------------------------

const qix::WeakPointer<File>& FileReference::getFile(bool resolving)
{
    if (resolving && file.get() == nullptr && path.getValue().isNotEmpty() && !isGuarded())
        resolveGuarded();
    return file;
}

void FileReference::resolveGuarded()
{
    const Guard guard(*this);
    resolve();
}

bool FileReference::isInsideClassDeclaration() const
{
    const qix::Object* owner = getOwner();
    if (owner == nullptr)
        return false;
    if (dynamic_cast<const qix::Class*>(owner) != nullptr)
        return true;
    const qix::Object* above = owner->getOwner();
    for (int i = 0; i < 5 && above != nullptr; ++i, above = above->getOwner())
        if (dynamic_cast<const qix::Class*>(above) != nullptr)
            return true;
    return false;
}

File* FileReference::getReferenceDocument() const
{
    // On the rendering side the rendering context answers: the engine's the
    // enclosing document, a private copy's the document the copy came from.
    if (isRenderingServiceThread())
        if (const RenderingContext* context = findRenderingContext(this))
            return context->getDocument(this);
    for (const qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
        if (isDocument(o))
            return const_cast<File*>(dynamic_cast<const File*>(o));
    return nullptr;
}

void FileReference::resolve()
{
    File* found = nullptr;
    if (path.getValue().isNotEmpty() && !isInsideClassDeclaration())
        if (DataRootDirectory* root = findDataRootOfCurrentService())
            found = root->findFile(path.getValue(), getReferenceDocument());
    if (file.get() != found || (found == nullptr && !file.isEmpty()))
        file.set(found, true);
}

void FileReference::setFile(File* target)
{
    const Guard guard(*this);
    file.set(target, true);
    path.setValue(target != nullptr ? getRelativePath(*target) : juce::String(), true);
}

juce::String FileReference::getRelativePath(const File& target) const
{
    const DataRootDirectory* root = DataRootDirectory::find(&target);
    return root != nullptr ? root->getRelativePath(target, getReferenceDocument()) : target.getPath();
}

void FileReference::setPath(const juce::String& newPath)
{
    const Guard guard(*this);
    path.setValue(newPath, true);
    resolve();
}

void FileReference::setNativeFile(const juce::File& native)
{
    DataRootDirectory* root = findDataRootOfCurrentService();
    setPath(root != nullptr ? root->getRelativePathOfNativeFile(native, getReferenceDocument())
                            : native.getFullPathName());
}

void FileReference::clear()
{
    const Guard guard(*this);
    path.setValue({}, true);
    file.set(nullptr, true);
}

juce::File FileReference::getNativeFile()
{
    if (const File* target = getTarget(true))
        return target->nativeFile.getValue();
    if (path.getValue().isEmpty())
        return {};
    DataRootDirectory* root = findDataRootOfCurrentService();
    return root != nullptr ? root->resolveNativeFile(path.getValue()) : juce::File();
}

juce::String FileReference::getFileName() const
{
    const juce::String& text = path.getValue();
    const int slash = juce::jmax(text.lastIndexOfChar('/'), text.lastIndexOfChar('\\'));
    return slash < 0 ? text : text.substring(slash + 1);
}

qix::Object* FileReference::getDocumentContent()
{
    File* target = getTarget(true);
    return isDocument(target) ? getDataRootPart(target, "content") : nullptr;
}

// --- registrations -----------------------------------------------------------------------------------------

void FileReference::updateFileUser()
{
    File* target = getTarget(false);
    File* registered = getUserFile();
    if (registered == target)
        return;
    if (registered != nullptr)
        registered->removeUser(this);
    if (target != nullptr)
        target->addUser(this);
    userFile.set(target, false);
}

void FileReference::updateGraphicsUser()
{
    File* target = getTarget(true);
    File* registered = getGraphicsUserDocument();
    if (registered == target)
        return;
    if (auto* counter = dynamic_cast<GraphicsUserCounter*>(registered); counter != nullptr && isDocument(registered))
        counter->removeGraphicsUser();
    graphicsUserDocument.set(target, false);
    if (auto* counter = dynamic_cast<GraphicsUserCounter*>(target); counter != nullptr && isDocument(target))
        counter->addGraphicsUser();
}

// --- object --------------------------------------------------------------------------------------------------

bool FileReference::load(qix::ObjectImporter& importer)
{
    // A reference stored as its path alone.
    const qix::State& state = importer.getCurrentState();
    if (state.getKind() == qix::State::Kind::String)
    {
        path.setValue(state.getString(), true);
        return true;
    }
    return Object::load(importer);
}

void FileReference::save(qix::ObjectExporter& exporter) const
{
    // The path is written as the file's place relative to the document now.
    if (File* target = dynamic_cast<File*>(file.get()))
    {
        const juce::String relative = getRelativePath(*target);
        if (relative != path.getValue())
        {
            auto& self = const_cast<FileReference&>(*this);
            const Guard guard(self);
            self.path.setValue(relative, true);
        }
    }
    Object::save(exporter);
}

void FileReference::saveVariable(qix::ObjectExporter& exporter, int index) const
{
    // The file follows from the path: a state without defaults leaves it out.
    if (index == fileVariableIndex && exporter.hasOption(qix::ExportSkipDefaults))
        return;
    Object::saveVariable(exporter, index);
}

void FileReference::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    if (variable == &path)
    {
        if (!isGuarded())
            resolveGuarded();
        return;
    }
    if (variable == &reload)
    {
        if (!isDataServiceThread())
            return;
        if (path.getValue().isNotEmpty())
            resolve();
        if (File* target = getTarget(true))
            target->reload(false);
    }
}

void FileReference::attachVariables()
{
    Object::attachVariables();
    if (file.get() == nullptr)
        resolveGuarded();
}

// --- free ---------------------------------------------------------------------------------------------------------

FileReference* findFileReference(const qix::Object* object)
{
    if (object == nullptr)
        return nullptr;
    for (int i = 0; i < object->getNumVariables(); ++i)
        if (auto* reference = dynamic_cast<FileReference*>(object->getVariable(i)))
            return reference;
    // Else the file of the element another document's element stands for.
    for (int i = 0; i < object->getNumVariables(); ++i)
        if (auto* referencer = dynamic_cast<ElementReferencer*>(object->getVariable(i)))
        {
            if (referencer->address.isExternal())
                return &referencer->address.file;
            break;
        }
    if (const qix::ObjectOwnedPointer* baker = findBaker(object))
        if (auto* held = dynamic_cast<ElementBaker*>(baker->get()))
            return &held->lastBakedFile;
    return nullptr;
}
} // namespace kavel
