#include <qix/core/Object.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ComputeHashObjectExporter.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/UpperLayerCalls.h>
#include <qix/core/VariableDependencies.h>
#include <qix/core/View.h>
#include <qix/core/ScopedAssignment.h>

#include <algorithm>
#include <cxxabi.h>
#include <mutex>
#include <thread>
#include <typeinfo>

namespace qix
{
namespace
{
// Watches one object during a notification walk: the object's destructor sets
// the flag, so the walk can stop instead of touching freed memory. Guards nest;
// a destruction seen by the innermost guard is passed on to the outer ones.
class DestroyGuard
{
public:
    explicit DestroyGuard(bool*& slot) : slot(slot), outer(slot) { slot = &destroyed; }
    ~DestroyGuard()
    {
        if (destroyed)
        {
            if (outer != nullptr)
                *outer = true;
            return;
        }
        slot = outer;
    }
    bool isDestroyed() const noexcept { return destroyed; }

private:
    bool*& slot;
    bool* const outer;
    bool destroyed = false;
};

juce::String hexUid(uint64_t uid)
{
    return uid == 0 ? juce::String("nil") : "@" + juce::String::toHexString(static_cast<juce::int64>(uid));
}

// Tells threads apart without asking the system.
const void* currentThreadToken() noexcept
{
    static thread_local char token = 0;
    return &token;
}
} // namespace

// The observer list's own types: a member of Object may not use types of an
// anonymous namespace.
namespace observers
{
// Guards the short sections over an observer list. Taken without contention
// it costs one atomic exchange, which is all that the usual case, an object
// and its observers on one thread, pays for observers on other threads.
class SpinLock
{
public:
    void lock() noexcept
    {
        while (locked.exchange(true, std::memory_order_acquire))
            while (locked.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    void unlock() noexcept { locked.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked{false};
};

// One notification loop running over an object's observers.
struct ObserverWalk
{
    int64_t index = 0;
    // The view being called; none between two calls.
    View* calling = nullptr;
    const void* thread = nullptr;
};
} // namespace observers

struct Object::ObserverList
{
    observers::SpinLock lock;
    std::vector<View*> views;
    // The loops running over the list, on any thread. Removing a view moves
    // their positions as it moves the entries of a single thread's index stack.
    std::vector<observers::ObserverWalk*> walks;
    // Removers waiting for a call on another thread to return, and the count
    // of such calls that returned, on which they wait.
    int waiters = 0;
    std::atomic<uint32_t> callsEnded{0};

    bool isCalledByAnotherThread(const View* view, const void* thread) const noexcept
    {
        for (const observers::ObserverWalk* walk : walks)
            if (walk->calling == view && walk->thread != thread)
                return true;
        return false;
    }

    // Under the lock.
    void endCall(observers::ObserverWalk& walk) noexcept
    {
        walk.calling = nullptr;
        if (waiters > 0)
        {
            callsEnded.fetch_add(1, std::memory_order_release);
            callsEnded.notify_all();
        }
    }
};

// Attaching, detaching, marking and letting go of an object tree step from
// holder to held object. Each step runs at once while fewer than
// stepsRunAtOnce steps are nested on this thread; a pointee or element met
// deeper waits on the thread's list instead. The step running at the limit
// runs what waits above its mark when its own work is done, one step at a
// time and in the order the recursion would have taken (the parts a step
// leaves are turned around, so that the first one is run next), and each of
// those leaves its own parts on the same list: the stack never holds more
// than the limit, however deep the tree.
struct Object::TreeWalk
{
    enum class Kind : uint8_t
    {
        attaching,
        detaching,
        marking,
        destroying
    };

    struct Step
    {
        Object* object;
        Kind kind;
        ObjectSpace* space = nullptr;
        Class* classObject = nullptr;
        Object* owner = nullptr;
    };

    static constexpr int stepsRunAtOnce = 128;

    struct State
    {
        int depth = 0;
        std::vector<Step> waiting;
    };

    static State& state()
    {
        thread_local State perThread;
        return perThread;
    }

    static void runOne(const Step& step)
    {
        switch (step.kind)
        {
            case Kind::attaching: step.object->attachHere(step.space, step.classObject, step.owner); break;
            case Kind::detaching: step.object->detachHere(); break;
            case Kind::marking: step.object->markDestroying(); break;
            case Kind::destroying: step.object->destroy(); break;
        }
    }

    // Runs a step now. A step that must be done when it returns (a caller's
    // attach, detach or destruction) runs what it left waiting itself; a part
    // leaves that to the step at the limit below it, unless it is that step.
    static void run(const Step& step, bool whole)
    {
        State& walk = state();
        const size_t mark = walk.waiting.size();
        const bool belowLimit = walk.depth < stepsRunAtOnce;
        ++walk.depth;
        runOne(step);
        if (whole || belowLimit)
            runWaiting(walk, mark);
        --walk.depth;
    }

    static void runAsPart(const Step& step)
    {
        State& walk = state();
        if (walk.depth < stepsRunAtOnce)
        {
            run(step, false);
            return;
        }
        step.object->flags |= PartWaiting;
        walk.waiting.push_back(step);
    }

    static void runWaiting(State& walk, size_t mark)
    {
        if (walk.waiting.size() <= mark)
            return;
        std::reverse(walk.waiting.begin() + static_cast<std::ptrdiff_t>(mark), walk.waiting.end());
        while (walk.waiting.size() > mark)
        {
            const Step step = walk.waiting.back();
            walk.waiting.pop_back();
            if (step.object == nullptr)
                continue;
            step.object->flags &= ~static_cast<uint32_t>(PartWaiting);
            // Attached by someone else meanwhile: it only takes its holder,
            // as a holder does with an attached part.
            if (step.kind == Kind::attaching && step.object->isAttached() && step.object->space == step.space)
            {
                step.object->setOwner(step.owner);
                continue;
            }
            // Taken up again by a new holder before its turn came: it lives on.
            if (step.kind == Kind::destroying && step.object->referenceCounter > 0)
                continue;
            const size_t before = walk.waiting.size();
            runOne(step);
            std::reverse(walk.waiting.begin() + static_cast<std::ptrdiff_t>(before), walk.waiting.end());
        }
    }

    // An object deleted while one of its steps waits: the step is dropped.
    static void forget(const Object* object)
    {
        for (Step& step : state().waiting)
            if (step.object == object)
                step.object = nullptr;
    }
};

Object::~Object()
{
    if (hasFlag(PartWaiting))
        TreeWalk::forget(this);
    if (hasFlag(InsideChanged))
    {
        getCurrentExecutionContext().error(
            "We are about to delete an object that is inside changed(). Imminent probable crash! UID = " + hexUid(uid)
            + ", space = " + (space != nullptr ? spaceCalls::getName(*space) : juce::String("<none>"))
            + ", flags = " + juce::String::toHexString(static_cast<int>(flags))
            + ", referenceCounter = " + juce::String(static_cast<juce::int64>(referenceCounter))
            + ", numChanges = " + juce::String(static_cast<juce::uint64>(numChanges)));
    }
    if (destroyedDuringNotification != nullptr)
        *destroyedDuringNotification = true;

    if (observers.load(std::memory_order_acquire) != nullptr)
    {
        notifyObservers([this](View* v) { v->objectDeleted(this); }, true);
        ObserverList* list = observers.load(std::memory_order_acquire);
        std::vector<View*> views;
        {
            std::unique_lock<observers::SpinLock> guard(list->lock);
            // Loops still running over the list are further up this thread's
            // stack; they stop as they see the object gone, so their calls
            // count as returned for removers on other threads.
            for (observers::ObserverWalk* walk : list->walks)
                list->endCall(*walk);
            list->walks.clear();
            while (list->waiters > 0)
            {
                guard.unlock();
                std::this_thread::yield();
                guard.lock();
            }
            views.swap(list->views);
            observers.store(nullptr, std::memory_order_release);
        }
        delete list;
        for (auto* v : views)
        {
            v->forget(this);
            if (v->isWeakPointer())
                v->targetDeleted();
        }
    }
}

// --- identity and class -------------------------------------------------------

juce::String Object::getClassName() const
{
    if (const Class* c = objectClass.load(std::memory_order_acquire))
        return c->getName();
    return classNameFromTypeInfo(getRuntimeTypeName());
}

juce::String Object::getRuntimeTypeName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    juce::String name =
        (status == 0 && demangled != nullptr) ? juce::String::fromUTF8(demangled) : juce::String::fromUTF8(mangled);
    std::free(demangled);
    // Keep the six-character prefix that type names of class types carry on
    // the original platform, so that both forms go through the same rule.
    return "class " + name;
}

juce::String Object::classNameFromTypeInfo(const juce::String& typeName)
{
    const int colons = typeName.indexOf("::");
    if (colons >= 0)
        return typeName.substring(colons + 2);
    return typeName.substring(6);
}

Class* Object::computeClass() const
{
    return ClassRegistry::getInstance().findClass(getClassName());
}

Class* Object::findClassFromTypeInfo(Class* keptClass) const
{
    if (keptClass != nullptr)
        return keptClass;
    const juce::String name = classNameFromTypeInfo(getRuntimeTypeName());
    if (name.containsAnyOf("<>():"))
        return nullptr;
    return ClassRegistry::getInstance().getClass(ClassRegistry::getInstance().internName(name));
}

void Object::setClass(Class* classObject)
{
    Class* kept = objectClass.load(std::memory_order_acquire);
    if (kept != nullptr && classObject != nullptr && kept->inheritsFrom(classObject))
        return;
    objectClass.store(classObject, std::memory_order_release);
}

Class* Object::findAndKeepClass() const
{
    Class* const c = computeClass();
    objectClass.store(c, std::memory_order_release);
    return c;
}

juce::String Object::getClassFriendlyName() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getFriendlyName() : juce::String();
}

int Object::getNumVariables() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getNumVariables() : 0;
}

// --- reference counting ---------------------------------------------------------

void Object::addReference()
{
    if (referenceCounter == notReferenceCounted)
        referenceCounter = 0;
    ++referenceCounter;
    if (space != nullptr && hasFlag(Attached) && referenceCounter == 1)
        spaceCalls::notifyObjectCreated(*space, this);
}

void Object::release(bool deleteAtZero)
{
    if (referenceCounter == notReferenceCounted)
        return;
    --referenceCounter;
    // Deep in a tree being let go, the destruction waits its turn (TreeWalk).
    if (referenceCounter == 0 && deleteAtZero)
        TreeWalk::runAsPart({this, TreeWalk::Kind::destroying});
}

void Object::enableReferenceCounting() noexcept
{
    if (referenceCounter == notReferenceCounted)
        referenceCounter = 0;
}

// --- owner tree ---------------------------------------------------------------------

void Object::setOwnerRecursively(Object* newOwner)
{
    owner = newOwner;
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
        if (Object* v = getVariable(i))
            v->setOwnerRecursively(this);
}

bool Object::isInside(const Object* other, bool strict) const
{
    for (const Object* o = strict ? owner : this; o != nullptr; o = o->owner)
        if (o == other)
            return true;
    return false;
}

Object* Object::findParentOfClass(const Class* classObject, int depth) const
{
    int level = 0;
    for (Object* o = owner; o != nullptr && (depth < 0 || level < depth); o = o->owner, ++level)
    {
        const Class* c = o->getClass();
        if (c != nullptr && c->inheritsFrom(classObject))
            return o;
    }
    return nullptr;
}

Object* Object::findAncestorVariable(const juce::String& name, const Class* classObject) const
{
    const Class* objectRoot = Object::getStaticClass();
    for (const Object* o = this; o != nullptr; o = o->owner)
    {
        if (Object::castTo<Class>(o) != nullptr)
            break;
        Object* v = o->getVariableByName(name);
        if (v == nullptr)
            continue;
        if (classObject == nullptr || classObject == objectRoot)
            return v;
        const Class* c = v->getClass();
        if (c != nullptr && c->inheritsFrom(classObject))
            return v;
    }
    return nullptr;
}

const VariableSignature* Object::getDeclaration() const
{
    if (owner == nullptr || Object::castTo<Class>(owner) != nullptr)
        return nullptr;
    return owner->getDeclarationOfVariable(this);
}

std::vector<int> Object::getVariablePath() const
{
    std::vector<int> path;
    const Object* child = this;
    for (const Object* o = owner; o != nullptr; child = o, o = o->owner)
    {
        const int index = o->getChildIndex(child);
        if (index < 0)
            break;
        path.push_back(index);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

int Object::getChildIndex(const Object* child) const
{
    return getVariableIndex(child);
}

bool Object::isBefore(const Object* other) const
{
    const auto a = getVariablePath();
    const auto b = other->getVariablePath();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// --- observers ---------------------------------------------------------------------

void Object::addObserver(View* view)
{
    ObserverList* list = observers.load(std::memory_order_acquire);
    if (list == nullptr)
    {
        auto created = std::make_unique<ObserverList>();
        if (observers.compare_exchange_strong(list, created.get(), std::memory_order_acq_rel,
                                              std::memory_order_acquire))
            list = created.release();
    }
    const std::lock_guard<observers::SpinLock> guard(list->lock);
    list->views.push_back(view);
}

void Object::removeObserver(View* view)
{
    ObserverList* list = observers.load(std::memory_order_acquire);
    if (list == nullptr)
        return;
    const void* thread = currentThreadToken();
    std::unique_lock<observers::SpinLock> guard(list->lock);
    // A call into the view on another thread returns first; one on this
    // thread is further up the stack and goes on once this returns.
    while (list->isCalledByAnotherThread(view, thread))
    {
        ++list->waiters;
        const uint32_t seen = list->callsEnded.load(std::memory_order_acquire);
        guard.unlock();
        list->callsEnded.wait(seen, std::memory_order_acquire);
        guard.lock();
        --list->waiters;
    }
    auto& views = list->views;
    const auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return;
    const auto i = static_cast<int64_t>(it - views.begin());
    for (observers::ObserverWalk* walk : list->walks)
        if (walk->index >= i)
            --walk->index;
    views.erase(it);
}

int Object::getNumObservers() const noexcept
{
    ObserverList* list = observers.load(std::memory_order_acquire);
    if (list == nullptr)
        return 0;
    const std::lock_guard<observers::SpinLock> guard(list->lock);
    return static_cast<int>(list->views.size());
}

View* Object::getObserver(int index) const
{
    ObserverList* list = observers.load(std::memory_order_acquire);
    if (list == nullptr)
        return nullptr;
    const std::lock_guard<observers::SpinLock> guard(list->lock);
    return index >= 0 && index < static_cast<int>(list->views.size()) ? list->views[static_cast<size_t>(index)]
                                                                      : nullptr;
}

template <class Notify>
bool Object::notifyObservers(Notify&& notify, bool setNotifying)
{
    ObserverList* list = observers.load(std::memory_order_acquire);
    if (list == nullptr)
        return true;
    DestroyGuard guard(destroyedDuringNotification);
    observers::ObserverWalk walk;
    walk.thread = currentThreadToken();
    {
        const std::lock_guard<observers::SpinLock> listGuard(list->lock);
        if (list->views.empty())
            return true;
        walk.calling = list->views.front();
        list->walks.push_back(&walk);
    }
    for (;;)
    {
        View* view = walk.calling;
        const bool wasNotifying = view->isNotifying();
        if (setNotifying)
            view->setNotifying(true);
        bool viewDeleted = false;
        {
            const View::Call call(view);
            notify(view);
            viewDeleted = call.isViewDestroyed();
        }
        if (setNotifying && !viewDeleted)
            view->setNotifying(wasNotifying);
        if (guard.isDestroyed())
            return false;
        const std::lock_guard<observers::SpinLock> listGuard(list->lock);
        list->endCall(walk);
        if (++walk.index >= static_cast<int64_t>(list->views.size()))
        {
            list->walks.erase(std::find(list->walks.begin(), list->walks.end(), &walk));
            return true;
        }
        walk.calling = list->views[static_cast<size_t>(walk.index)];
    }
}

Object* Object::getRedirectedObject()
{
    Object* redirected = nullptr;
    notifyObservers(
        [&redirected](View* v) {
            if (redirected == nullptr)
                redirected = v->getRedirectedObject();
        },
        false);
    return redirected != nullptr ? redirected : this;
}

void Object::notifyAttachables(Object* source)
{
    notifyObservers(
        [source](View* v) {
            // Compare whole objects: a view is often the second base of its class.
            if (v->isAttachable() && dynamic_cast<const void*>(v) != dynamic_cast<const void*>(source))
                v->notify(source);
        },
        false);
}

// --- change notification --------------------------------------------------------------

void Object::changed()
{
    ++numChanges;
    if (hasFlag(Destroying))
        return;

    DestroyGuard guard(destroyedDuringNotification);
    flags |= InsideChanged;
    onChanged();
    if (guard.isDestroyed())
        return;

    Object* child = this;
    bool counting = true;
    while (Object* o = child->owner)
    {
        if (child->isNotReferenceCounted())
        {
            if (counting)
                ++o->numChanges;
        }
        else
        {
            if (!o->hasFlag(PropagateChildrenChanges))
                break;
            counting = false;
        }
        o->variableChanged(child, this);
        if (guard.isDestroyed())
            return;
        child = o;
    }

    if (space != nullptr)
    {
        spaceCalls::notifyObjectChanged(*space, this);
        if (guard.isDestroyed())
            return;
    }

    Object* current = this;
    for (;;)
    {
        if (current->observers.load(std::memory_order_acquire) != nullptr)
        {
            current->notifyObservers([current, this](View* v) { v->objectChanged(current, this); }, true);
            if (guard.isDestroyed())
                return;
        }
        if (current->owner == nullptr)
            break;
        if (!current->isNotReferenceCounted() && !current->owner->hasFlag(PropagateChildrenChanges))
            break;
        current = current->owner;
    }
    flags &= ~static_cast<uint32_t>(InsideChanged);
}

// --- life inside a space -----------------------------------------------------------------

void Object::attach(ObjectSpace* targetSpace, Class* classObject, Object* newOwner)
{
    TreeWalk::run({this, TreeWalk::Kind::attaching, targetSpace, classObject, newOwner}, true);
}

void Object::attachAsPart(ObjectSpace* targetSpace, Class* classObject, Object* newOwner)
{
    TreeWalk::runAsPart({this, TreeWalk::Kind::attaching, targetSpace, classObject, newOwner});
}

void Object::attachHere(ObjectSpace* targetSpace, Class* classObject, Object* newOwner)
{
    if (classObject != nullptr)
        setClass(classObject);
    setOwner(newOwner);
    if (space == nullptr && targetSpace != nullptr)
    {
        space = targetSpace;
        spaceCalls::registerObject(*targetSpace, this, uid);
    }
    flags |= Attached;
    attachVariables();
    if (targetSpace != nullptr && !isNotReferenceCounted() && referenceCounter > 0)
        spaceCalls::notifyObjectCreated(*targetSpace, this);
}

void Object::detach()
{
    TreeWalk::run({this, TreeWalk::Kind::detaching}, true);
}

void Object::detachAsPart()
{
    TreeWalk::runAsPart({this, TreeWalk::Kind::detaching});
}

void Object::detachHere()
{
    const bool wasAttached = hasFlag(Attached);
    if (wasAttached)
    {
        DestroyGuard guard(destroyedDuringNotification);
        flags &= ~static_cast<uint32_t>(Attached);
        flags |= InsideChanged;
        if (space != nullptr)
            spaceCalls::notifyObjectDetached(*space, this);
        if (guard.isDestroyed())
            return;
        notifyObservers([this](View* v) { v->objectDetached(this); }, true);
        if (guard.isDestroyed())
            return;
        flags &= ~static_cast<uint32_t>(InsideChanged);
    }
    detachVariables();
    if (wasAttached && space != nullptr)
    {
        spaceCalls::unregisterUid(*space, uid);
        space = nullptr;
    }
    uid = 0;
}

void Object::destroyAndDetach()
{
    if (hasFlag(Destroying))
        return;
    // The whole tree is marked before anyone hears of the destruction.
    TreeWalk::run({this, TreeWalk::Kind::marking}, true);
    if (space != nullptr)
        spaceCalls::notifyObjectDestroyed(*space, this);
    detach();
}

void Object::destroy()
{
    referenceCounter = 0;
    if (hasFlag(Attached))
    {
        if (hasFlag(Destroying))
            detach();
        else
            destroyAndDetach();
    }
    uid = 0;
    delete this;
}

void Object::adoptBy(Object* container)
{
    addReference();
    if (!container->hasFlag(Attached) || hasFlag(Attached))
        setOwner(container);
    else
        attach(container->space, nullptr, container);
    // An object recreated ahead of its owner no longer waits for it.
    if (space != nullptr)
        spaceCalls::releaseHold(*space, this);
}

void Object::markDestroying()
{
    flags |= Destroying;
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
        if (Object* v = getVariable(i))
            v->markDestroying();
}

void Object::markDestroyingAsPart()
{
    TreeWalk::runAsPart({this, TreeWalk::Kind::marking});
}

void Object::attachVariables()
{
    const Class* c = getClass();
    const int n = c != nullptr ? c->getNumVariables() : 0;
    for (int i = 0; i < n; ++i)
        if (Object* v = getVariable(i))
            TreeWalk::run({v, TreeWalk::Kind::attaching, space, c->getVariableDeclaration(i)->declaredClass, this},
                          false);
}

void Object::detachVariables()
{
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
        if (Object* v = getVariable(i))
            TreeWalk::run({v, TreeWalk::Kind::detaching}, false);
}

// --- variables ----------------------------------------------------------------------------

const VariableSignature* Object::getVariableDeclaration(int index) const
{
    const Class* c = getClass();
    return c != nullptr ? c->getVariableDeclaration(index) : nullptr;
}

Object* Object::getVariable(int index) const
{
    const Class* c = getClass();
    if (c == nullptr || index < 0 || index >= c->getNumVariables())
        return nullptr;
    return c->getVariable(const_cast<Object*>(this), index);
}

Object* Object::getVariableByName(const juce::String& name) const
{
    const int index = findVariableIndex(name);
    return index >= 0 ? getVariable(index) : nullptr;
}

int Object::findVariableIndex(const juce::String& name) const
{
    const Class* c = getClass();
    return c != nullptr ? c->findVariableIndex(name) : -1;
}

int Object::getVariableIndex(const Object* variable) const
{
    if (variable == nullptr)
        return -1;
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
        if (getVariable(i) == variable)
            return i;
    return -1;
}

const VariableSignature* Object::getDeclarationOfVariable(const Object* variable) const
{
    const int index = getVariableIndex(variable);
    return index >= 0 ? getVariableDeclaration(index) : nullptr;
}

Object* Object::findVariableOfClass(const Class* classObject) const
{
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
    {
        const auto* d = getVariableDeclaration(i);
        if (d != nullptr && d->declaredClass != nullptr && d->declaredClass->inheritsFrom(classObject))
            return getVariable(i);
    }
    return nullptr;
}

Object* Object::findVariableOfClassNamed(const juce::String& name, const Class* classObject) const
{
    const int index = findVariableIndex(name);
    if (index < 0)
        return nullptr;
    const auto* d = getVariableDeclaration(index);
    if (d == nullptr || d->declaredClass == nullptr || !d->declaredClass->inheritsFrom(classObject))
        return nullptr;
    return getVariable(index);
}

bool Object::allVariablesSatisfy(const std::function<bool(Object*)>& predicate) const
{
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
        if (!predicate(getVariable(i)))
            return false;
    return true;
}

bool Object::visitVariables(const std::function<bool(Object*)>& visitor) const
{
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
    {
        Object* v = getVariable(i);
        if (v == nullptr)
            continue;
        if (!visitor(v) || !v->visitVariables(visitor))
            return false;
    }
    return true;
}

// --- editability -----------------------------------------------------------------------------

bool Object::isReadOnly() const
{
    const VariableSignature* d = getDeclaration();
    if (d != nullptr && d->readOnly)
        return true;
    return isNotReferenceCounted() && owner != nullptr && owner->isReadOnly();
}

bool Object::declareDependencies(VariableDependenciesDeclarator& declarator) const
{
    if (isReadOnly())
        return false;
    return owner == nullptr || owner->declareVariableDependencies(this, declarator);
}

bool Object::declareVariableDependencies(const Object* /*variable*/, VariableDependenciesDeclarator& declarator) const
{
    return declareDependencies(declarator);
}

bool Object::isEditable() const
{
    IgnoreVariableDependenciesDeclarator ignore;
    return declareDependencies(ignore);
}

bool Object::isVisible() const
{
    return owner == nullptr || owner->isVariableVisible(this);
}

bool Object::isVariableVisible(const Object* variable) const
{
    const VariableSignature* d = getDeclarationOfVariable(variable);
    static const juce::String visible("visible");
    return d == nullptr || d->attributes.getBoolean(visible, true);
}

// --- copy, compare, text -------------------------------------------------------------------------

void Object::propagateClassTo(Object& target) const
{
    Class* c = objectClass.load(std::memory_order_acquire);
    Class* none = nullptr;
    if (c != nullptr)
        target.objectClass.compare_exchange_strong(none, c, std::memory_order_acq_rel);
}

void Object::copyTo(Object& target) const
{
    if (&target == this)
        return;
    const ScopedAssignment copying(target);
    getClass();
    propagateClassTo(target);
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
    {
        Object* from = getVariable(i);
        Object* to = target.getVariable(i);
        if (from != nullptr && to != nullptr)
            from->copyTo(*to);
    }
}

bool Object::canAssignTo(const Object& target) const
{
    if (getClass() == target.getClass())
        return true;
    if (hasObjectConverter(*this, target.getClass()))
        return true;
    return target.canConvertFrom(*this);
}

bool Object::canAssignToClass(const Class* classObject) const
{
    if (classObject == nullptr)
        return false;
    if (hasObjectConverter(*this, classObject))
        return true;
    const Object* prototype = const_cast<Class*>(classObject)->getPrototype();
    return prototype != nullptr && canAssignTo(*prototype);
}

void Object::assignTo(Object& target) const
{
    if (getClass() == target.getClass())
        copyTo(target);
    else
        target.convertFrom(*this);
}

bool Object::equals(const Object& other) const
{
    if (&other == this)
        return true;
    if (getClass() != other.getClass())
        return false;
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
        if (!areEqual(getVariable(i), other.getVariable(i)))
            return false;
    return true;
}

bool Object::equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const
{
    if (&other == this || (predicate(*this) && predicate(other)))
        return true;
    if (getClass() != other.getClass())
        return false;
    const int n = getNumVariables();
    if (n == 0)
        return equals(other);
    for (int i = 0; i < n; ++i)
    {
        const Object* a = getVariable(i);
        const Object* b = other.getVariable(i);
        if (a == nullptr || b == nullptr)
        {
            if (a != b)
                return false;
            continue;
        }
        if (!a->equalsIgnoring(*b, predicate))
            return false;
    }
    return true;
}

bool Object::isEqual(const Object& other) const
{
    return getClass() == other.getClass() && equals(other);
}

bool Object::areEqual(const Object* a, const Object* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->isEqual(*b);
}

juce::String Object::toString() const
{
    juce::String text = getClassName() + "(";
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
    {
        const Object* v = getVariable(i);
        juce::String part = v != nullptr ? v->toString() : juce::String();
        if (part.length() > 16)
            part = part.substring(0, 10) + "...";
        text += part;
        if (i + 1 < n)
            text += ", ";
        const int left = n - i - 1;
        if (text.length() > 50 && left > 1)
        {
            text += "... (" + juce::String(left) + " other variables)";
            break;
        }
    }
    return text + ")";
}

juce::String Object::getFriendlyName() const
{
    if (const VariableSignature* d = getDeclaration())
        return d->getFriendlyName();
    const Object* nameVariable = getVariableByName("name");
    if (nameVariable == nullptr)
        nameVariable = getVariableByName("label");
    if (nameVariable != nullptr)
    {
        const juce::String text = nameVariable->toString();
        if (text.isNotEmpty())
            return text;
    }
    if (owner != nullptr)
    {
        const juce::String label = owner->getChildLabel(this);
        if (label.isNotEmpty())
            return label;
    }
    return getClassFriendlyName();
}

Object* Object::clone() const
{
    Class* c = getClass();
    if (c == nullptr)
        return nullptr;
    Object* copy = c->createObject(nullptr);
    if (copy != nullptr)
        copyTo(*copy);
    return copy;
}

Object* Object::getDefaultValue() const
{
    std::vector<int> indexes;
    const Object* current = this;
    while (current->isNotReferenceCounted() && current->owner != nullptr && indexes.size() < 256
           && !current->owner->isDynamicVariable())
    {
        const int index = current->owner->getVariableIndex(current);
        if (index < 0)
            break;
        indexes.push_back(index);
        current = current->owner;
    }
    Object* result = nullptr;
    if (current->owner != nullptr && current->owner->isDynamicVariable())
        result = current->owner->getDynamicDefaultValue();
    if (result == nullptr)
    {
        Class* c = current->getClass();
        result = c != nullptr ? c->getPrototype() : nullptr;
    }
    for (auto it = indexes.rbegin(); it != indexes.rend() && result != nullptr; ++it)
        result = result->getVariable(*it);
    return result;
}

// --- persistence -----------------------------------------------------------------------------

void Object::save(ObjectExporter& exporter) const
{
    const Class* c = getClass();
    if (c == nullptr)
        return;
    exporter.exportVersion(c->getVersion());
    for (int i = 0; i < c->getNumVariables(); ++i)
    {
        Object* v = getVariable(i);
        if (v != nullptr && v->getClassIfKnown() == nullptr)
            v->setClass(c->getVariableDeclaration(i)->declaredClass);
        saveVariable(exporter, i);
    }
}

void Object::saveVariable(ObjectExporter& exporter, int index) const
{
    const VariableSignature* d = getVariableDeclaration(index);
    const Object* v = getVariable(index);
    if (d != nullptr && v != nullptr)
        exporter.exportDeclaredVariable(*d, *v);
}

bool Object::load(ObjectImporter& importer)
{
    const State& state = importer.getCurrentState();
    // Spelled only for a report: objects are loaded every frame by mirroring.
    const auto where = [this] { return getClassName() + "::load()"; };
    if (state.getKind() != State::Kind::Variables && state.getKind() != State::Kind::Void)
    {
        importer.reportError(where(), "Unexpected state type");
        return false;
    }
    const int count = state.getNumVariables();
    bool named = false;
    bool unnamed = false;
    bool ok = true;
    for (int i = 0; i < count; ++i)
    {
        const juce::String& name = state.getVariableEntry(i).name;
        if (name.isNotEmpty())
        {
            named = true;
            ok = loadVariable(importer, name) && ok;
            continue;
        }
        unnamed = true;
        if (i >= getNumVariables())
        {
            importer.reportError(where(), "Too many unnamed variables");
            return false;
        }
        if (Object* v = getVariable(i))
            ok = importer.importVariableAt(i, *v) && ok;
    }
    if (named && unnamed)
    {
        importer.reportError(where(), "Mixing named and unnamed variables");
        return false;
    }
    return ok;
}

bool Object::loadVariable(ObjectImporter& importer, const juce::String& name)
{
    Object* v = getVariableByName(name);
    if (v == nullptr)
    {
        importer.sendUnknownVariableWarning(getClassName(), name);
        return true;
    }
    return importer.importVariable(name, *v);
}

bool Object::loadFromState(ExecutionContext& context, const State& state, ObjectSpace* targetSpace, int options)
{
    juce::ignoreUnused(options);
    // The loaded State is the root, so that reports from deep inside it name
    // the stream it was read from.
    const StatePtr root(new State(state));
    ObjectImporter importer(context, root, targetSpace != nullptr ? targetSpace : space);
    return loadFromStateWith(importer, root);
}

bool Object::loadFromStateWith(ObjectImporter& importer, const StatePtr& state)
{
    const ScopedChainAssignment loading(*this);
    importer.pushState(state);
    const bool ok = importer.importObject(*this);
    importer.popState();
    return ok;
}

bool Object::loadFromFile(ExecutionContext& context, const juce::File& file, ObjectSpace* targetSpace)
{
    const StatePtr state = loadStateFile(context, file);
    return state != nullptr && loadFromState(context, *state, targetSpace, 1);
}

bool Object::saveToFile(ExecutionContext& context, const juce::File& file) const
{
    return exportToState(true)->saveToFile(context, file);
}

StatePtr Object::exportToState(bool skipDefaults) const
{
    return exportObjectToState(*this, skipDefaults ? ExportSkipDefaults : 0);
}

uint64_t Object::computeHash() const
{
    ComputeHashObjectExporter exporter;
    save(exporter);
    return exporter.getHash();
}

Object* Object::createObjectFromState(ExecutionContext& context, const State& state, ObjectSpace* targetSpace,
                                      int options, Object* newOwner)
{
    juce::String errorText;
    Class* c = const_cast<Class*>(state.getClass(&errorText));
    if (c == nullptr)
    {
        context.error(errorText);
        return nullptr;
    }
    Object* object =
        targetSpace != nullptr ? spaceCalls::createInstance(*targetSpace, c, newOwner) : c->createObject(newOwner);
    if (object == nullptr)
        return nullptr;
    juce::ignoreUnused(options);
    ObjectImporter importer(context, StatePtr(new State(state)), targetSpace);
    importer.importObject(*object);
    return object;
}
} // namespace qix
