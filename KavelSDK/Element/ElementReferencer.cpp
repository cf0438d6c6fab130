#include <KavelSDK/Element/ElementReferencer.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Tool/Bank.h>

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Service.h>

#include <algorithm>
#include <vector>

namespace kavel
{
namespace
{
using State = qix::ActivationState;

// The element's variable of that name when it holds an element of the class
// registered under the other name.
qix::Object* heldOfClassNamed(const qix::Object* object, const char* variableName, const char* className)
{
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(object->getVariableByName(variableName));
    qix::Object* held = pointer != nullptr ? pointer->get() : nullptr;
    return isOfClassNamed(held, className) ? held : nullptr;
}

// The transport of a cue: its first variable of the transport class.
qix::Object* transportOfCue(const qix::Object* cue)
{
    if (cue == nullptr)
        return nullptr;
    for (int i = 0; i < cue->getNumVariables(); ++i)
        if (qix::Object* variable = cue->getVariable(i); isOfClassNamed(variable, "CueTransport"))
            return variable;
    return nullptr;
}

bool isExposedAndNotInactive(const Element& element)
{
    const auto* expose = qix::Object::castTo<qix::Boolean>(element.getVariableByName("expose"));
    return expose != nullptr && expose->getValue() && element.activation.getValue() != State::inactive;
}

// The elements of a bank's list; none for anything else.
qix::ObjectOwnedVector* bankElementsOf(qix::Object* tool)
{
    if (!isOfClassNamed(tool, "Bank"))
        return nullptr;
    auto* bank = dynamic_cast<Bank*>(tool);
    return bank != nullptr ? &bank->getBankElements() : nullptr;
}

// What the declaration of the variables rests on: the tool lists, and the
// switches of each tool that say whether it gives a variable.
void collectWatched(qix::ObjectOwnedVector& tools, std::vector<qix::Object*>& watched, int depth)
{
    if (depth > maxOwnerDepth)
        return;
    watched.push_back(&tools);
    for (qix::Object* object : tools.getElements())
    {
        if (qix::ObjectOwnedVector* inner = bankElementsOf(object))
        {
            collectWatched(*inner, watched, depth + 1);
            continue;
        }
        auto* element = qix::Object::castTo<Element>(object);
        qix::Object* expose = element != nullptr ? element->getVariableByName("expose") : nullptr;
        if (expose == nullptr)
            continue;
        watched.push_back(expose);
        watched.push_back(&element->activation);
    }
}

qix::Class* transportVariableClass()
{
    return qix::findClass("CueTransportDynamicVariable");
}

void declareTools(qix::DynamicVariableDeclarator& declarator, const qix::ObjectOwnedVector& tools, int depth)
{
    // A bank inside itself would send the walk round for ever.
    if (depth > maxOwnerDepth)
        return;
    for (qix::Object* object : tools.getElements())
    {
        if (qix::ObjectOwnedVector* inner = bankElementsOf(object))
        {
            declareTools(declarator, *inner, depth + 1);
            continue;
        }
        auto* element = qix::Object::castTo<Element>(object);
        if (element == nullptr || !isExposedAndNotInactive(*element))
            continue;
        if (auto* exposable = dynamic_cast<ExposableTool*>(element))
        {
            if (qix::Object* exposed = exposable->getExposedObject())
                declarator.declare(element->getFriendlyName(), exposed, exposed, {},
                                   qix::DynamicVariable::getStaticClass());
        }
        else if (isOfClassNamed(element, "Cue"))
        {
            qix::Class* variableClass = transportVariableClass();
            if (qix::Object* transport = transportOfCue(element); transport != nullptr && variableClass != nullptr)
                declarator.declare(element->getFriendlyName(), transport, transport, {}, variableClass);
        }
    }
}

ElementReferencer* referencerOf(qix::Object* referenceElement)
{
    return dynamic_cast<ElementReferencer*>(referenceElement->getVariableByName("referencer"));
}
} // namespace

// --- dynamic variables ----------------------------------------------------------------------

void ElementReferencerDynamicVariableVector::declareVariables(qix::DynamicVariableDeclarator& declarator)
{
    if (auto* referencer = dynamic_cast<ElementReferencer*>(getOwner()))
        referencer->declareTargetVariables(declarator);
}

// --- construction ------------------------------------------------------------------------------

ElementReferencer::ElementReferencer() : invalidator(*this)
{
    // Not declared by the plain class, yet the referencer's: the address
    // reports its changes here, the space finds its owner.
    address.setOwner(this);
    space.setOwner(this);
    referencedDocument.setOwner(this);
}

ElementReferencer::~ElementReferencer()
{
    // The tool lists observed may notify from the data thread until the
    // views have left them.
    invalidator.unobserveAll();
    unobserveAll();
    referencedDocument.set(nullptr, false);
    space.clear();
}

qix::ClassGenerator* ElementReferencer::createGenerator()
{
    return new ReferencerClassGenerator();
}

// --- the target ------------------------------------------------------------------------------------

Element* ElementReferencer::lockTargetFor(bool sharedTarget) const
{
    if (targetLocked)
    {
        cyclicReference = true;
        return nullptr;
    }
    Element* target = sharedTarget ? castTo<Element>(address.getTarget()) : getCopy();
    if (target != nullptr)
        targetLocked = true;
    return target;
}

Element* ElementReferencer::lockTarget(bool sharedTarget)
{
    return lockTargetFor(sharedTarget);
}

Element* ElementReferencer::getCopy() const
{
    return castTo<Element>(space.getRootElement());
}

qix::Class* ElementReferencer::getElementClass() const
{
    const qix::Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("element") : nullptr;
}

// --- life cycle ------------------------------------------------------------------------------------

bool ElementReferencer::activate()
{
    {
        const TargetLock target(*this, shared.getValue());
        if (target.get() != nullptr)
            target.get()->setActivation(State::active);
    }
    activated = true;
    return true;
}

void ElementReferencer::deactivate()
{
    if (shared.getValue())
    {
        const Document* document = referencedDocument.get();
        if (document == nullptr || document->numGraphicsUsers.getValue() != 1)
        {
            activated = false;
            return;
        }
    }
    {
        const TargetLock target(*this, shared.getValue());
        if (target.get() != nullptr)
            target.get()->setActivation(State::inactive);
    }
    activated = false;
}

bool ElementReferencer::preload()
{
    if (shared.getValue())
        updateDocumentGraphicsUser();
    else
    {
        instantiateCopy();
        mirrorVariables();
    }
    preloaded = true;
    return true;
}

void ElementReferencer::unload()
{
    if (Document* document = referencedDocument.get())
    {
        document->removeGraphicsUser();
        referencedDocument.set(nullptr, true);
    }
    dropCopy();
    preloaded = false;
}

double ElementReferencer::update(const FrameInformation& frame)
{
    if (variablesPending)
    {
        mirrorVariables();
        variablesPending = false;
    }
    address.refresh();
    if (!activated || shared.getValue())
        return 0.0;
    if (Element* copy = getCopy())
    {
        copyContext.frameInformation.time.setValue(frame.time.getValue(), false);
        copyContext.frameInformation.deltaTime.setValue(frame.deltaTime.getValue(), false);
        copyContext.frameInformation.number.setValue(frame.number.getValue(), false);
        copy->callUpdate(frame);
        return copy->frameProfileTime.getValue();
    }
    if (copyRefused)
        return 0.0;
    instantiateCopy();
    variablesPending = true;
    return 0.0;
}

bool ElementReferencer::checkValidity(qix::SuccessStatus& result)
{
    if (address.isExternal())
    {
        const juce::String& path = address.file.path.getValue();
        if (path.isEmpty())
        {
            result.setError("No selected file");
            return false;
        }
        if (address.file.getTarget(false) == nullptr)
        {
            result.setError("Could not find file " + path);
            return false;
        }
    }
    else
    {
        if (address.elementPointer.isEmpty())
        {
            result.setError("Unspecified reference");
            return false;
        }
        const Element* holder = castTo<Element>(getOwner());
        if (holder != nullptr && holder->isActive())
        {
            if (address.elementPointer.get() == nullptr)
            {
                result.setError("Could not find target element");
                return false;
            }
            if (address.getTarget() == nullptr)
            {
                result.setError("Could not find reference target");
                return false;
            }
        }
    }
    if (cyclicReference)
    {
        cyclicReference = false;
        result.setError("Cyclic reference dependencies");
        return false;
    }
    return true;
}

qix::Percentage* ElementReferencer::getIntensityVariable() const
{
    for (int i = 0; i < dynamicVariables.size(); ++i)
    {
        const qix::DynamicVariable* variable = dynamicVariables.getElement(i);
        if (variable == nullptr)
            continue;
        auto* value = castTo<qix::Percentage>(variable->getValue());
        const juce::String name = variable->getFriendlyName();
        if (value != nullptr && (name == "intensity" || name == "opacity"))
            return value;
    }
    return nullptr;
}

qix::Object* ElementReferencer::findTransport() const
{
    for (int i = 0; i < dynamicVariables.size(); ++i)
        if (const qix::DynamicVariable* variable = dynamicVariables.getElement(i))
            if (isOfClassNamed(variable->getValue(), "CueTransport"))
                return variable->getValue();
    return nullptr;
}

uint64_t ElementReferencer::getChangeCount() const
{
    // Asked while the target is drawn (the stamp of its frame buffer sums
    // the counts of the tree around it): no cycle. Asked again while its own
    // count is taken: the target holds the reference, a cycle.
    if (targetLocked && !countingChanges)
        return 1;
    const Element* target = lockTargetFor(shared.getValue());
    if (target == nullptr)
        return 1;
    countingChanges = true;
    const uint64_t count = target->getChangeCount() + 1;
    countingChanges = false;
    targetLocked = false;
    return count;
}

juce::String ElementReferencer::toString() const
{
    const juce::String text = address.toString();
    return shared.getValue() ? "[[" + text + "]]" : "[" + text + "]";
}

// --- copies ------------------------------------------------------------------------------------------

bool ElementReferencer::isCopiedAbove(const Element* target) const
{
    int depth = 0;
    for (const qix::Object* holder = this; holder != nullptr && depth < maxOwnerDepth; ++depth)
    {
        const auto* local = dynamic_cast<const LocalElementObjectSpace*>(holder->getSpace());
        if (local == nullptr)
            return false;
        const auto* above = dynamic_cast<const ElementReferencer*>(local->getOwner());
        if (above == nullptr)
            return false;
        if (above->address.getTarget() == target)
            return true;
        holder = above;
    }
    return false;
}

void ElementReferencer::instantiateCopy()
{
    if (address.isExternal())
        address.file.updateFileUser();
    const TargetLock target(*this, true);
    if (target.get() == nullptr)
        return;
    // A copy that would hold a referencer copying the same element again
    // would do so without end.
    if (isCopiedAbove(target.get()))
    {
        cyclicReference = true;
        copyRefused = true;
        return;
    }
    Element* copy = target.get()->duplicate(nullptr);
    if (copy == nullptr)
        return;
    copyContext.document.set(findDocument(target.get()), false);
    space.setRenderingContext(&copyContext);
    if (!space.setRootElement(copy, getSpace(), activated))
        qix::Ref<qix::Object> drop(copy);
}

void ElementReferencer::dropCopy()
{
    copyRefused = false;
    if (space.hasRootElement())
        space.clearRootElement();
}

void ElementReferencer::updateDocumentGraphicsUser()
{
    Document* wanted = nullptr;
    if (shared.getValue() && address.isExternal())
        if (qix::Object* target = address.getTarget())
            wanted = findDocument(target->getOwner());
    Document* current = referencedDocument.get();
    if (wanted == current)
        return;
    if (current != nullptr)
        current->removeGraphicsUser();
    if (wanted != nullptr)
    {
        if (wanted->numGraphicsUsers.getValue() == 0)
            if (auto* target = castTo<Element>(address.getTarget()))
                target->setActivation(activated ? State::active : State::inactive);
        wanted->addGraphicsUser();
    }
    referencedDocument.set(wanted, true);
}

// --- variables -----------------------------------------------------------------------------------------

void ElementReferencer::declareTargetVariables(qix::DynamicVariableDeclarator& declarator)
{
    const TargetLock target(*this, true);
    if (target.get() == nullptr)
        return;
    if (qix::Object* cue = heldOfClassNamed(target.get(), "mainAnimation", "TimelineCue"))
        if (qix::Object* transport = transportOfCue(cue))
            if (qix::Class* variableClass = transportVariableClass())
                declarator.declare(transport->getFriendlyName(), transport, transport, {}, variableClass);
    if (auto* annotated = castTo<AnnotatedElement>(target.get()))
        declareTools(declarator, annotated->tools, 0);
}

qix::Object* ElementReferencer::findVariableSource(const qix::DynamicVariable& variable, Element& target)
{
    const juce::String name = variable.getFriendlyName();
    if (name == "Transport")
        return transportOfCue(heldOfClassNamed(&target, "mainAnimation", "TimelineCue"));
    auto* annotated = castTo<AnnotatedElement>(&target);
    if (annotated == nullptr)
        return nullptr;
    for (int i = 0; i < annotated->tools.size(); ++i)
        if (Tool* tool = annotated->tools[i]; tool != nullptr && tool->getFriendlyName() == name)
        {
            if (auto* exposable = dynamic_cast<ExposableTool*>(tool))
                return exposable->getExposedObject();
            break;
        }
    for (int t = 0; t < annotated->tools.size(); ++t)
    {
        Tool* tool = annotated->tools[t];
        qix::ObjectOwnedVector* elements = bankElementsOf(tool);
        if (elements == nullptr)
            continue;
        for (qix::Object* object : elements->getElements())
            if (auto* exposable = dynamic_cast<ExposableTool*>(object);
                exposable != nullptr && exposable->getFriendlyName() == name)
                return exposable->getExposedObject();
        if (isOfClassNamed(tool, "AnimationBank"))
            for (qix::Object* object : elements->getElements())
                if (auto* cue = castTo<Element>(object); cue != nullptr && isOfClassNamed(cue, "Cue")
                                                         && isExposedAndNotInactive(*cue)
                                                         && cue->getFriendlyName() == name)
                    return transportOfCue(cue);
    }
    return nullptr;
}

void ElementReferencer::mirrorVariables()
{
    const bool sharedTarget = shared.getValue();
    const TargetLock target(*this, sharedTarget);
    if (target.get() == nullptr)
    {
        for (int i = 0; i < dynamicVariables.size(); ++i)
            if (qix::DynamicVariable* variable = dynamicVariables.getElement(i))
                variable->setTarget(nullptr, false);
        return;
    }
    const qix::Class* elementClass = Element::getStaticClass();
    for (int i = 0; i < dynamicVariables.size(); ++i)
    {
        qix::DynamicVariable* variable = dynamicVariables.getElement(i);
        if (variable == nullptr)
            continue;
        qix::Object* source = findVariableSource(*variable, *target.get());
        if (source == nullptr)
            continue;
        auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(source);
        const qix::Class* held = pointer != nullptr ? pointer->getTargetClass() : nullptr;
        if (held == nullptr || elementClass == nullptr || !held->inheritsFrom(elementClass))
        {
            variable->setTarget(source, !sharedTarget);
            continue;
        }
        if (sharedTarget)
        {
            variable->setTarget(source, false);
            continue;
        }
        // The copy uses, by shared reference, the element that the
        // reference's own variable holds.
        qix::Class* referenceClass = findReferenceClass(held);
        auto* value = dynamic_cast<qix::ObjectOwnedPointer*>(variable->getValue());
        // Only an element of the pointer's class may take the place.
        if (referenceClass == nullptr || value == nullptr || !referenceClass->inheritsFrom(held))
            continue;
        qix::Object* made = referenceClass->createObject(nullptr);
        ElementReferencer* inner = made != nullptr ? referencerOf(made) : nullptr;
        if (inner == nullptr)
        {
            if (made != nullptr)
                made->destroy();
            continue;
        }
        inner->shared.setValue(true, false);
        inner->address.setInternalElement(value);
        pointer->set(made, true);
    }
}

void ElementReferencer::redeclareVariables()
{
    dynamicVariables.updateVariables();
}

void ElementReferencer::observeTargetTools()
{
    // The lists to observe now. One observed already stays observed: a
    // list that is telling its observers of a change would otherwise call
    // the invalidator again, newly added, for the same change.
    std::vector<qix::Object*> wanted;
    {
        const TargetLock target(*this, true);
        if (auto* annotated = castTo<AnnotatedElement>(target.get()))
            collectWatched(annotated->tools, wanted, 0);
    }
    invalidator.observeOnly(wanted);
}

void ElementReferencer::DynamicVariablesInvalidator::observeOnly(const std::vector<qix::Object*>& lists)
{
    // A list deleted meanwhile has left the observed ones by itself; its
    // address is only compared here.
    for (qix::Object* list : observedLists)
        if (std::find(lists.begin(), lists.end(), list) == lists.end() && isObserving(list))
            unobserve(list);
    for (qix::Object* list : lists)
        if (!isObserving(list))
            declare(list);
    observedLists = lists;
}

void ElementReferencer::DynamicVariablesInvalidator::objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/)
{
    if (referencer.hasFlag(Destroying))
        return;
    referencer.redeclareVariables();
    referencer.observeTargetTools();
}

// --- object and view ---------------------------------------------------------------------------------

void ElementReferencer::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (!hasFlag(Destroying))
    {
        const bool targetChanged = variable == &address && origin == &address.target;
        const bool reloaded = variable == &reloadInstance;
        if (isDataServiceThread())
        {
            if (targetChanged || reloaded)
            {
                unobserveAll();
                if (auto* annotated = castTo<AnnotatedElement>(address.getTarget()))
                    observe(&annotated->tools, true);
            }
            else if (invalidator.getNumObserved() == 0)
                observeTargetTools();
        }
        else if (isRenderingServiceThread())
        {
            if (variable == &shared || reloaded || targetChanged)
            {
                dropCopy();
                if (preloaded)
                {
                    updateDocumentGraphicsUser();
                    if (!shared.getValue())
                        instantiateCopy();
                }
                variablesPending = true;
            }
            else if (variable == &dynamicVariables)
                variablesPending = true;
        }
    }
    Object::variableChanged(variable, origin);
}

void ElementReferencer::objectChanged(qix::Object* observed, qix::Object* /*origin*/)
{
    if (hasFlag(Destroying) || observed == nullptr)
        return;
    redeclareVariables();
    observeTargetTools();
}

bool ElementReferencer::declareVariableDependencies(const qix::Object* variable,
                                                    qix::VariableDependenciesDeclarator& declarator) const
{
    const bool editable = Object::declareVariableDependencies(variable, declarator);
    if (variable != &shared)
        return editable;
    return editable && canShareReferences(getElementClass());
}

// --- the generated classes ----------------------------------------------------------------------------

qix::Class* ReferencerClassGenerator::ReferencerClass::getBaseClass()
{
    return resolveClassExpression("ElementReferencer");
}

qix::Object* ReferencerClassGenerator::ReferencerClass::createInstance() const
{
    return new ElementReferencer();
}

void ReferencerClassGenerator::ReferencerClass::declareVariables(qix::ExecutionContext& context)
{
    qix::StateMap attributes;
    attributes.set("advanced", new qix::State(true));
    declareVariable(context, "ElementAddress(element)", "address", false, attributes);
}

qix::Object* ReferencerClassGenerator::ReferencerClass::getVariable(qix::Object* instance, int index) const
{
    const qix::Class* base = getBaseClassIfKnown();
    const int inherited = base != nullptr ? base->getNumVariables() : 0;
    if (index < inherited)
        return Class::getVariable(instance, index);
    auto* referencer = dynamic_cast<ElementReferencer*>(instance);
    if (referencer == nullptr || index != inherited)
        return nullptr;
    return &referencer->address;
}

bool ReferencerClassGenerator::ReferencerClass::isVariableAtFixedPlace(int index) const
{
    const qix::Class* base = getBaseClassIfKnown();
    if (base == nullptr)
        return false;
    const int inherited = base->getNumVariables();
    if (index < inherited)
        return index >= 0 && base->isVariableAtFixedPlace(index);
    return index == inherited;
}

void ReferencerClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("element", "Object");
}

// --- reference classes ---------------------------------------------------------------------------------

qix::Class* findReferenceClass(const qix::Class* elementClass)
{
    int depth = 0;
    for (qix::Class* c = const_cast<qix::Class*>(elementClass); c != nullptr && depth < maxOwnerDepth;
         c = c->getBaseClass(), ++depth)
        if (qix::Class* reference = qix::findClass("Reference" + c->getName());
            reference != nullptr && !reference->isAbstract())
            return reference;
    return nullptr;
}

bool canShareReferences(const qix::Class* elementClass)
{
    const qix::Class* reference = findReferenceClass(elementClass);
    return reference != nullptr && reference->getBooleanAttribute("canShareReferences", false);
}
} // namespace kavel
