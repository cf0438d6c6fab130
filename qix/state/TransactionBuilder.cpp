#include <qix/state/TransactionBuilder.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/History.h>
#include <qix/state/Message.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/state/Transaction.h>

#include <algorithm>

namespace qix
{
namespace
{
StatePtr recordingExport(const Object& object)
{
    return exportObjectToTrackedState(object, true, true);
}

StatePtr unitExport(const Object& object)
{
    return exportObjectToTrackedState(object, true, false);
}

StatePtr creationExport(const Object& object)
{
    return exportObjectToTrackedState(object, false, true);
}

StatePtr destructionExport(const Object& object)
{
    return exportObjectToTrackedState(object, false, false);
}

// States split out of an owner's state carry no class tag, while a fresh
// export of the object alone does; the tag alone must not turn an unchanged
// object into an update.
bool sameAsRecorded(const State& recorded, State& fresh)
{
    const ClassExpression* freshTag = fresh.getClassExpression();
    if (recorded.getClassExpression() != nullptr || freshTag == nullptr)
        return recorded.equals(fresh);
    fresh.setClassExpression(nullptr);
    const bool same = recorded.equals(fresh);
    fresh.setClassExpression(freshTag);
    return same;
}

const char* builderTypeName(const TransactionBuilderImplementation* builder)
{
    if (dynamic_cast<const VolatileTransactionBuilderImplementation*>(builder) != nullptr)
        return "VolatileTransactionBuilderImplementation";
    if (dynamic_cast<const CreateTransactionBuilderImplementation*>(builder) != nullptr)
        return "CreateTransactionBuilderImplementation";
    return "TransactionBuilderImplementation";
}

bool isVolatile(const TransactionBuilderImplementation* builder)
{
    return dynamic_cast<const VolatileTransactionBuilderImplementation*>(builder) != nullptr;
}
} // namespace

// --- recorded builder --------------------------------------------------------------

CreateTransactionBuilderImplementation::CreateTransactionBuilderImplementation(MessageProcessor* transactionTarget,
                                                                               CompositeTransaction* composite,
                                                                               History* documentHistory)
    : target(transactionTarget), transaction(composite)
{
    history.set(documentHistory, false);
}

CreateTransactionBuilderImplementation::~CreateTransactionBuilderImplementation()
{
    for (auto* t : pendingDestroys)
        delete t;
    delete transaction;
}

History* CreateTransactionBuilderImplementation::getHistory() const
{
    return dynamic_cast<History*>(history.get());
}

StatePtr CreateTransactionBuilderImplementation::getRecordedState(Object* object) const
{
    const auto it = recordedStates.find(object);
    return it != recordedStates.end() ? it->second : StatePtr();
}

void CreateTransactionBuilderImplementation::objectCreated(Object* object)
{
    addTransaction(new CreateObjectMirroredTransaction(object, creationExport(*object)));
}

void CreateTransactionBuilderImplementation::objectChanged(Object* object)
{
    if (recordedStates.count(object) == 0)
        if (auto* weak = dynamic_cast<ObjectWeakPointer*>(object); weak != nullptr && weak->get() == nullptr)
            return;
    if (object == pendingObject)
        return;
    flushPendingChange();
    pendingObject = object;
}

void CreateTransactionBuilderImplementation::objectDestroyed(Object* object)
{
    if (pendingObject != nullptr && pendingObject->isInside(object, false))
        pendingObject = nullptr;
    pendingDestroys.push_back(new DestroyObjectMirroredTransaction(object, destructionExport(*object)));
    recordedStates.erase(object);
}

void CreateTransactionBuilderImplementation::objectDetached(Object* object)
{
    if (pendingObject != nullptr && pendingObject->isInside(object, false))
        pendingObject = nullptr;
    // Every object that leaves the space is detached, its embedded variables
    // one by one: forgetting them here keeps no key of a freed object.
    recordedStates.erase(object);
}

void CreateTransactionBuilderImplementation::recordUpdate(Object* object)
{
    if (object == nullptr)
        return;
    const StatePtr state = recordingExport(*object);
    addTransaction(new UpdateObjectMirroredTransaction(object, state, state));
}

void CreateTransactionBuilderImplementation::recordChangeFrom(Object* object, Object* source)
{
    if (object == nullptr || source == nullptr)
        return;
    recordState(recordingExport(*source), object);
    object->changed();
}

void CreateTransactionBuilderImplementation::recordObject(Object* object, bool asUnit)
{
    if (object == nullptr)
        return;
    Object* unit = nullptr;
    // Climb through embedded variables up to the first standalone owner.
    for (Object* current = object; current == object || current->isNotReferenceCounted();)
    {
        Object* owner = current->getOwner();
        if (owner == nullptr)
            break;
        if (owner->isTransactionUnit())
        {
            unit = owner;
            asUnit = true;
        }
        current = owner;
    }
    recordIfAbsent(unit != nullptr ? unit : object, asUnit);
}

void CreateTransactionBuilderImplementation::recordIfAbsent(Object* object, bool asUnit)
{
    if (recordedStates.count(object) != 0)
        return;
    recordState(asUnit ? unitExport(*object) : recordingExport(*object), object);
}

void CreateTransactionBuilderImplementation::flushPendingChange()
{
    Object* object = pendingObject;
    if (object == nullptr)
        return;
    pendingObject = nullptr;
    const StatePtr fresh = recordingExport(*object);
    const StatePtr recorded = getRecordedState(object);
    if (recorded != nullptr && sameAsRecorded(*recorded, *fresh))
        return;
    recordState(fresh, object);
    appendToComposite(new UpdateObjectMirroredTransaction(object, fresh, recorded));
}

void CreateTransactionBuilderImplementation::addTransaction(Transaction* recorded)
{
    flushPendingChange();
    appendToComposite(recorded);
}

void CreateTransactionBuilderImplementation::appendToComposite(Transaction* recorded)
{
    if (recorded == nullptr)
        return;
    if (transaction == nullptr)
    {
        delete recorded;
        return;
    }
    transaction->transactions.append(recorded, true);
}

CompositeTransaction* CreateTransactionBuilderImplementation::finish()
{
    flushPendingChange();
    for (auto* destroy : pendingDestroys)
        appendToComposite(destroy);
    pendingDestroys.clear();
    CompositeTransaction* result = transaction;
    transaction = nullptr;
    if (result != nullptr && result->getNumTransactions() == 0)
    {
        delete result;
        return nullptr;
    }
    return result;
}

void CreateTransactionBuilderImplementation::recordState(const StatePtr& state, Object* object)
{
    if (state == nullptr)
        return;
    if (object != nullptr)
        recordedStates[object] = state;

    if (state->getKind() == State::Kind::Variables)
    {
        if (dynamic_cast<ObjectOwnedVector*>(object) != nullptr)
            recordVectorState(*state, object);
        else if (dynamic_cast<ObjectMap*>(object) != nullptr)
            recordMapState(*state, object);
        else
            for (int i = 0; i < state->getNumVariables(); ++i)
            {
                const State::Variable& variable = state->getVariableEntry(i);
                Object* part = object != nullptr && variable.name.isNotEmpty()
                                   ? object->getVariableByName(variable.name)
                                   : nullptr;
                if (part == nullptr && variable.state != nullptr && variable.state->getUid() != 0
                    && getSpace() != nullptr)
                    part = getSpace()->findObject(variable.state->getUid());
                recordState(variable.state, part);
            }
        return;
    }

    if (state->getKind() == State::Kind::OwnedPointer)
    {
        auto* pointer = dynamic_cast<ObjectOwnedPointer*>(object);
        Object* pointee = pointer != nullptr ? pointer->get() : nullptr;
        recordState(state->getPointedState(), pointee);
        if (pointee != nullptr)
            recordedStates[object] = State::makeWeakPointer(pointee->getUid());
    }
}

void CreateTransactionBuilderImplementation::recordVectorState(State& state, Object* object)
{
    auto* vector = static_cast<ObjectOwnedVector*>(object);
    const int count = std::min(state.getNumVariables(), vector->size());
    for (int i = 0; i < count; ++i)
    {
        const StatePtr variable = state.getVariable(i);
        if (variable == nullptr || variable->getKind() != State::Kind::OwnedPointer
            || variable->getPointedState() == nullptr)
            continue;
        Object* element = vector->getElement(i);
        recordState(variable->getPointedState(), element);
        // What a recording export of the vector holds for this element.
        state.setVariable(i, State::makeWeakPointer(element != nullptr ? element->getUid() : 0));
    }
}

void CreateTransactionBuilderImplementation::recordMapState(State& state, Object* object)
{
    auto* map = static_cast<ObjectMap*>(object);
    for (int i = 0; i < state.getNumVariables(); ++i)
    {
        const StatePtr entry = state.getVariable(i);
        if (entry == nullptr)
            continue;
        const StatePtr keyState = entry->findVariable("key");
        const StatePtr valueState = entry->findVariable("value");
        if (keyState == nullptr || valueState == nullptr || valueState->getKind() != State::Kind::OwnedPointer
            || valueState->getPointedState() == nullptr)
            continue;
        // The temporary key must not take the uid of the live key.
        if (keyState->getPointedState() != nullptr)
            keyState->getPointedState()->setUid(0);
        ObjectImporter importer(getCurrentExecutionContext(), keyState, nullptr);
        Object* key = nullptr;
        importer.readObject(nullptr, key, map->getKeyClass());
        if (key == nullptr)
            continue;
        Object* value = nullptr;
        {
            const Ref<Object> temporaryKey(key);
            value = map->find(key);
        }
        if (value != nullptr)
            recordState(valueState->getPointedState(), value);
    }
}

// --- volatile builder ------------------------------------------------------------------

VolatileTransactionBuilderImplementation::VolatileTransactionBuilderImplementation(MessageProcessor* transactionTarget)
    : target(transactionTarget)
{
}

VolatileTransactionBuilderImplementation::~VolatileTransactionBuilderImplementation()
{
    for (Object* object : changedObjects)
        addCreationMessage(object);
    if (!messages.empty() && target != nullptr)
        target->processMessages(messages, nullptr);
}

void VolatileTransactionBuilderImplementation::addCreationMessage(Object* object)
{
    const MirroringMessage message(object, creationExport(*object));
    messages.push_back(exportObjectToState(message, 0));
}

void VolatileTransactionBuilderImplementation::objectCreated(Object* object)
{
    addCreationMessage(object);
}

void VolatileTransactionBuilderImplementation::objectChanged(Object* object)
{
    if (changedSet.insert(object).second)
        changedObjects.push_back(object);
}

void VolatileTransactionBuilderImplementation::objectDetached(Object* object)
{
    if (changedSet.erase(object) != 0)
        changedObjects.erase(std::find(changedObjects.begin(), changedObjects.end(), object));
}

bool VolatileTransactionBuilderImplementation::hasOnlyChangesInside(Object* object) const
{
    return std::all_of(changedObjects.begin(), changedObjects.end(),
                       [object](const Object* changed) { return changed->isInside(object, false); });
}

// --- maker ------------------------------------------------------------------------------

TransactionMakerObjectSpaceView::~TransactionMakerObjectSpaceView()
{
    for (auto* builder : builders)
        delete builder;
}

bool TransactionMakerObjectSpaceView::contains(const TransactionBuilderImplementation* builder) const
{
    return std::find(builders.begin(), builders.end(), builder) != builders.end();
}

bool TransactionMakerObjectSpaceView::hasVolatileBuilder() const
{
    return std::any_of(builders.begin(), builders.end(), [](auto* b) { return isVolatile(b); });
}

bool TransactionMakerObjectSpaceView::isInsideRecordedTransaction() const
{
    return !builders.empty() && !hasVolatileBuilder();
}

bool TransactionMakerObjectSpaceView::isInsideVolatileTransaction() const
{
    return hasVolatileBuilder();
}

void TransactionMakerObjectSpaceView::push(TransactionBuilderImplementation* builder)
{
    // While suspended, a builder is kept off the stack: it records nothing and
    // goes when its scope leaves.
    if (builder != nullptr && contains(nullptr))
        builders.push_back(nullptr);
    else
        builders.push_back(builder);
}

TransactionBuilderImplementation* TransactionMakerObjectSpaceView::getTop() const
{
    return builders.empty() ? nullptr : builders.back();
}

void TransactionMakerObjectSpaceView::objectCreated(Object* object)
{
    if (auto* top = getTop())
        top->objectCreated(object);
}

void TransactionMakerObjectSpaceView::objectChanged(Object* object)
{
    if (auto* top = getTop())
        top->objectChanged(object);
}

void TransactionMakerObjectSpaceView::objectDestroyed(Object* object)
{
    if (auto* top = getTop())
        top->objectDestroyed(object);
}

void TransactionMakerObjectSpaceView::objectDetached(Object* object)
{
    if (auto* top = getTop())
        top->objectDetached(object);
}

void TransactionMakerObjectSpaceView::leave(TransactionBuilderImplementation* builder, ObjectSpace& space)
{
    if (builders.empty())
    {
        if (builder != nullptr)
            delete builder;
        return;
    }
    TransactionBuilderImplementation* popped = builders.back();
    builders.pop_back();

    if (popped == nullptr)
    {
        if (builder != nullptr && !contains(builder))
            delete builder;
        return;
    }
    if (isVolatile(popped))
    {
        delete popped;
        return;
    }

    auto* recorded = static_cast<CreateTransactionBuilderImplementation*>(popped);
    CompositeTransaction* composite = recorded->finish();
    if (composite == nullptr)
    {
        delete popped;
        return;
    }

    TransactionBuilderImplementation* top = getTop();
    if (auto* enclosing = dynamic_cast<CreateTransactionBuilderImplementation*>(top))
    {
        enclosing->addTransaction(composite);
    }
    else if (top != nullptr)
    {
        ExecutionContext& context = getCurrentExecutionContext();
        context.error("fatal: TransactionMakerObjectSpaceView::leave get a bad transaction. Transactions size: "
                      + juce::String(static_cast<int>(builders.size())));
        context.error("transaction back: " + juce::String(builderTypeName(top)) + " at 0x"
                      + juce::String::toHexString(static_cast<juce::int64>(reinterpret_cast<uintptr_t>(top))));
        context.error("transaction back type: " + juce::String(builderTypeName(top)));
        delete composite;
    }
    else
    {
        composite->attach(&space, nullptr, nullptr);
        composite->sendCommit(recorded->getTarget());
        if (History* history = recorded->getHistory())
            history->add(composite);
        else
        {
            composite->detach();
            delete composite;
        }
    }
    delete popped;
}

// --- scopes --------------------------------------------------------------------------------

ScopedTransaction::ScopedTransaction(const juce::String& name, Object* object, bool asUnit)
    : context(getCurrentExecutionContext())
{
    context.enterScope("Transaction " + name);
    if (object != nullptr)
        object = object->getRedirectedObject();
    if (object == nullptr || object->getSpace() == nullptr)
        return;
    space = object->getSpace();
    builder = space->beginTransaction(name, object);
    if (builder != nullptr)
        builder->recordObject(object, asUnit);
}

ScopedTransaction::~ScopedTransaction()
{
    if (builder != nullptr && space != nullptr)
        space->leaveTransaction(builder);
    context.leaveScope();
}

void ScopedTransaction::recordUpdate(Object* object)
{
    if (builder != nullptr)
        builder->recordUpdate(object);
}

void ScopedTransaction::recordChangeFrom(Object* object, Object* source)
{
    if (builder != nullptr)
        builder->recordChangeFrom(object, source);
}

void ScopedTransaction::recordObject(Object* object, bool asUnit)
{
    if (builder != nullptr)
        builder->recordObject(object, asUnit);
}

void ScopedTransaction::flushPendingChange()
{
    if (builder != nullptr)
        builder->flushPendingChange();
}

bool ScopedTransaction::hasOnlyChangesInside(Object* object) const
{
    return builder == nullptr || builder->hasOnlyChangesInside(object);
}

ScopedVolatileTransaction::ScopedVolatileTransaction(Object* object)
{
    if (object != nullptr)
        object = object->getRedirectedObject();
    space = object != nullptr ? object->getSpace() : nullptr;
    if (space != nullptr)
        builder = space->beginVolatileTransaction();
}

ScopedVolatileTransaction::ScopedVolatileTransaction(ObjectSpace* targetSpace) : space(targetSpace)
{
    if (space != nullptr)
        builder = space->beginVolatileTransaction();
}

ScopedVolatileTransaction::~ScopedVolatileTransaction()
{
    if (builder != nullptr && space != nullptr)
        space->leaveTransaction(builder);
}
} // namespace qix
