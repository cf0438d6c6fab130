#include <KavelSDK/Element/ElementAddress.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/VariableDependencies.h>
#include <qix/runtime/Service.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace kavel
{
namespace
{
constexpr const char* addressRefreshingServiceName = "userinterface";
constexpr const char* addressSharedElementClassName = "SharedElement";

bool isAddressRefreshingThread()
{
    const qix::Service* service = qix::getCurrentService();
    return service != nullptr && service->getName() == addressRefreshingServiceName;
}

// Where the owned pointer an address designates is followed.
bool isAddressObservingThread()
{
    return isDataServiceThread() || isRenderingServiceThread();
}

qix::StatePtr makeAddressVariablesState()
{
    qix::StatePtr list = new qix::State();
    list->setKind(qix::State::Kind::Variables);
    return list;
}

// An element pointer written when a document's root pointer was named
// "value": {holder, uid, "value"} designates what is now "content".
qix::StatePtr rewriteLegacyAddressPointer(const qix::State& stored)
{
    if (stored.getKind() != qix::State::Kind::Variables || stored.getNumVariables() != 3)
        return nullptr;
    const qix::State& last = stored.getVariableState(2);
    if (last.getKind() != qix::State::Kind::String || last.getString() != "value")
        return nullptr;
    qix::StatePtr rewritten = new qix::State(stored);
    rewritten->setVariable(2, qix::StatePtr(new qix::State(juce::String("content"))));
    return rewritten;
}

// A file reference whose path names a renderer at its old place.
qix::StatePtr rewriteLegacyAddressFile(const qix::State& stored)
{
    if (stored.getKind() != qix::State::Kind::Variables)
        return nullptr;
    for (int i = 0; i < stored.getNumVariables(); ++i)
    {
        const qix::State::Variable& entry = stored.getVariableEntry(i);
        if (entry.name != "path" || entry.state == nullptr || entry.state->getKind() != qix::State::Kind::String)
            continue;
        juce::String path = entry.state->getString();
        remapLegacyRendererPath(path);
        if (path == entry.state->getString())
            return nullptr;
        qix::StatePtr rewritten = new qix::State(stored);
        rewritten->setVariable(i, qix::StatePtr(new qix::State(path)));
        return rewritten;
    }
    return nullptr;
}

// The objects being named on this thread, innermost last.
thread_local std::vector<const qix::Object*> objectsBeingNamed;
} // namespace

ElementAddress::ElementAddress()
{
    // Members the plain class does not declare still belong to the address:
    // the file reference finds its document and reports its changes through it.
    file.setOwner(this);
    target.setOwner(this);
}

ElementAddress::~ElementAddress()
{
    // The observed pointer may notify from its own thread until the view has
    // left it.
    unobserveAll();
}

qix::ClassGenerator* ElementAddress::createGenerator()
{
    return new ElementAddressClassGenerator();
}

// --- operations ---------------------------------------------------------------------------------

void ElementAddress::setExternalFile(File* externalFile)
{
    file.setFile(externalFile);
    location.setValue(ElementReferenceLocation::external);
}

void ElementAddress::setInternalElement(qix::ObjectOwnedPointer* pointer)
{
    file.clear();
    elementPointer.set(pointer, true);
    location.setValue(ElementReferenceLocation::internal);
}

void ElementAddress::refresh()
{
    if (isGuarded())
        return;
    if (isExternal())
    {
        // A file that does not resolve, or is no document, leaves the pointer.
        auto* document = castTo<Document>(file.getTarget(true));
        if (document != nullptr && elementPointer.get() != &document->content)
        {
            const qix::ScopedVolatileTransaction quietly(&elementPointer);
            elementPointer.set(&document->content, true);
        }
    }
    // An address read from a document finds its pointer on first use: from
    // then on it follows it as one set by hand does.
    qix::ObjectOwnedPointer* pointer = elementPointer.get();
    if (pointer != nullptr && isAddressObservingThread())
        watch(pointer);
    updateTarget();
}

void ElementAddress::updateTarget()
{
    const qix::ObjectOwnedPointer* pointer = elementPointer.get();
    qix::Object* held = pointer != nullptr ? pointer->get() : nullptr;
    target.set(castTo<AnnotatedElement>(held), true);
}

void ElementAddress::watch(qix::ObjectOwnedPointer* pointer)
{
    // Untyped: the pointer may be in its destructor, its notification of
    // that having reset the element pointer.
    qix::Object* watched = watchedPointer.getHeldTarget();
    if (watched == pointer)
        return;
    if (watched != nullptr)
        unobserve(watched);
    watchedPointer.set(pointer, true);
    if (pointer != nullptr)
        observe(pointer, true);
}

qix::Class* ElementAddress::getElementClass() const
{
    const qix::Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("element") : nullptr;
}

juce::String ElementAddress::toString() const
{
    if (isExternal())
        return file.getFileName();
    if (const qix::ObjectOwnedPointer* pointer = elementPointer.get())
        if (const qix::Object* shared =
                findSelfOrAncestorOfClassNamed(pointer->getOwner(), addressSharedElementClassName))
        {
            // The shared element may be named after an address that leads
            // back here.
            const NamingMark marking(*this);
            if (marking.isReentered())
                return "CYCLE ERROR";
            return shared->getFriendlyName();
        }
    if (const qix::Object* element = target.get())
    {
        // So may the target: met again, it is named by its class.
        const NamingMark marking(*this);
        if (marking.isReentered())
            return element->getClassFriendlyName();
        return element->getFriendlyName();
    }
    return "<detached>";
}

NamingMark::NamingMark(const qix::Object& named)
    : reentered(std::find(objectsBeingNamed.begin(), objectsBeingNamed.end(), &named) != objectsBeingNamed.end())
{
    if (!reentered)
        objectsBeingNamed.push_back(&named);
}

NamingMark::~NamingMark()
{
    // Marks end in the reverse order of their making.
    if (!reentered)
        objectsBeingNamed.pop_back();
}

// --- object -------------------------------------------------------------------------------------------

void ElementAddress::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &file && origin == &file.file)
    {
        if (isDataServiceThread())
            file.updateFileUser();
        refresh();
    }
    else if (variable == &location)
    {
        refresh();
    }
    else if (variable == &elementPointer)
    {
        if (isAddressObservingThread())
            watch(elementPointer.get());
    }
    Object::variableChanged(variable, origin);
}

void ElementAddress::objectChanged(qix::Object* observed, qix::Object* /*origin*/)
{
    if (hasFlag(Destroying) || observed == nullptr || observed != watchedPointer.getHeldTarget())
        return;
    const auto* pointer = static_cast<const qix::ObjectOwnedPointer*>(observed);
    target.set(castTo<AnnotatedElement>(pointer->get()), true);
}

void ElementAddress::attachVariables()
{
    if (isExternal() && isDataServiceThread())
        file.updateFileUser();
    Object::attachVariables();
    if (isAddressRefreshingThread())
        refresh();
}

void ElementAddress::saveVariable(qix::ObjectExporter& exporter, int index) const
{
    // The pointer of an external address follows from its file, and an
    // internal one has no file.
    if (exporter.hasOption(qix::ExportSkipDefaults))
    {
        const qix::Object* variable = getVariable(index);
        if ((variable == &elementPointer && isExternal()) || (variable == &file && !isExternal()))
            return;
    }
    Object::saveVariable(exporter, index);
}

bool ElementAddress::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
    qix::StatePtr rewritten;
    if (stored != nullptr && name == "elementPointer")
        rewritten = rewriteLegacyAddressPointer(*stored);
    else if (stored != nullptr && name == "file")
        rewritten = rewriteLegacyAddressFile(*stored);
    if (rewritten == nullptr)
        return Object::loadVariable(importer, name);
    qix::StatePtr holder = makeAddressVariablesState();
    holder->addVariable(name, rewritten);
    importer.pushState(holder);
    const bool ok = Object::loadVariable(importer, name);
    importer.popState();
    return ok;
}

bool ElementAddress::declareVariableDependencies(const qix::Object* variable,
                                                 qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &target)
        return false;
    const bool pointerVariable = variable == &elementPointer;
    if (!pointerVariable && variable != &file)
        return Object::declareVariableDependencies(variable, declarator);
    declarator.declare(const_cast<ElementReferenceLocation*>(&location));
    const bool usable = pointerVariable ? !isExternal() : isExternal();
    // Asked either way, so that everything the answer rests on is declared.
    const bool editable = Object::declareVariableDependencies(variable, declarator);
    return usable && editable;
}

// --- the generated classes ----------------------------------------------------------------------------

qix::Class* ElementAddressClassGenerator::ElementAddressClass::getBaseClass()
{
    return resolveClassExpression("ElementAddress");
}

qix::Object* ElementAddressClassGenerator::ElementAddressClass::createInstance() const
{
    return new ElementAddress();
}

void ElementAddressClassGenerator::ElementAddressClass::declareVariables(qix::ExecutionContext& context)
{
    declareVariable(context, "FileReference(element)", "file", false);
    declareVariable(context, "WeakPointer(element)", "target", true);
}

qix::Object* ElementAddressClassGenerator::ElementAddressClass::getVariable(qix::Object* instance, int index) const
{
    const qix::Class* base = getBaseClassIfKnown();
    const int inherited = base != nullptr ? base->getNumVariables() : 0;
    if (index < inherited)
        return Class::getVariable(instance, index);
    auto* address = dynamic_cast<ElementAddress*>(instance);
    if (address == nullptr)
        return nullptr;
    if (index == inherited)
        return &address->file;
    if (index == inherited + 1)
        return &address->target;
    return nullptr;
}

bool ElementAddressClassGenerator::ElementAddressClass::isVariableAtFixedPlace(int index) const
{
    const qix::Class* base = getBaseClassIfKnown();
    if (base == nullptr)
        return false;
    const int inherited = base->getNumVariables();
    if (index < inherited)
        return index >= 0 && base->isVariableAtFixedPlace(index);
    return index < inherited + 2;
}

void ElementAddressClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("element", "Object");
}

// --- older documents -----------------------------------------------------------------------------------

void remapLegacyRendererPath(juce::String& path)
{
    static const std::array<std::pair<const char*, const char*>, 5> moved{{
        {"Bedrock/Bank/Point Renderer/Simple Points.3dr", "Bedrock/Modules/3D/Renderer/Point/Simple Points.3dr"},
        {"Bedrock/Presets/3D/Renderer/Point/Simple Points.3dr", "Bedrock/Modules/3D/Renderer/Point/Simple Points.3dr"},
        {"Bedrock/Bank/Surface Renderer/Diffuse.3dr", "Bedrock/Modules/3D/Renderer/Surface/Diffuse.3dr"},
        {"Bedrock/Presets/3D/Renderer/Surface/Diffuse.3dr", "Bedrock/Modules/3D/Renderer/Surface/Diffuse.3dr"},
        {"Bedrock/Bank/Line Renderer/Wireframe.3dr", "Bedrock/Modules/3D/Renderer/Line/Wireframe.3dr"},
    }};
    for (const auto& [from, to] : moved)
        if (path == from)
            path = to;
    static const juce::String oldFolder("Bedrock/Modules/3D/Renderer/");
    if (path.startsWith(oldFolder))
        path = path.replace(oldFolder, "Bedrock/Modules/Renderer/");
}
} // namespace kavel
