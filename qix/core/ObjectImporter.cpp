#include <qix/core/ObjectImporter.h>

#include <qix/core/Class.h>
#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Object.h>
#include <qix/core/RuntimeHooks.h>
#include <qix/core/StateObject.h>
#include <qix/core/UpperLayerCalls.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/View.h>

#include <cstring>
#include <typeinfo>

namespace qix
{
class ObjectImporter::CreatedObjects : public View
{
public:
    ~CreatedObjects() override { unobserveAll(); }

    void add(uint64_t uid, Object* object)
    {
        objects[uid] = object;
        observe(object);
    }

    // None when the uid made nothing, or what it made is gone.
    Object* find(uint64_t uid) const
    {
        const auto it = objects.find(uid);
        return it != objects.end() ? it->second : nullptr;
    }

    void objectDeleted(Object* observed) override
    {
        std::erase_if(objects, [observed](const auto& entry) { return entry.second == observed; });
    }

private:
    std::unordered_map<uint64_t, Object*> objects;
};

ObjectImporter::ObjectImporter(ExecutionContext& c, StatePtr root, ObjectSpace* s, PendingStates* pending,
                               bool keepNewer)
    : context(c), space(s), pendingStates(pending), keepNewerObjects(keepNewer)
{
    stack.push_back(root != nullptr ? root : StatePtr(new State()));
}

ObjectImporter::~ObjectImporter() = default;

// --- scopes ----------------------------------------------------------------------

ObjectImporter::VariableScope::VariableScope(ObjectImporter& i, const juce::String& name) : importer(i)
{
    State& current = importer.getCurrentState();
    if (current.getKind() == State::Kind::Void)
        return;
    if (!importer.checkType(State::Kind::Variables))
        return;
    if (StatePtr variable = current.findVariable(name))
    {
        importer.pushState(variable);
        entered = true;
    }
}

ObjectImporter::VariableScope::VariableScope(ObjectImporter& i, int index) : importer(i)
{
    State& current = importer.getCurrentState();
    if (index >= 0 && index < current.getNumVariables())
    {
        importer.pushState(current.getVariable(index));
        entered = true;
    }
}

ObjectImporter::VariableScope::~VariableScope()
{
    if (entered)
        importer.popState();
}

void ObjectImporter::pushState(StatePtr state)
{
    stack.push_back(state != nullptr ? state : StatePtr(new State()));
}

void ObjectImporter::popState()
{
    if (stack.size() > 1)
        stack.pop_back();
}

// --- readers ------------------------------------------------------------------------

bool ObjectImporter::checkType(State::Kind kind)
{
    // Every value read asks this: the kind that fits costs no error text.
    if (getCurrentState().getKind() == kind)
        return true;
    juce::String errorText;
    if (getCurrentState().checkKind(kind, errorText))
        return true;
    reportError(getLocation("ObjectImporter::checkType"), errorText);
    return false;
}

bool ObjectImporter::readBoolean(bool& value)
{
    if (!checkType(State::Kind::Boolean))
        return false;
    value = getCurrentState().getBoolean();
    return true;
}

bool ObjectImporter::readInteger(int64_t& value)
{
    if (!checkType(State::Kind::Integer))
        return false;
    value = getCurrentState().getInteger();
    return true;
}

bool ObjectImporter::readReal(double& value)
{
    if (!checkType(State::Kind::Real))
        return false;
    value = getCurrentState().getReal();
    return true;
}

bool ObjectImporter::readString(juce::String& value)
{
    if (!checkType(State::Kind::String))
        return false;
    value = getCurrentState().getString();
    return true;
}

bool ObjectImporter::readWeakPointer(uint64_t& uid)
{
    if (!checkType(State::Kind::WeakPointer))
        return false;
    uid = getCurrentState().getWeakPointerUid();
    return true;
}

bool ObjectImporter::readClassExpression(const Class*& classObject)
{
    if (!checkType(State::Kind::ClassExpression))
        return false;
    classObject = getCurrentState().getClassValue();
    return true;
}

uint64_t ObjectImporter::getBufferSize() const
{
    return getCurrentState().getBuffer().size;
}

bool ObjectImporter::readBuffer(void* destination, uint64_t capacity)
{
    if (!checkType(State::Kind::Buffer))
        return false;
    const StateBuffer& buffer = getCurrentState().getBuffer();
    // Never copy more than the caller made room for.
    const uint64_t n = buffer.size < capacity ? buffer.size : capacity;
    if (n > 0 && buffer.data != nullptr && destination != nullptr)
        std::memcpy(destination, buffer.data, static_cast<size_t>(n));
    return true;
}

bool ObjectImporter::readPointeeState(StatePtr& pointee)
{
    if (getCurrentState().getKind() == State::Kind::Void)
    {
        pointee = nullptr;
        return true;
    }
    if (!checkType(State::Kind::OwnedPointer))
        return false;
    pointee = getCurrentState().getPointedState();
    return true;
}

// --- objects ---------------------------------------------------------------------------

bool ObjectImporter::loadMarked(Object& object)
{
    const ScopedAssignment loading(object);
    return object.load(*this);
}

bool ObjectImporter::importVariable(const juce::String& name, Object& object)
{
    VariableScope scope(*this, name);
    return scope.isEntered() && loadMarked(object);
}

bool ObjectImporter::importVariableAt(int index, Object& object)
{
    VariableScope scope(*this, index);
    return scope.isEntered() && loadMarked(object);
}

bool ObjectImporter::importObject(Object& object)
{
    State& s = getCurrentState();
    if (s.getUid() != 0 && object.getUid() == 0)
        object.setUid(s.getUid());

    if (s.getClassExpression() != nullptr)
        if (Class* stateClass = const_cast<Class*>(s.getClass()))
        {
            Class* objectClass = object.getClass();
            if (objectClass == nullptr)
                object.setClass(stateClass);
            else if (!stateClass->inheritsFrom(objectClass))
            {
                reportError("Loading " + s.toString(2),
                            "Invalid class: expected " + objectClass->getName() + " found " + stateClass->getName());
                return false;
            }
        }

    const int64_t changeNumber = s.getChangeNumber();
    bool pin = false;
    if (!beginChange(object, changeNumber, pin))
        return true;
    const bool ok = loadMarked(object);
    endChange(object, changeNumber, pin);
    return ok;
}

bool ObjectImporter::beginChange(Object& object, int64_t changeNumber, bool& pin) const
{
    pin = false;
    if (changeNumber < 0)
        return true;
    const auto count = static_cast<int64_t>(object.getNumChanges());
    if (keepNewerObjects && changeNumber < count)
        return false;
    if (keepNewerObjects || changeNumber > count)
    {
        object.setNumChanges(static_cast<uint64_t>(changeNumber - 1));
        pin = true;
    }
    return true;
}

void ObjectImporter::endChange(Object& object, int64_t changeNumber, bool pin)
{
    if (pin)
        object.setNumChanges(static_cast<uint64_t>(changeNumber));
}

namespace
{
// Whether an object already in the space can be loaded as the class a State
// names: its own class or a base of it, or another class of the same C++
// type. A saved State can name any class for any uid; anything else would
// read and write the object through another class's member table.
bool importerCanTakeClass(Object& existing, Class& classObject)
{
    const Class* current = existing.getClass();
    if (current != nullptr && current->inheritsFrom(&classObject))
        return true;
    const Object* prototype = classObject.getPrototype();
    return prototype != nullptr && typeid(*prototype) == typeid(existing);
}

// Whether the object holds `owner`, directly or further up: a State inside an
// object that names the object's own uid must not make it its own part.
bool isOwnerOf(const Object& object, const Object* owner)
{
    for (const Object* o = owner; o != nullptr; o = o->getOwner())
        if (o == &object)
            return true;
    return false;
}
} // namespace

Object* ObjectImporter::createPointedObject(Object* owner, const Class* declaredClass)
{
    State& s = getCurrentState();
    const juce::String where = getLocation("ObjectImporter::createPointedObject");

    // Old documents name classes that have been renamed since.
    if (const ClassExpression* upgraded = s.getUpgradedClassExpression(); upgraded != s.getClassExpression())
        s.setClassExpression(upgraded);

    const Class* c = nullptr;
    if (s.getClassExpression() != nullptr)
    {
        juce::String message;
        c = s.getClass(&message);
        if (c == nullptr)
        {
            reportError(where, message);
            return nullptr;
        }
        if (message.isNotEmpty())
            reportWarning(where, message);
    }
    if (c == nullptr)
        c = declaredClass;
    if (c == nullptr)
    {
        reportError(where, "Missing class information");
        return nullptr;
    }
    if (c->getName() == "Camera")
        if (const Class* affine = ClassRegistry::getInstance().findClass("AffineCamera"))
            c = affine;
    if (c->isAbstract())
    {
        reportError(where, "Cannot instantiate abstract class " + c->getName());
        return nullptr;
    }
    if (!acceptsPointeeClass(c, declaredClass, owner))
        return nullptr;

    auto* classObject = const_cast<Class*>(c);
    Object* result = nullptr;
    if (space != nullptr && s.getUid() != 0)
        if (Object* existing = spaceCalls::findObject(*space, s.getUid());
            existing != nullptr && importerCanTakeClass(*existing, *classObject) && !isOwnerOf(*existing, owner))
        {
            existing->setOwner(owner);
            existing->setClass(classObject);
            for (int i = 0; i < classObject->getNumVariables(); ++i)
                if (const State* d = classObject->getVariableDeclaration(i)->attributes.getState("default"))
                    if (Object* v = existing->getVariable(i))
                    {
                        ExecutionContext silent;
                        v->loadFromState(silent, *d, nullptr, 1);
                    }
            pointeeLoaded = importObject(*existing);
            result = existing;
        }
    if (result == nullptr)
    {
        result = space != nullptr ? spaceCalls::createInstance(*space, classObject, owner)
                                  : classObject->createObject(owner);
        if (result != nullptr)
            pointeeLoaded = importObject(*result);
    }
    if (s.getUid() != 0)
    {
        if (created == nullptr)
            created = std::make_unique<CreatedObjects>();
        created->add(s.getUid(), result);
    }
    return result;
}

bool ObjectImporter::acceptsPointeeClass(const Class* found, const Class* declaredClass, const Object* owner)
{
    // The holder hands its pointee out as the declared class without a check.
    if (declaredClass == nullptr || found == nullptr || found->inheritsFrom(declaredClass))
        return true;
    reportError(getLocation("ObjectImporter::createPointedObject"), "Invalid pointee class" + describeOwners(owner)
                                                                        + ": expected " + declaredClass->getName()
                                                                        + " found " + found->getName());
    return false;
}

juce::String ObjectImporter::describeOwners(const Object* owner) const
{
    juce::StringArray names;
    for (const Object* o = owner; o != nullptr; o = o->getOwner())
    {
        if (Object::castTo<Class>(o) != nullptr)
            break;
        // An owned pointer's name stands for itself and its pointee.
        if (isOwnedPointer(o->getOwner()))
            continue;
        names.insert(0, o->getFriendlyName());
    }
    juce::String text;
    for (int i = 0; i < names.size(); ++i)
        text += (i == 0 ? " in " : " -> ") + names[i];
    return text;
}

bool ObjectImporter::readObject(Object* owner, Object*& target, const Class* declaredClass)
{
    target = nullptr;
    State& s = getCurrentState();
    if (s.getKind() == State::Kind::WeakPointer)
    {
        const uint64_t uid = s.getWeakPointerUid();
        if (uid == 0)
            return true;
        if (space != nullptr)
            target = spaceCalls::findObject(*space, uid);
        if (target == nullptr && created != nullptr)
            target = created->find(uid);
        bool loaded = true;
        if (target != nullptr && !acceptsPointeeClass(target->getClass(), declaredClass, owner))
        {
            target = nullptr;
            return false;
        }
        if (target == nullptr && pendingStates != nullptr)
            if (const auto it = pendingStates->find(uid); it != pendingStates->end())
            {
                StatePtr pending = it->second;
                pushState(pending);
                pointeeLoaded = true;
                target = createPointedObject(owner, declaredClass);
                loaded = pointeeLoaded;
                popState();
                pendingStates->erase(uid);
            }
        if (target != nullptr)
            return loaded;
        juce::String servicePart;
        if (Service* service = runtime::getCurrentService())
            servicePart = " [Service: " + getRuntimeHooks()->getServiceName(*service) + "]";
        reportError("StateObjectImporter::readObject", "Could not find object with uid "
                                                           + State::makeWeakPointer(uid)->toString()
                                                           + describeOwners(owner) + servicePart);
        return false;
    }
    if (s.getKind() == State::Kind::OwnedPointer)
    {
        pushState(s.getPointedState());
        pointeeLoaded = true;
        target = createPointedObject(owner, declaredClass);
        const bool loaded = pointeeLoaded;
        popState();
        // A State written through several levels of State objects loads back
        // as the innermost State.
        if (auto* stateObject = dynamic_cast<StateObject*>(target))
        {
            StatePtr inner = stateObject->getState();
            while (inner != nullptr && inner->getKind() == State::Kind::OwnedPointer)
                inner = inner->getPointedState();
            stateObject->setState(inner, true);
        }
        return target != nullptr && loaded;
    }
    return false;
}

// --- reports ------------------------------------------------------------------------------

juce::String ObjectImporter::getLocation(const juce::String& functionName) const
{
    if (getCurrentState().getStreamName().isNotEmpty())
        return getCurrentState().getStreamName();
    if (stack.front()->getStreamName().isNotEmpty())
        return stack.front()->getStreamName();
    return functionName;
}

void ObjectImporter::reportError(const juce::String& where, const juce::String& message)
{
    context.error(message + " (in " + where + ")");
}

void ObjectImporter::reportWarning(const juce::String& where, const juce::String& message)
{
    context.warning(message + " (in " + where + ")");
}

void ObjectImporter::sendUnknownVariableWarning(const juce::String& className, const juce::String& variableName)
{
    reportWarning(getLocation("ObjectImporter::sendUnknownVariableWarning"),
                  variableName.isEmpty() ? juce::String("Missing variable name")
                                         : "Unknown variable " + variableName + " in " + className);
}
} // namespace qix
