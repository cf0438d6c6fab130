#include <KavelSDK/Element/Element.h>

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsOutput.h>
#include <graphics/GraphicsTimer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/state/DynamicVariable.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Seed.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/runtime/Service.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/core/VariableDependencies.h>

#include <algorithm>
#include <vector>

namespace kavel
{
namespace
{
using State = qix::ActivationState;

// Added per listed child so that adding, removing or switching one changes the
// parent's count even when the child's own counter does not move.
constexpr uint64_t presentChildTerm = 166451;
constexpr uint64_t listedChildTerm = 5186;

// Sets the element guard on a state variable for as long as it lives; a guard
// that was already set stays.
class GuardScope
{
public:
    explicit GuardScope(qix::Object& guarded) : variable(guarded), wasSet(Element::isGuarded(guarded))
    {
        variable.setFlag(Element::guardFlags, true);
    }
    ~GuardScope()
    {
        if (!wasSet)
            variable.setFlag(Element::guardFlags, false);
    }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    qix::Object& variable;
    const bool wasSet;
};

Element* nearestElementAbove(const qix::Object* object)
{
    int depth = 0;
    for (qix::Object* o = object != nullptr ? object->getOwner() : nullptr; o != nullptr && depth < maxOwnerDepth;
         o = o->getOwner(), ++depth)
        if (auto* e = qix::Object::castTo<Element>(o))
            return e;
    return nullptr;
}

bool inherits(const qix::Class* declared, const qix::Class* base)
{
    return declared != nullptr && base != nullptr && declared->inheritsFrom(base);
}

// The kind of child a holder carries, by its declared class and, for
// containers, by the class of what they hold.
bool classifyHolder(qix::Object* holder, const qix::Class* declared, Element::ChildKind& kind)
{
    const qix::Class* elementClass = Element::getStaticClass();
    if (holder == nullptr || declared == nullptr || elementClass == nullptr)
        return false;
    if (declared->inheritsFrom(elementClass))
    {
        kind = Element::ChildKind::embedded;
        return true;
    }
    if (inherits(declared, qix::DynamicVariableVector::getStaticClass()))
    {
        kind = Element::ChildKind::dynamicVariables;
        return true;
    }
    if (inherits(declared, qix::ObjectOwnedPointer::getStaticClass()))
    {
        auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(holder);
        if (pointer != nullptr && inherits(pointer->getTargetClass(), elementClass))
        {
            kind = Element::ChildKind::ownedPointer;
            return true;
        }
        return false;
    }
    if (inherits(declared, qix::ObjectOwnedVector::getStaticClass()))
    {
        auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(holder);
        if (vector != nullptr && inherits(vector->getElementClass(), elementClass))
        {
            kind = Element::ChildKind::ownedVector;
            return true;
        }
        return false;
    }
    if (inherits(declared, qix::ObjectMap::getStaticClass()))
    {
        auto* map = dynamic_cast<qix::ObjectMap*>(holder);
        if (map != nullptr && inherits(map->getValueClass(), elementClass))
        {
            kind = Element::ChildKind::map;
            return true;
        }
    }
    return false;
}

// The element a dynamic variable stands for: the player of a standalone
// transport, else the element its owned pointer holds.
Element* elementOfDynamicVariable(const qix::Object* variable)
{
    const auto* dynamic = dynamic_cast<const qix::DynamicVariable*>(variable);
    if (dynamic == nullptr)
        return nullptr;
    qix::Object* value = dynamic->getValue();
    if (value == nullptr)
        return nullptr;
    if (isOfClassNamed(value, "StandalonePlayableCueTransport"))
    {
        auto* player = dynamic_cast<qix::ObjectOwnedPointer*>(value->getVariableByName("player"));
        return player != nullptr ? qix::Object::castTo<Element>(player->get()) : nullptr;
    }
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(value))
        return qix::Object::castTo<Element>(pointer->get());
    return nullptr;
}

bool scanForSolo(const qix::ObjectOwnedVector& vector)
{
    for (qix::Object* o : vector.getElements())
        if (auto* e = qix::Object::castTo<Element>(o); e != nullptr && e->solo.getValue())
            return true;
    return false;
}

// Each element of a list asks, when it decides whether to be active, whether
// one of its siblings is solo. A pass that activates or loads the elements of
// a list one after another opens a scope, within which the answer is kept per
// list: once per pass instead of once per sibling. An answer is dropped when a
// solo switch changes or the list's elements change, and is not trusted when
// the list's size differs from the one it was taken at.
class SoloScanScope
{
public:
    SoloScanScope() { ++memo().depth; }
    ~SoloScanScope()
    {
        if (--memo().depth == 0)
            memo().answers.clear();
    }
    SoloScanScope(const SoloScanScope&) = delete;
    SoloScanScope& operator=(const SoloScanScope&) = delete;

    static bool anySoloIn(const qix::ObjectOwnedVector& vector)
    {
        Memo& m = memo();
        if (m.depth == 0)
            return scanForSolo(vector);
        const int size = vector.size();
        for (Answer& answer : m.answers)
            if (answer.vector == &vector)
            {
                if (answer.size != size)
                {
                    answer.size = size;
                    answer.anySolo = scanForSolo(vector);
                }
                return answer.anySolo;
            }
        const bool anySolo = scanForSolo(vector);
        m.answers.push_back({&vector, size, anySolo});
        return anySolo;
    }

    static void forgetAnswers() { memo().answers.clear(); }

private:
    struct Answer
    {
        const qix::ObjectOwnedVector* vector;
        int size;
        bool anySolo;
    };
    // A pass touches the lists of one element at a time, nested as deep as
    // the tree: a short list of answers is searched faster than a map.
    struct Memo
    {
        int depth = 0;
        std::vector<Answer> answers;
    };
    static Memo& memo()
    {
        thread_local Memo m;
        return m;
    }
};

juce::String rawPathOf(const Element& element)
{
    Element* parent = element.getParentElement();
    const juce::String own =
        (parent != nullptr && parent->getContentElement() == &element) ? juce::String() : element.getFriendlyName();
    const juce::String parentPart = parent != nullptr ? rawPathOf(*parent) : juce::String();
    if (parentPart.isNotEmpty() && own.isNotEmpty())
        return parentPart + " -> " + own;
    return parentPart.isNotEmpty() ? parentPart : own;
}

// An attribute of the declaration an object is held under, else of its class.
bool treeAttribute(const qix::Object& object, const char* name, bool defaultValue)
{
    const qix::VariableSignature* declaration = object.getDeclaration();
    const qix::Class* c = object.getClass();
    if (c == nullptr)
        return declaration != nullptr ? declaration->attributes.getBoolean(name, defaultValue) : defaultValue;
    return c->getBooleanAttribute(name, defaultValue, declaration != nullptr ? &declaration->attributes : nullptr);
}

// Every child element of the element, in child-list order. The life cycle
// walks children with it directly: the per-frame pass calls it for every
// element, where a call through a std::function per child would cost more
// than the visit of a leaf.
template <class Visit>
void visitChildren(const Element& element, Visit&& visit)
{
    using ChildKind = Element::ChildKind;
    for (const Element::ChildSlot& slot : element.getChildSlots())
    {
        switch (slot.kind)
        {
            case ChildKind::embedded:
                if (auto* e = qix::Object::castTo<Element>(slot.holder))
                    visit(*e);
                break;
            case ChildKind::ownedPointer:
                if (auto* e = qix::Object::castTo<Element>(static_cast<qix::ObjectOwnedPointer*>(slot.holder)->get()))
                    visit(*e);
                break;
            case ChildKind::ownedVector: {
                auto* vector = static_cast<qix::ObjectOwnedVector*>(slot.holder);
                // The size is read again after each child: a child's step may
                // add to or remove from the vector.
                for (int i = 0; i < vector->size(); ++i)
                    if (auto* e = qix::Object::castTo<Element>(vector->getElement(i)))
                        visit(*e);
                break;
            }
            case ChildKind::map: {
                std::vector<Element*> values;
                for (const auto& entry : static_cast<qix::ObjectMap*>(slot.holder)->getEntries())
                    if (auto* e = qix::Object::castTo<Element>(entry.second))
                        values.push_back(e);
                for (Element* e : values)
                    visit(*e);
                break;
            }
            case ChildKind::dynamicVariables: {
                auto* vector = static_cast<qix::ObjectOwnedVector*>(slot.holder);
                for (int i = 0; i < vector->size(); ++i)
                    if (Element* e = elementOfDynamicVariable(vector->getElement(i)))
                        visit(*e);
                break;
            }
        }
    }
}
} // namespace

//==============================================================================
void setQuietly(qix::ActivationState& variable, int64_t value, bool guarded)
{
    qix::ScopedVolatileTransaction quiet(&variable);
    if (!guarded)
    {
        variable.setValue(value);
        return;
    }
    GuardScope guard(variable);
    variable.setValue(value);
}

bool isOfClassNamed(const qix::Object* object, const juce::String& className)
{
    if (object == nullptr)
        return false;
    const qix::Class* named = qix::findClass(className);
    const qix::Class* actual = object->getClass();
    return named != nullptr && actual != nullptr && actual->inheritsFrom(named);
}

qix::Object* findSelfOrAncestorOfClassNamed(const qix::Object* object, const juce::String& className)
{
    const qix::Class* named = qix::findClass(className);
    if (named == nullptr)
        return nullptr;
    int depth = 0;
    for (const qix::Object* o = object; o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (const qix::Class* c = o->getClass(); c != nullptr && c->inheritsFrom(named))
            return const_cast<qix::Object*>(o);
    return nullptr;
}

qix::Object* findEnclosingDocument(const qix::Object* object)
{
    return findSelfOrAncestorOfClassNamed(object, "Document");
}

bool isDocumentContent(const qix::Object* element)
{
    const qix::Object* owner = element != nullptr ? element->getOwner() : nullptr;
    return owner != nullptr && isOfClassNamed(owner->getOwner(), "Document");
}

//==============================================================================
Element::Element()
    : loading(loadingIsActive),
      activation(activationIsActive),
      status(),
      editable(),
      frameProfileTime(0.0),
      frameProfileRendered(false)
{
}

Element::~Element() = default;

// --- child list ------------------------------------------------------------------

std::span<const Element::ChildSlot> Element::getChildSlots() const
{
    if (childSlotsLayout != childSlotsUnbuilt)
        return getBuiltChildSlots();
    childSlotsLayout = 0;
    std::vector<ChildSlot> childSlots;
    const int count = getNumVariables();
    for (int i = numElementVariables; i < count; ++i)
    {
        qix::Object* variable = getVariable(i);
        if (variable == nullptr)
            continue;
        const qix::VariableSignature* declaration = getVariableDeclaration(i);
        ChildKind kind{};
        if (declaration != nullptr && classifyHolder(variable, declaration->declaredClass, kind))
        {
            childSlots.push_back({variable, kind});
            continue;
        }
        // One level into plain members, no further.
        const int inner = variable->getNumVariables();
        for (int j = 0; j < inner; ++j)
        {
            const qix::VariableSignature* d = variable->getVariableDeclaration(j);
            qix::Object* sub = variable->getVariable(j);
            if (d != nullptr && classifyHolder(sub, d->declaredClass, kind))
                childSlots.push_back({sub, kind});
        }
    }
    if (childSlots.size() <= inlineChildSlotCapacity)
    {
        std::copy(childSlots.begin(), childSlots.end(), inlineChildSlots);
        childSlotsLayout = static_cast<uint8_t>(childSlots.size());
    }
    else
        moreChildSlots = std::move(childSlots);
    return getBuiltChildSlots();
}

void Element::forEachChild(const std::function<void(Element&)>& visit) const
{
    visitChildren(*this, visit);
}

// --- virtual operations ------------------------------------------------------------

uint32_t Element::getTypeColour() const
{
    if (getOwner() != nullptr && dynamic_cast<qix::ObjectOwnedVector*>(getOwner()) == nullptr)
        if (Element* parent = getParentElement())
            return parent->getTypeColour();
    return 0xFFFFFFFFu;
}

bool Element::isLoadedFor(const qix::Object* requester) const
{
    return !(requester != nullptr && requester->getSpace() == getSpace() && loading.getValue() != State::active);
}

bool Element::hasIndependentActivation() const
{
    qix::Object* owner = getOwner();
    if (owner == nullptr)
        return false;
    if (dynamic_cast<qix::ObjectOwnedVector*>(owner) != nullptr || dynamic_cast<qix::ObjectMap*>(owner) != nullptr)
        return true;
    if (owner == getSpace())
        return true;
    return isDocumentContent(this);
}

bool Element::isActiveFor(const qix::Object* requester) const
{
    if (requester == nullptr || requester->getSpace() == nullptr || requester->getSpace() != getSpace())
        return true;
    return isLoadedFor(requester) && activation.getValue() == State::active;
}

bool Element::canEditVariables(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::ActivationState*>(&editable));
    return editable.getValue() == State::active;
}

qix::Percentage* Element::getIntensityVariable() const
{
    if (auto* opacity = castTo<qix::Percentage>(getVariableByName("opacity")))
        return opacity;
    return castTo<qix::Percentage>(getVariableByName("intensity"));
}

qix::Object* Element::findTransport() const
{
    if (Element* content = getContentElement(); content != nullptr && content != this)
        if (qix::Object* found = content->findTransport())
            return found;
    const int count = getNumVariables();
    for (int i = numElementVariables; i < count; ++i)
    {
        qix::Object* variable = getVariable(i);
        if (isOfClassNamed(variable, "CueTransport"))
            return variable;
        if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(variable))
            if (auto* held = castTo<Element>(pointer->get()))
                if (qix::Object* found = held->findTransport())
                    return found;
    }
    return nullptr;
}

void Element::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::StringObject*>(&label));
    if (isDocumentContent(this))
        if (qix::Object* name = getOwner()->getOwner()->getVariableByName("name"))
            declarator.declare(name);
    AddPresetDependencyToVariableDependencies throughSelector(declarator);
    const_cast<ElementPresetSelector&>(preset).declarePresetDependencies(throughSelector);
}

void Element::accept(ElementVisitor& visitor)
{
    visitor.visitElement(*this);
}

uint64_t Element::getChangeCount() const
{
    // Unsigned arithmetic: the sum wraps around on 64 bits.
    uint64_t count = getNumChanges() - loading.getNumChanges() - activation.getNumChanges()
                     - frameProfileTime.getNumChanges() - frameProfileRendered.getNumChanges();
    const auto addListed = [&count](const Element* e) {
        if (e == nullptr)
            return;
        if (e->activation.getValue() == State::active)
            count += e->getChangeCount() + presentChildTerm;
        count += e->activation.getNumChanges() + listedChildTerm;
    };
    for (const ChildSlot& slot : getChildSlots())
    {
        switch (slot.kind)
        {
            case ChildKind::embedded:
                if (auto* e = castTo<Element>(slot.holder))
                    count += e->getChangeCount();
                break;
            case ChildKind::ownedPointer:
                if (auto* e = castTo<Element>(static_cast<qix::ObjectOwnedPointer*>(slot.holder)->get()))
                    count += e->getChangeCount() + presentChildTerm;
                break;
            case ChildKind::ownedVector:
                for (qix::Object* o : static_cast<qix::ObjectOwnedVector*>(slot.holder)->getElements())
                    addListed(castTo<Element>(o));
                break;
            case ChildKind::dynamicVariables:
                for (qix::Object* o : static_cast<qix::ObjectOwnedVector*>(slot.holder)->getElements())
                    addListed(elementOfDynamicVariable(o));
                break;
            case ChildKind::map: break;
        }
    }
    return count;
}

void Element::preUpdate(const FrameInformation& /*frame*/)
{
    if (!isProfilingOn() || !isProfiled())
        return;
    const double measured = timingHistory != nullptr ? timingHistory->lastMeasuredTime : 0.0;
    frameProfileTime.setValue(std::max(measured, 0.0));
}

void Element::update(const FrameInformation& /*frame*/)
{
    if (checkValidity(status))
        status.set(qix::SuccessState::success, {});
}

bool Element::checkValidity(qix::SuccessStatus& result)
{
    const qix::Class* c = getClass();
    if (c == nullptr)
        return true;
    if (c != deprecationCheckedClass)
    {
        deprecationCheckedClass = c;
        classIsDeprecated = c->getBooleanAttribute("deprecated", false);
    }
    if (!classIsDeprecated)
        return true;
    juce::String message = c->getFriendlyName() + " is deprecated.";
    const juce::String more = c->getTextAttribute("deprecationMessage");
    if (more.isNotEmpty())
        message += " " + more + ".";
    result.setWarning(message);
    return false;
}

juce::String Element::getDefaultFriendlyName() const
{
    const juce::String presetName = preset.getCurrentPresetName();
    if (presetName.isNotEmpty() && presetName != "Default")
        return presetName;
    return getClassFriendlyName();
}

// --- life cycle ----------------------------------------------------------------------

double Element::getFrameTime() const
{
    const FrameInformation* frame = getFrameInformation();
    return frame != nullptr ? frame->time.getValue() : 0.0;
}

bool Element::isProfilingOn() const
{
    const Engine* withEngine = getEngine();
    return withEngine != nullptr && withEngine->configuration.general.profile.getValue();
}

void Element::preloadAndActivate(Engine* withEngine, bool registerForUpdates)
{
    applyLoadingState(withEngine);
    updateActivation();
    if (registerForUpdates)
        if (RenderingContext* context = getRenderingContext())
            context->registerElement(this);
}

void Element::applyLoadingState(Engine* withEngine)
{
    if (loading.getValue() == State::active)
        preload(withEngine);
    else
        unload(true);
}

void Element::preload(Engine* withEngine)
{
    if (engine == nullptr)
        engine = withEngine;
    visitChildren(*this, [withEngine](Element& child) {
        if (!isGuarded(child.loading) && child.loading.getValue() == State::activationRequested
            && child.isLoadAllowedByParent())
            setQuietly(child.loading, State::active, true);
        if (child.loading.getValue() == State::active && !child.isLoaded())
            child.preload(withEngine);
    });
    if (isLoaded())
        return;
    loadTime = getFrameTime();
    if (onPreload())
        return;
    qix::getCurrentExecutionContext().error("Preload failure on " + getClassFriendlyName() + " " + getPath());
    loading.setValue(State::activationRequested);
    loadTime = -1.0;
}

void Element::unload(bool withChildren)
{
    if (isLoaded())
    {
        deactivate(true, true);
        loadTime = -1.0;
        onUnload();
    }
    if (withChildren)
        visitChildren(*this, [](Element& child) {
            if (child.loading.getValue() == State::active)
                child.loading.setValue(State::activationRequested);
        });
    engine = nullptr;
    graphicsContext = nullptr;
    renderingContext = nullptr;
}

bool Element::activate()
{
    setQuietly(loading, State::active, true);
    // A loaded element's children were preloaded with it; going over them
    // again here would retry, in the same pass, a child whose preload has
    // just failed, and report that failure twice.
    if (!isLoaded())
        preload(getEngine());
    activationTime = getFrameTime();
    const int count = getNumVariables();
    for (int i = 0; i < count; ++i)
        if (auto* seed = castTo<qix::Seed>(getVariable(i)))
        {
            if (seed->incrementAtActivation.getValue())
                seed->value.setValue(seed->value.getValue() + 1);
            break;
        }
    if (onActivate())
    {
        refreshActivationState(true);
        const SoloScanScope soloScan;
        visitChildren(*this, [](Element& child) {
            if (!child.isActive() && child.shouldBeActive())
                child.activate();
        });
        return true;
    }
    activationTime = -1.0;
    refreshActivationState(false);
    return false;
}

void Element::deactivate(bool refresh, bool withChildren)
{
    if (!isActive())
        return;
    if (withChildren)
        visitChildren(*this, [refresh](Element& child) { child.deactivate(refresh, true); });
    lastUpdatedFrame = -1;
    activationTime = -1.0;
    frameProfileTime.setValue(0.0);
    frameProfileRendered.setValue(false);
    onDeactivate();
    if (refresh)
        refreshActivationState(false);
}

bool Element::shouldBeActive() const
{
    if (!isLoaded())
        return false;
    if (hasIndependentActivation() && activation.getValue() == State::inactive)
        return false;
    if (Element* parent = getParentElement())
        if (!parent->isActive() || !parent->isActiveFor(this))
            return false;
    if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(getOwner());
        vector != nullptr && SoloScanScope::anySoloIn(*vector))
        return solo.getValue();
    return true;
}

void Element::updateActivation()
{
    if (isGuarded(activation))
        return;
    GuardScope guard(activation);
    const bool should = shouldBeActive();
    const bool is = isActive();
    if (should && !is)
        activate();
    else if (!should && is)
        deactivate(true, true);
    else if (!should)
        refreshActivationState(false);
}

void Element::refreshActivationState(bool isActiveNow)
{
    const int64_t current = activation.getValue();
    int64_t next = current;
    if (hasIndependentActivation())
    {
        if (current == State::active && !isActiveNow)
            next = State::activationRequested;
        else if (current == State::activationRequested && isActiveNow)
            next = State::active;
    }
    else if (!isActiveNow)
        next = State::activationRequested;
    else
    {
        Element* parent = getParentElement();
        next = (parent != nullptr && !parent->isActiveFor(this)) ? State::activationRequested : State::active;
    }
    if (next != current)
        setQuietly(activation, next, false);
}

bool Element::isLoadAllowedByParent() const
{
    Element* parent = getParentElement();
    return parent == nullptr || parent->isLoadedFor(this);
}

void Element::callUpdate(const FrameInformation& frame)
{
    if (!isLoaded())
        preloadAndActivate(getEngine(), false);
    if (!isActivationOn())
        return;
    preUpdate(frame);
    visitChildren(*this, [&frame](Element& child) {
        if (child.isActivationOn())
            child.callUpdate(frame);
    });
    if (isProfilingOn())
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        update(frame);
        if (timingHistory == nullptr)
            timingHistory = std::make_unique<TimingHistory>();
        timingHistory->cpuTime += juce::Time::getMillisecondCounterHiRes() - start;
    }
    else
        update(frame);
    lastUpdatedFrame = frame.number.getValue();
}

void Element::deactivateAndUnload()
{
    if (RenderingContext* context = getRenderingContext())
        context->unregisterElement(this);
    if (isActive())
        deactivate(false, true);
    unload(true);
}

void Element::setActive(bool on)
{
    const auto whenOn = [this]() -> int64_t {
        Element* parent = getParentElement();
        return (parent != nullptr && parent->activation.getValue() != State::active) ? State::activationRequested
                                                                                     : State::active;
    };
    activation.setValue(on ? whenOn() : (hasIndependentActivation() ? int64_t{State::inactive} : whenOn()));
}

Element::TimingHistory::TimingHistory() = default;
Element::TimingHistory::~TimingHistory() = default;

void Element::beginTiming()
{
    if (!isProfilingOn())
        return;
    frameProfileRendered.setValue(true);
    if (timingDepth++ != 0)
        return;
    graphics::GraphicsContext* context = getGraphicsContext();
    if (context == nullptr)
        return;
    if (timingHistory == nullptr)
        timingHistory = std::make_unique<TimingHistory>();
    TimingHistory& history = *timingHistory;
    rollTimingOver(context->getFrameIndex());
    auto& timers = history.lists[history.currentList];
    if (history.nextTimer >= timers.size())
    {
        graphics::GraphicsTimer* made = context->createTimer();
        if (made == nullptr)
            return;
        timers.emplace_back(made);
    }
    history.measuring = true;
    timers[history.nextTimer]->begin();
}

void Element::endTiming()
{
    if (!isProfilingOn())
        return;
    if (timingDepth-- != 1 || timingHistory == nullptr || !timingHistory->measuring)
        return;
    TimingHistory& history = *timingHistory;
    history.lists[history.currentList][history.nextTimer]->end();
    ++history.nextTimer;
    history.measuring = false;
}

void Element::rollTimingOver(uint64_t frameIndex)
{
    TimingHistory& history = *timingHistory;
    if (frameIndex == history.recordedFrame)
        return;
    history.nextTimer = 0;
    history.currentList = 1 - history.currentList;
    double gpu = 0.0;
    for (const auto& timer : history.lists[history.currentList])
        gpu += timer->getElapsedMilliseconds();
    history.lastMeasuredTime = gpu + history.cpuTime;
    history.cpuTime = 0.0;
    history.recordedFrame = frameIndex;
}

void Element::deferChildrenLoading()
{
    visitChildren(*this, [](Element& child) { setQuietly(child.loading, State::activationRequested, false); });
}

void Element::resumeChildrenLoading()
{
    visitChildren(*this, [](Element& child) {
        if (child.loading.getValue() == State::activationRequested && child.isLoadAllowedByParent())
            setQuietly(child.loading, State::active, false);
    });
}

void Element::propagateEditable()
{
    qix::IgnoreVariableDependenciesDeclarator ignore;
    const bool on = canEditVariables(ignore);
    visitChildren(*this, [on](Element& child) {
        const int64_t value = child.editable.getValue();
        if (on && value == State::activationRequested)
            setQuietly(child.editable, State::active, false);
        else if (!on && value == State::active)
            setQuietly(child.editable, State::activationRequested, false);
    });
}

// --- reactions ---------------------------------------------------------------------

void Element::markDestroying()
{
    // From here on the variables' changes may not reach their copies.
    loadingIsActive = copyUnknown;
    activationIsActive = copyUnknown;
    Object::markDestroying();
}

void Element::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // A pass under way must see a solo switch or a list's new elements.
    if (variable == &solo || (origin == variable && dynamic_cast<qix::ObjectOwnedVector*>(variable) != nullptr))
        SoloScanScope::forgetAnswers();
    // The data side's copies of the same documents never load: only the
    // rendering side reacts.
    if (!isAttached() || !isRenderingServiceThread())
        return;
    reactToVariableChange(variable, origin);
}

void Element::reactToVariableChange(qix::Object* variable, qix::Object* origin)
{
    if (variable == &loading)
    {
        if (loading.getValue() != State::active && activation.getValue() == State::active)
            setQuietly(activation, State::activationRequested, false);
        if (!isGuarded(loading))
        {
            GuardScope guard(loading);
            applyLoadingState(getEngine());
        }
        if (loading.getValue() == State::active && activation.getValue() == State::activationRequested
            && shouldBeActive())
            setQuietly(activation, State::active, false);
        return;
    }
    if (variable == &activation)
    {
        if (activation.getValue() == State::active && loading.getValue() != State::active && !isGuarded(loading))
        {
            setQuietly(loading, State::active, true);
            if (activation.getValue() == State::activationRequested)
                return;
        }
        if (activation.getValue() == State::activationRequested || !isLoaded())
            return;
        updateActivation();
        return;
    }
    if (variable == &solo)
    {
        const SoloScanScope soloScan;
        if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(getOwner()))
            for (int i = 0; i < vector->size(); ++i)
                if (auto* e = castTo<Element>(vector->getElement(i)))
                    e->updateActivation();
        return;
    }
    if (variable == &editable)
    {
        qix::IgnoreVariableDependenciesDeclarator ignore;
        Element* parent = getParentElement();
        if (editable.getValue() == State::active && parent != nullptr && !parent->canEditVariables(ignore))
        {
            setQuietly(editable, State::activationRequested, false);
            return;
        }
        propagateEditable();
        return;
    }
    if (variable == &frameProfileRendered)
    {
        if (!frameProfileRendered.getValue())
            visitChildren(*this, [](Element& child) {
                if (child.isProfiled())
                    child.frameProfileRendered.setValue(false);
            });
        return;
    }
    if (variable == &status)
    {
        if (origin == &status.message && !status.isSuccess() && status.getMessage().isNotEmpty())
        {
            const juce::String line = getPath() + " " + status.getMessage();
            if (status.isWarning())
                qix::getCurrentExecutionContext().warning(line);
            else
                qix::getCurrentExecutionContext().error(line);
        }
        return;
    }
    if (origin == variable && isLoaded())
        loadNewChildren(variable);
}

void Element::loadNewChildren(qix::Object* variable)
{
    const qix::Class* elementClass = getStaticClass();
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(variable))
    {
        if (auto* e = castTo<Element>(pointer->get()))
            e->preloadAndActivate(getEngine(), false);
        return;
    }
    if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(variable))
    {
        if (!inherits(vector->getElementClass(), elementClass))
            return;
        const SoloScanScope soloScan;
        for (int i = 0; i < vector->size(); ++i)
            if (auto* e = castTo<Element>(vector->getElement(i)))
                e->preloadAndActivate(getEngine(), false);
        return;
    }
    if (auto* map = dynamic_cast<qix::ObjectMap*>(variable))
    {
        if (!inherits(map->getValueClass(), elementClass))
            return;
        std::vector<Element*> values;
        for (const auto& entry : map->getEntries())
            if (auto* e = castTo<Element>(entry.second))
                values.push_back(e);
        for (Element* e : values)
            e->preloadAndActivate(getEngine(), false);
    }
}

void Element::destroy()
{
    if (isActive())
        deactivate(false, false);
    if (isLoaded())
        unload(false);
    qix::Object::destroy();
}

void Element::detachVariables()
{
    if (isActive())
        deactivate(false, false);
    if (isLoaded())
        unload(false);
    qix::Object::detachVariables();
}

bool Element::declareVariableDependencies(const qix::Object* variable,
                                          qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &loading || variable == &activation || variable == &solo || variable == &editable)
    {
        // The element's own switches follow its parent's editability, never its own.
        Element* parent = getParentElement();
        return parent == nullptr || parent->canEditVariables(declarator);
    }
    bool editableNow = canEditVariables(declarator);
    for (const ChildSlot& slot : getChildSlots())
    {
        if (slot.kind != ChildKind::ownedPointer || slot.holder != variable)
            continue;
        if (auto* held = castTo<Element>(static_cast<qix::ObjectOwnedPointer*>(slot.holder)->get()))
        {
            declarator.declare(&held->editable);
            editableNow = editableNow && held->editable.getValue() == State::active;
        }
    }
    return editableNow;
}

// --- accessors -----------------------------------------------------------------------

Element* Element::getParentElement() const
{
    return nearestElementAbove(this);
}

Engine* Element::getEngine() const
{
    if (engine != nullptr)
        return engine;
    if (Element* parent = getParentElement())
        engine = parent->getEngine();
    else if (qix::Service* service = qix::getCurrentService();
             service != nullptr && service->findObjectSpace("engine") != nullptr
             && service->findObjectSpace("engine")->getRootObject() != nullptr)
        engine = castTo<Engine>(service->findObjectSpace("engine")->getRootObject());
    else
    {
        int depth = 0;
        for (qix::Object* o = getOwner(); o != nullptr && engine == nullptr && depth < maxOwnerDepth;
             o = o->getOwner(), ++depth)
            engine = castTo<Engine>(o);
    }
    return engine;
}

graphics::GraphicsContext* Element::getGraphicsContext() const
{
    if (graphicsContext == nullptr)
        graphicsContext = graphics::getGraphicsContext();
    return graphicsContext;
}

RenderingContext* Element::getRenderingContext() const
{
    if (renderingContext == nullptr)
        renderingContext = findRenderingContext(this, getEngine());
    return renderingContext;
}

const FrameInformation* Element::getFrameInformation() const
{
    RenderingContext* context = getRenderingContext();
    return context != nullptr ? &context->frameInformation : nullptr;
}

int Element::getCurrentFrameNumber() const
{
    const FrameInformation* frame = getFrameInformation();
    return frame != nullptr ? frame->number.getValue() : 0;
}

double Element::getTimeSinceActivation() const
{
    return getFrameTime() - activationTime;
}

void Element::setActivation(int64_t state)
{
    activation.setValue(state);
}

// --- naming ------------------------------------------------------------------------

juce::String Element::getFriendlyName() const
{
    if (label.getValue().isNotEmpty())
        return label.getValue();
    qix::Object* owner = getOwner();
    if (isDocumentContent(this))
        if (qix::Object* name = owner->getOwner()->getVariableByName("name"))
            return name->toString();
    if (const qix::VariableSignature* declaration = getDeclaration())
        return declaration->getFriendlyName();
    if (owner != nullptr && castTo<qix::Class>(owner) != nullptr)
        return getClassFriendlyName() + " Default Object";
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(owner))
    {
        const qix::VariableSignature* declaration = pointer->getDeclaration();
        if (declaration != nullptr && !pointer->hasTypeSelector(declaration))
        {
            juce::String name = declaration->getFriendlyName();
            if (getVariableByName("file") != nullptr)
                name += ": " + getDefaultFriendlyName();
            return name;
        }
    }
    const juce::String byDefault = getDefaultFriendlyName();
    return byDefault.isNotEmpty() ? byDefault : getClassFriendlyName();
}

juce::String Element::shortenPath(juce::String path, int maxLength)
{
    if (maxLength < 0)
        return path;
    while (path.length() > maxLength)
    {
        const int arrow = path.indexOf("->");
        if (arrow < 0)
            break;
        path = path.substring(arrow + 2).trimStart();
    }
    return path;
}

juce::String Element::getPath(int maxLength) const
{
    juce::String path = rawPathOf(*this);
    if (path.isEmpty())
        if (qix::Object* document = findEnclosingDocument(this))
            path = "[" + document->getFriendlyName() + "]";
    return shortenPath(path, maxLength);
}

juce::String Element::getObjectPath(const qix::Object* object, int maxLength)
{
    if (object == nullptr)
        return {};
    if (auto* element = castTo<Element>(object))
        return element->getPath(maxLength);
    Element* holder = nearestElementAbove(object);
    const juce::String path =
        holder != nullptr ? holder->getPath() + " -> " + getVariablePath(holder, object) : object->getFriendlyName();
    return shortenPath(path, maxLength);
}

juce::String Element::getVariablePath(const Element* element, const qix::Object* object)
{
    if (object == nullptr)
        return {};
    qix::Object* owner = object->getOwner();
    if (owner != nullptr && (dynamic_cast<qix::ObjectOwnedPointer*>(owner) != nullptr || owner->isDynamicVariable()))
        return getVariablePath(element, owner);
    juce::String name = object->getFriendlyName();
    if (owner != nullptr && owner != element && !object->isDynamicVariable())
        name = getVariablePath(element, owner) + " -> " + name;
    return name;
}

juce::String Element::getVariableDisplayName(const qix::Object* object)
{
    if (object == nullptr)
        return {};
    if (isOfClassNamed(object, "Animation"))
        if (qix::Object* animation = findSelfOrAncestorOfClassNamed(object->getOwner(), "Animation"))
        {
            Element* holder = castTo<Element>(animation->getOwner());
            if (holder == nullptr)
                holder = nearestElementAbove(animation);
            const qix::Object* owner = object->getOwner();
            if (holder != nullptr && owner != nullptr && owner->getOwner() != nullptr)
                return holder->getFriendlyName() + " " + owner->getOwner()->getFriendlyName();
        }
    Element* holder = castTo<Element>(object->getOwner());
    if (holder == nullptr)
        holder = nearestElementAbove(object);
    if (holder == nullptr)
        return object->getFriendlyName();
    Element* shown = findElementTreeAncestor(object);
    return (shown != nullptr ? shown : holder)->getFriendlyName() + " " + getVariablePath(holder, object);
}

bool Element::isShownInElementTree(const qix::Object* object)
{
    if (object == nullptr)
        return false;
    const auto* element = castTo<Element>(object);
    if (element == nullptr)
    {
        const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(object);
        return pointer != nullptr && pointer->isDisplayedInElementTree() && pointer->hasTypeSelector();
    }
    qix::Object* owner = element->getOwner();
    if (owner == nullptr)
        return false;
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(owner))
    {
        if (!treeAttribute(*element, "displayInElementTree", true))
            return false;
        return isOfClassNamed(pointer->getOwner(), "Document")
               || (pointer->isDisplayedInElementTree() && !pointer->hasTypeSelector());
    }
    if (castTo<Element>(owner) == nullptr)
        return treeAttribute(*element, "displayInElementTree", true);
    // Embedded in an element: shown only when asked for.
    return treeAttribute(*element, "displayInElementTree", false);
}

Element* Element::findElementTreeAncestor(const qix::Object* object)
{
    int depth = 0;
    for (const qix::Object* o = object; o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (auto* e = castTo<Element>(o); e != nullptr && isShownInElementTree(e))
            return const_cast<Element*>(e);
    return nullptr;
}

Element* Element::findRootElement(const qix::Object* object)
{
    if (qix::Object* document = findEnclosingDocument(object))
        if (auto* content = dynamic_cast<qix::ObjectOwnedPointer*>(document->getVariableByName("content"));
            content != nullptr && content->isSet())
            return castTo<Element>(content->get());
    auto* current = const_cast<Element*>(castTo<Element>(object));
    if (current == nullptr)
        current = nearestElementAbove(object);
    const auto isStop = [](const qix::Object* o) {
        return o != nullptr
               && (isOfClassNamed(o, "Document") || dynamic_cast<const LocalElementObjectSpace*>(o) != nullptr);
    };
    int depth = 0;
    while (current != nullptr && depth++ < maxOwnerDepth)
    {
        qix::Object* owner = current->getOwner();
        if (owner == nullptr || isStop(owner) || isStop(owner->getOwner()))
            return current;
        Element* parent = current->getParentElement();
        if (parent == nullptr)
            return current;
        current = parent;
    }
    return current;
}

// --- copies and old documents ---------------------------------------------------------------

Element* Element::duplicate(qix::Object* owner) const
{
    qix::Service* service = qix::getCurrentService();
    if (service == nullptr)
    {
        // Without a service there is no random generator to draw the uid key
        // from, and copying with the old uids would clash with the source.
        qix::getCurrentExecutionContext().error("Could not duplicate " + getPath()
                                                + ": no service runs on this thread");
        return nullptr;
    }
    const qix::StatePtr source = exportToState(false);
    uint64_t key = 0;
    // A zero key would leave every uid as it is.
    while (key == 0)
        key = service->getRandomGenerator().nextUint64();
    const qix::StatePtr copy = source->renewUids(key);
    qix::Object* made = qix::Object::createObjectFromState(service->getExecutionContext(), *copy,
                                                           owner != nullptr ? owner->getSpace() : nullptr, 0, owner);
    if (made == nullptr)
        return nullptr;
    if (auto* element = castTo<Element>(made))
        return element;
    qix::Ref<qix::Object> drop(made);
    return nullptr;
}

bool Element::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "standalonePlayer")
    {
        qix::Object* transport = getVariableByName("transport");
        if (isOfClassNamed(transport, "StandalonePlayableCueTransport"))
            if (qix::Object* player = transport->getVariableByName("player"))
                return importer.importVariable(name, *player);
    }
    return qix::Object::loadVariable(importer, name);
}

void Element::renderVariablesBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    const int count = getNumVariables();
    for (int i = numElementVariables; i < count; ++i)
        if (auto* helpers = dynamic_cast<BuiltinHelpersRenderer*>(getVariable(i)))
            helpers->renderBuiltinHelpers(renderer, selected);
}

bool Element::isAnimatable(const qix::Object* variable) const
{
    if (variable == nullptr)
        return false;
    // A list of values that have nothing numeric to animate.
    if (const auto* vector = dynamic_cast<const qix::ObjectOwnedVector*>(variable))
        if (qix::Class* target = vector->getElementClass(); target != nullptr && !target->isAbstract())
            if (qix::Object* prototype = target->getPrototype();
                prototype != nullptr && prototype->getNumNumericComponents() == 0)
                return false;
    const qix::VariableSignature* own = variable->getDeclaration();
    if (own != nullptr
        && (!own->attributes.getBoolean("animatable", true) || own->attributes.getBoolean("deprecated", false)))
        return false;
    int depth = 0;
    for (const qix::Object* current = variable; depth < maxOwnerDepth; ++depth)
    {
        qix::Object* owner = current->getOwner();
        const qix::VariableSignature* declaration = current->getDeclaration();
        if (owner == nullptr || declaration == nullptr || !current->isNotReferenceCounted())
            break;
        if (!owner->isVariableVisible(current) || declaration->readOnly
            || declaration->attributes.getBoolean("internal", false))
            return false;
        current = owner;
    }
    return true;
}

std::vector<Element*> Element::findTimelineCueUsers() const
{
    std::vector<Element*> users;
    const int count = getNumObservers();
    for (int i = 0; i < count; ++i)
    {
        qix::View* view = getObserver(i);
        auto* pointer =
            view != nullptr && view->isWeakPointer() ? dynamic_cast<qix::ObjectWeakPointer*>(view) : nullptr;
        if (pointer == nullptr || !pointer->isAttached())
            continue;
        Element* user = nearestElementAbove(pointer);
        if (user != nullptr && user != this && isOfClassNamed(user, "TimelineCue"))
            users.push_back(user);
    }
    return users;
}
} // namespace kavel
