#include <qix/core/State.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Object.h>
#include <qix/core/Class.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace qix
{
namespace
{
const Class* lookUpClass(const ClassExpression* expression, juce::String* errorText)
{
    auto& registry = ClassRegistry::getInstance();
    if (errorText != nullptr)
        return registry.getClassWithError(expression, *errorText);
    return registry.getClass(expression);
}

const ClassExpression* expressionOf(const Class* classObject)
{
    return classObject != nullptr ? classObject->getExpression() : nullptr;
}

uint64_t fnv1a(uint64_t value) noexcept
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < 8; ++i)
    {
        h ^= (value >> (8 * i)) & 0xff;
        h *= 0x100000001b3ull;
    }
    return h;
}

uint64_t textHash(const juce::String& text) noexcept
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        h ^= static_cast<uint8_t>(*p);
        h *= 0x100000001b3ull;
    }
    return h;
}

void fold(uint64_t& h, uint64_t component) noexcept
{
    const uint64_t v = fnv1a(component);
    h ^= v + 0x9e3779b9ull + (h << 6) + (h >> 2);
}

bool isVoidOrAbsent(const StatePtr& state)
{
    return state == nullptr || state->getKind() == State::Kind::Void;
}
} // namespace

//==============================================================================
StateBuffer::StateBuffer(const StateBuffer& other)
{
    assign(other);
}

StateBuffer& StateBuffer::operator=(const StateBuffer& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

StateBuffer::~StateBuffer()
{
    clear();
}

void StateBuffer::assign(const StateBuffer& other)
{
    if (this == &other)
        return;
    if (other.owned)
        set(other.size, other.data, true);
    else
    {
        clear();
        size = other.size;
        data = other.data;
    }
}

void StateBuffer::set(uint64_t newSize, const void* newData, bool copy)
{
    if (!copy)
    {
        clear();
        size = newSize;
        data = const_cast<void*>(newData);
        return;
    }

    void* copied = nullptr;
    if (newSize > 0)
    {
        copied = std::malloc(static_cast<size_t>(newSize));
        if (copied == nullptr)
        {
            // Out of memory: an empty buffer rather than one that claims bytes it lacks.
            clear();
            return;
        }
        if (newData != nullptr)
            std::memcpy(copied, newData, static_cast<size_t>(newSize));
        else
            std::memset(copied, 0, static_cast<size_t>(newSize));
    }
    clear();
    size = newSize;
    data = copied;
    owned = true;
}

void StateBuffer::clear()
{
    if (owned)
        std::free(data);
    size = 0;
    data = nullptr;
    owned = false;
}

void* StateBuffer::releaseData()
{
    void* released = data;
    size = 0;
    data = nullptr;
    owned = false;
    return released;
}

//==============================================================================
State::State() = default;

State::State(bool value)
{
    setBoolean(value);
}

State::State(int64_t value)
{
    setInteger(value);
}

State::State(double value)
{
    setReal(value);
}

State::State(const juce::String& value)
{
    setString(value);
}

State::State(const qix::ClassExpression* expression)
{
    setClassExpressionValue(expression);
}

State::State(const void* nativePointer)
{
    setNativePointer(nativePointer);
}

StatePtr State::makeWeakPointer(uint64_t targetUid)
{
    StatePtr state = new State();
    state->setWeakPointer(targetUid);
    return state;
}

State::State(const State& other) : juce::ReferenceCountedObject()
{
    assign(other);
}

State& State::operator=(const State& other)
{
    assign(other);
    return *this;
}

State::~State() = default;

juce::String State::getKindName(Kind k)
{
    return getKindName(static_cast<int32_t>(k));
}

juce::String State::getKindName(int32_t code)
{
    static const char* const names[] = {
        "void",         "boolean",   "integer",         "real",          "string", "weakPointer",
        "ownedPointer", "variables", "classExpression", "nativePointer", "buffer"};
    if (code < 0 || code > 10)
        return "???";
    return names[code];
}

void State::releaseValue()
{
    word = 0;
    text = juce::String();
    pointed = nullptr;
    variables.clear();
    classValue = nullptr;
    buffer.clear();
}

void State::setKind(Kind newKind)
{
    if (kind == newKind)
        return;
    releaseValue();
    cachedValueClass = nullptr;
    kind = newKind;
}

void State::setVoid()
{
    setKind(Kind::Void);
}

void State::setBoolean(bool value)
{
    setKind(Kind::Boolean);
    word = value ? 1 : 0;
}

void State::setInteger(int64_t value)
{
    setKind(Kind::Integer);
    word = static_cast<uint64_t>(value);
}

void State::setReal(double value)
{
    setKind(Kind::Real);
    word = std::bit_cast<uint64_t>(value);
}

double State::getReal() const noexcept
{
    return std::bit_cast<double>(word);
}

void State::setString(const juce::String& value)
{
    setKind(Kind::String);
    text = value;
}

void State::setWeakPointer(uint64_t targetUid)
{
    setKind(Kind::WeakPointer);
    word = targetUid;
}

void State::setOwnedPointer(StatePtr newPointed)
{
    setKind(Kind::OwnedPointer);
    pointed = std::move(newPointed);
}

void State::setClassExpressionValue(const qix::ClassExpression* expression)
{
    setKind(Kind::ClassExpression);
    classValue = expression;
    cachedValueClass = nullptr;
}

void State::setClassValue(const Class* classObject)
{
    setKind(Kind::ClassExpression);
    classValue = expressionOf(classObject);
    cachedValueClass = classObject;
}

void State::setNativePointer(const void* address)
{
    setKind(Kind::NativePointer);
    word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
}

void State::setBuffer(const StateBuffer& newBuffer)
{
    setKind(Kind::Buffer);
    buffer.assign(newBuffer);
}

void State::setBuffer(uint64_t size, const void* data, bool copy)
{
    setKind(Kind::Buffer);
    buffer.set(size, data, copy);
}

//==============================================================================
void State::setClassExpression(const qix::ClassExpression* expression)
{
    classExpression = expression;
    cachedTagClass = nullptr;
}

void State::setClass(const Class* classObject)
{
    classExpression = expressionOf(classObject);
    cachedTagClass = classObject;
}

const Class* State::getClass(juce::String* errorText) const
{
    if (errorText != nullptr)
        *errorText = juce::String();
    if (classExpression == nullptr)
    {
        if (errorText != nullptr)
            *errorText = "no class expression";
        return nullptr;
    }
    if (cachedTagClass == nullptr)
        cachedTagClass = lookUpClass(classExpression, errorText);
    return cachedTagClass;
}

const Class* State::getClassValue() const
{
    if (classValue == nullptr)
        return nullptr;
    if (cachedValueClass == nullptr)
        cachedValueClass = lookUpClass(classValue, nullptr);
    return cachedValueClass;
}

std::vector<const Class*> State::getClassList() const
{
    std::vector<const Class*> classes;
    if (kind == Kind::ClassExpression)
    {
        if (auto* c = getClassValue())
            classes.push_back(c);
    }
    else if (kind == Kind::Variables)
    {
        for (auto& variable : variables)
            if (variable.state != nullptr && variable.state->kind == Kind::ClassExpression)
                if (auto* c = variable.state->getClassValue())
                    classes.push_back(c);
    }
    return classes;
}

//==============================================================================
int State::getNumVariables() const noexcept
{
    return kind == Kind::Variables ? static_cast<int>(variables.size()) : 0;
}

StatePtr State::findVariable(const juce::String& name) const
{
    if (kind != Kind::Variables)
        return nullptr;
    for (auto& variable : variables)
        if (variable.name == name)
            return variable.state;
    return nullptr;
}

void State::addVariable(const juce::String& name, StatePtr state, bool atFront)
{
    setKind(Kind::Variables);
    if (atFront)
        variables.insert(variables.begin(), Variable{name, std::move(state)});
    else
        variables.push_back(Variable{name, std::move(state)});
}

void State::addUnnamedVariable(StatePtr state, bool atFront)
{
    addVariable(juce::String(), std::move(state), atFront);
}

void State::setVariableName(int index, const juce::String& name)
{
    if (index >= 0 && index < getNumVariables())
        variables[static_cast<size_t>(index)].name = name;
}

void State::setVariable(int index, StatePtr state)
{
    if (index >= 0 && index < getNumVariables())
        variables[static_cast<size_t>(index)].state = std::move(state);
}

void State::removeVariable(const juce::String& name)
{
    if (kind != Kind::Variables)
        return;
    for (auto i = variables.begin(); i != variables.end(); ++i)
    {
        if (i->name == name)
        {
            variables.erase(i);
            return;
        }
    }
}

void State::removeVariableAt(int index)
{
    if (index >= 0 && index < getNumVariables())
        variables.erase(variables.begin() + index);
}

void State::reserveVariables(int count)
{
    setKind(Kind::Variables);
    if (count > 0)
        variables.reserve(static_cast<size_t>(count));
}

void State::removeVoidVariables()
{
    if (kind != Kind::Variables)
        return;
    std::erase_if(variables, [](const Variable& v) { return isVoidOrAbsent(v.state); });
    if (variables.empty())
        setKind(Kind::Void);
}

//==============================================================================
void State::copyValueFrom(const State& other)
{
    word = other.word;
    text = other.text;
    pointed = other.pointed;
    variables = other.variables;
    classValue = other.classValue;
    buffer.assign(other.buffer);
}

void State::assign(const State& other)
{
    if (this == &other)
        return;
    classExpression = other.classExpression;
    uid = other.uid;
    version = other.version;
    changeNumber = other.changeNumber;
    streamName = other.streamName;
    cachedTagClass = other.cachedTagClass;
    setKind(other.kind);
    copyValueFrom(other);
    cachedValueClass = other.cachedValueClass;
}

bool State::equals(const State& other) const
{
    if (this == &other)
        return true;
    if (uid != other.uid || version != other.version || kind != other.kind || classExpression != other.classExpression)
        return false;

    auto sameChild = [](const StatePtr& a, const StatePtr& b) {
        if (a == nullptr || b == nullptr)
            return a == b;
        return a->equals(*b);
    };

    switch (kind)
    {
        case Kind::String: return text == other.text;
        case Kind::OwnedPointer: return sameChild(pointed, other.pointed);
        case Kind::Variables:
            if (variables.size() != other.variables.size())
                return false;
            for (size_t i = 0; i < variables.size(); ++i)
                if (variables[i].name != other.variables[i].name
                    || !sameChild(variables[i].state, other.variables[i].state))
                    return false;
            return true;
        case Kind::ClassExpression: return classValue == other.classValue;
        case Kind::Buffer:
            if (buffer.size != other.buffer.size || buffer.owned != other.buffer.owned)
                return false;
            if (buffer.data == other.buffer.data || buffer.size == 0)
                return true;
            if (buffer.data == nullptr || other.buffer.data == nullptr)
                return false;
            return std::memcmp(buffer.data, other.buffer.data, static_cast<size_t>(buffer.size)) == 0;
        case Kind::Void:
        case Kind::Boolean:
        case Kind::Integer:
        case Kind::Real:
        case Kind::WeakPointer:
        case Kind::NativePointer: return word == other.word;
    }
    return false;
}

namespace
{
void foldState(uint64_t& h, const State* state)
{
    if (state == nullptr)
    {
        fold(h, 0);
        fold(h, 0x766f6964ull);
        return;
    }
    fold(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(state->getClassExpression())));
    switch (state->getKind())
    {
        case State::Kind::Void: fold(h, 0x766f6964ull); break;
        case State::Kind::Boolean: fold(h, state->getBoolean() ? 1 : 0); break;
        case State::Kind::Integer: fold(h, static_cast<uint64_t>(state->getInteger())); break;
        case State::Kind::Real: {
            const double value = state->getReal();
            fold(h, value == 0.0 ? 0 : std::bit_cast<uint64_t>(value));
            break;
        }
        case State::Kind::String: fold(h, textHash(state->getString())); break;
        case State::Kind::WeakPointer: fold(h, state->getWeakPointerUid()); break;
        case State::Kind::OwnedPointer:
            fold(h, state->getPointedState() != nullptr ? state->getPointedState()->uid : 0);
            break;
        case State::Kind::Variables:
            for (int i = 0; i < state->getNumVariables(); ++i)
            {
                auto& entry = state->getVariableEntry(i);
                fold(h, textHash(entry.name));
                foldState(h, entry.state.get());
            }
            break;
        case State::Kind::ClassExpression:
            fold(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(state->getClassExpressionValue())));
            break;
        case State::Kind::NativePointer:
            fold(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(state->getNativePointer())));
            break;
        case State::Kind::Buffer: break;
    }
}

void collectUids(const State* state, std::unordered_set<uint64_t>& uids)
{
    if (state == nullptr)
        return;
    if (state->uid != 0)
        uids.insert(state->uid);
    if (state->getKind() == State::Kind::OwnedPointer)
        collectUids(state->getPointedState().get(), uids);
    for (int i = 0; i < state->getNumVariables(); ++i)
        collectUids(state->getVariable(i).get(), uids);
}
} // namespace

uint64_t State::hash() const
{
    uint64_t h = 0;
    foldState(h, this);
    return h;
}

bool State::checkKind(Kind expected, juce::String& errorText) const
{
    if (kind == expected)
        return true;
    errorText =
        "Wrong type: expected " + getKindName(expected) + ", found " + getKindName(kind) + " (in " + toString(2) + ")";
    return false;
}

namespace
{
StatePtr copyWithNewUids(const State& source, uint64_t key, const std::unordered_set<uint64_t>& uids)
{
    StatePtr copy = new State();
    // assign shares children; they are replaced below by fresh copies.
    copy->assign(source);
    copy->changeNumber = -1;
    copy->uid = source.uid != 0 ? source.uid ^ key : 0;

    switch (source.getKind())
    {
        case State::Kind::WeakPointer: {
            const uint64_t target = source.getWeakPointerUid();
            if (target != 0 && uids.count(target) != 0)
                copy->setWeakPointer(target ^ key);
            break;
        }
        case State::Kind::OwnedPointer:
            if (source.getPointedState() != nullptr)
                copy->setOwnedPointer(copyWithNewUids(*source.getPointedState(), key, uids));
            break;
        case State::Kind::Variables:
            for (int i = 0; i < source.getNumVariables(); ++i)
                if (auto& child = source.getVariable(i); child != nullptr)
                    copy->setVariable(i, copyWithNewUids(*child, key, uids));
            break;
        default: break;
    }
    return copy;
}

void clearUidsOf(State* state)
{
    if (state == nullptr)
        return;
    state->uid = 0;
    if (state->getKind() == State::Kind::OwnedPointer)
        clearUidsOf(state->getPointedState().get());
    for (int i = 0; i < state->getNumVariables(); ++i)
        clearUidsOf(state->getVariable(i).get());
}
} // namespace

StatePtr State::renewUids(uint64_t key) const
{
    std::unordered_set<uint64_t> uids;
    collectUids(this, uids);
    return copyWithNewUids(*this, key, uids);
}

void State::clearUids()
{
    clearUidsOf(this);
}

//==============================================================================
int StateMap::indexOf(const juce::String& name) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return static_cast<int>(i);
    return -1;
}

StatePtr& StateMap::getOrCreate(const juce::String& name)
{
    const int index = indexOf(name);
    if (index >= 0)
        return entries[static_cast<size_t>(index)].state;
    entries.push_back(Entry{name, nullptr});
    return entries.back().state;
}

StatePtr StateMap::get(const juce::String& name) const
{
    const int index = indexOf(name);
    return index >= 0 ? entries[static_cast<size_t>(index)].state : nullptr;
}

const State* StateMap::getState(const juce::String& name) const
{
    const int index = indexOf(name);
    return index >= 0 ? entries[static_cast<size_t>(index)].state.get() : nullptr;
}

void StateMap::set(const juce::String& name, StatePtr state)
{
    getOrCreate(name) = std::move(state);
}

void StateMap::remove(const juce::String& name)
{
    const int index = indexOf(name);
    if (index >= 0)
        entries.erase(entries.begin() + index);
}

void StateMap::mergeFrom(const StateMap& other)
{
    if (&other == this)
        return;
    for (auto& entry : other.entries)
        set(entry.name, entry.state);
}

bool StateMap::getBoolean(const juce::String& name, bool defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::Boolean ? state->getBoolean() : defaultValue;
}

int64_t StateMap::getInteger(const juce::String& name, int64_t defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::Integer ? state->getInteger() : defaultValue;
}

double StateMap::getReal(const juce::String& name, double defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::Real ? state->getReal() : defaultValue;
}

juce::String StateMap::getString(const juce::String& name, const juce::String& defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::String ? state->getString() : defaultValue;
}

const Class* StateMap::getClass(const juce::String& name, const Class* defaultValue) const
{
    auto* state = getState(name);
    return state != nullptr && state->getKind() == State::Kind::ClassExpression ? state->getClassValue() : defaultValue;
}
} // namespace qix
