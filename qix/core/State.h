#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qix
{
class Class;
class ClassExpression;
class ExecutionContext;
class State;

// States are shared between threads (inside transactions and messages), so
// they count their references atomically.
using StatePtr = juce::ReferenceCountedObjectPtr<State>;

// The bytes of a buffer value. An owned buffer holds its own copy and frees it;
// one that is not owned refers to bytes that must outlive the State.
class StateBuffer
{
public:
    StateBuffer() = default;
    StateBuffer(const StateBuffer& other);
    StateBuffer& operator=(const StateBuffer& other);
    ~StateBuffer();

    uint64_t size = 0;
    void* data = nullptr;
    bool owned = false;

    // Owned bytes are duplicated, foreign ones referred to.
    void assign(const StateBuffer& other);
    void set(uint64_t newSize, const void* newData, bool copy);
    void clear();
    // Hands the owned bytes to the caller; the buffer is left empty and not owned.
    void* releaseData();
};

// The value form of object state: a tagged variant of eleven kinds, optionally
// labelled with the class expression, uid and class version of the object it
// describes.
//
// Documents hold States by the hundred thousand, so a State keeps its value in
// place (one payload shared by the kinds) and comes from a pool of its own.
// The pool is safe across threads: a State built on one thread may be released
// on another.
class alignas(16) State
{
public:
    enum class Kind : int32_t
    {
        Void = 0,
        Boolean = 1,
        Integer = 2,
        Real = 3,
        String = 4,
        WeakPointer = 5,
        OwnedPointer = 6,
        Variables = 7,
        ClassExpression = 8,
        NativePointer = 9,
        Buffer = 10
    };

    struct Variable
    {
        juce::String name;
        StatePtr state;
    };

    State() noexcept;
    explicit State(bool value);
    explicit State(int64_t value);
    explicit State(int value) : State(static_cast<int64_t>(value)) {}
    explicit State(double value);
    explicit State(const juce::String& text);
    explicit State(const char* text) : State(juce::String::fromUTF8(text)) {}
    explicit State(const qix::ClassExpression* expression);
    explicit State(const void* nativePointer);
    static StatePtr makeWeakPointer(uint64_t targetUid);

    State(const State& other);
    State& operator=(const State& other);
    ~State();

    // Shared references (StatePtr) count atomically.
    void incReferenceCount() noexcept
    {
        // The first holder is the maker: a State that no one holds is known
        // to no other thread, so its first count needs no locked instruction.
        if (referenceCount.load(std::memory_order_relaxed) == 0)
            referenceCount.store(1, std::memory_order_relaxed);
        else
            referenceCount.fetch_add(1, std::memory_order_relaxed);
    }
    bool decReferenceCountWithoutDeleting() noexcept
    {
        // The last holder cannot be raced by another: no one else holds a
        // reference to count up from. Trees are released this way, node by
        // node, without a locked instruction for each.
        if (referenceCount.load(std::memory_order_acquire) == 1)
        {
            referenceCount.store(0, std::memory_order_relaxed);
            return true;
        }
        return referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    int getReferenceCount() const noexcept { return referenceCount.load(std::memory_order_relaxed); }
    // Whether the caller's reference is the only one left: a State that no
    // other tree or thread holds any more may be changed in place. Every
    // release by another thread happens before a true answer.
    bool isHeldOnlyOnce() const noexcept { return referenceCount.load(std::memory_order_acquire) == 1; }

    // What the pool of States and their lists of variables holds, all sizes
    // of block together. Without a pool (under AddressSanitizer States come
    // from the ordinary heap) everything reads 0.
    struct PoolCounters
    {
        bool pooled = false;
        uint64_t chunkBytes = 0;
        uint64_t chunksMade = 0;
        // Chunks handed back to the system, wholly free.
        uint64_t chunksReturned = 0;
        // Free blocks in the stores shared by the threads.
        uint64_t freeBlocks = 0;
    };
    static PoolCounters getPoolCounters();

    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // --- kind and value -------------------------------------------------
    Kind getKind() const noexcept { return static_cast<Kind>(kindAndTag & kindMask); }
    static juce::String getKindName(Kind kind);
    static juce::String getKindName(int32_t code);

    void setKind(Kind newKind);
    void setVoid();
    void setBoolean(bool value);
    void setInteger(int64_t value);
    void setReal(double value);
    void setString(const juce::String& value);
    void setWeakPointer(uint64_t targetUid);
    void setOwnedPointer(StatePtr pointed);
    void setClassExpressionValue(const qix::ClassExpression* expression);
    void setClassValue(const Class* classObject);
    void setNativePointer(const void* address);
    void setBuffer(const StateBuffer& buffer);
    void setBuffer(uint64_t size, const void* data, bool copy);

    // The getters read a value of another kind as the empty value of their own.
    bool getBoolean() const noexcept { return getWord() != 0; }
    int64_t getInteger() const noexcept { return static_cast<int64_t>(getWord()); }
    double getReal() const noexcept;
    const juce::String& getString() const noexcept { return getKind() == Kind::String ? value.text : emptyText(); }
    uint64_t getWeakPointerUid() const noexcept { return getWord(); }
    const StatePtr& getPointedState() const noexcept
    {
        return getKind() == Kind::OwnedPointer ? value.pointed : emptyPointer();
    }
    const qix::ClassExpression* getClassExpressionValue() const noexcept
    {
        return getKind() == Kind::ClassExpression ? value.expression.expression : nullptr;
    }
    const void* getNativePointer() const noexcept
    {
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(getWord()));
    }
    const StateBuffer& getBuffer() const noexcept { return getKind() == Kind::Buffer ? *value.buffer : emptyBuffer(); }
    // On a State of another kind, an empty buffer of no State: what is
    // written to it goes nowhere.
    StateBuffer& getBuffer();

    // --- labels -----------------------------------------------------------
    const qix::ClassExpression* getClassExpression() const noexcept
    {
        return tagged() != nullptr ? tagged()->expression : nullptr;
    }
    void setClassExpression(const qix::ClassExpression* expression);
    void setClass(const Class* classObject);
    // Class of the tag; with an error text, the reason when there is none.
    const Class* getClass(juce::String* errorText = nullptr) const;
    // Class of a class-expression value.
    const Class* getClassValue() const;
    std::vector<const Class*> getClassList() const;

private:
    std::atomic<int32_t> referenceCount{0};

public:
    int32_t version = 0;

    // The uid of the object the State describes (0: none) and the object's
    // number of changes when it was exported (-1: not recorded). Only the
    // States of objects have them: they are kept with the labels.
    uint64_t getUid() const noexcept { return tagged() != nullptr ? tagged()->uid : 0; }
    void setUid(uint64_t newUid);
    int64_t getChangeNumber() const noexcept { return tagged() != nullptr ? tagged()->changeNumber : -1; }
    void setChangeNumber(int64_t number);

    // The name of the text the State was read from, for messages; empty when
    // it was not read.
    const juce::String& getStreamName() const noexcept
    {
        return tagged() != nullptr ? tagged()->streamName : emptyText();
    }
    void setStreamName(const juce::String& name);

    // --- variables ----------------------------------------------------------
    int getNumVariables() const noexcept
    {
        return getKind() == Kind::Variables ? static_cast<int>(value.list.count) : 0;
    }
    const Variable& getVariableEntry(int index) const { return value.list.items[index]; }
    const StatePtr& getVariable(int index) const { return value.list.items[index].state; }
    State& getVariableState(int index) const { return *value.list.items[index].state; }
    StatePtr findVariable(const juce::String& name) const;
    void addVariable(const juce::String& name, StatePtr state, bool atFront = false);
    void addUnnamedVariable(StatePtr state, bool atFront = false);
    void setVariableName(int index, const juce::String& name);
    void setVariable(int index, StatePtr state);
    void removeVariable(const juce::String& name);
    void removeVariableAt(int index);
    void reserveVariables(int count);
    void removeVoidVariables();

    // --- whole values -------------------------------------------------------
    void assign(const State& other);
    bool equals(const State& other) const;
    uint64_t hash() const;
    bool checkKind(Kind expected, juce::String& errorText) const;
    StatePtr renewUids(uint64_t key) const;
    void clearUids();

    // Text forms: the state text format, at most `depth` levels deep when
    // depth >= 0, and the stored form (one line feed at the end). A tree
    // deeper than the writer's limit has no stored form: toText reports it
    // to the calling thread's context, as a file's writer does, and answers
    // an empty text.
    juce::String toString(int depth = -1) const;
    juce::String toText() const;

    // Text to State; an empty reference when the text is not one complete State.
    static StatePtr parse(ExecutionContext& context, const juce::String& text, const juce::String& streamName);

    // The tag of an old document's state under today's class names (the
    // renames of old classes, ClassRenames.cpp); none without a tag. An
    // upgrade may add a variable that the new class needs to this State.
    const qix::ClassExpression* getUpgradedClassExpression();
    // The class the registry gives for the upgraded tag; with an error text,
    // the reason when there is none.
    const Class* getUpgradedClass(juce::String* errorText = nullptr);

    // Writes the tree to a state file and its ".bin" side file. Both are first
    // written to new files next to their targets and then renamed over them;
    // an interrupted save leaves files from which a load reads one whole
    // version (StateFile.h). The temporary files always go to the target's own
    // directory, whatever directory a caller names: a rename only replaces a
    // file in one step on the same file system.
    bool saveToFile(ExecutionContext& context, const juce::File& file, const juce::File& temporaryDirectory = {}) const;

private:
    friend class StateTextParser;

    // Filled on first use by whichever thread asks first: one State may be
    // read by several threads at once.
    class ClassCache
    {
    public:
        ClassCache() = default;
        ClassCache(const ClassCache& other) noexcept : cached(static_cast<const Class*>(other)) {}
        ClassCache& operator=(const ClassCache& other) noexcept { return *this = static_cast<const Class*>(other); }
        ClassCache& operator=(const Class* classObject) noexcept
        {
            cached.store(classObject, std::memory_order_release);
            return *this;
        }
        operator const Class*() const noexcept { return cached.load(std::memory_order_acquire); }

    private:
        std::atomic<const Class*> cached{nullptr};
    };

    // The variables, with room for those the list needs rounded up to what
    // the block they take holds.
    struct VariableList
    {
        Variable* items;
        uint32_t count;
        uint32_t capacity;
    };

    struct ExpressionValue
    {
        const qix::ClassExpression* expression;
        ClassCache cachedClass;
    };

    // One member per kind: the word for boolean, integer, real bits, weak
    // pointer uid and native pointer; the others as named. Buffers are rare
    // and kept apart so that they do not widen every State.
    union Payload
    {
        Payload() noexcept : word(0) {}
        ~Payload() {}
        uint64_t word;
        juce::String text;
        StatePtr pointed;
        VariableList list;
        ExpressionValue expression;
        StateBuffer* buffer;
    };

    static constexpr uintptr_t kindMask = 15;
    static_assert(static_cast<uintptr_t>(Kind::Buffer) <= kindMask);

    // The class expression a State is labelled with and the class found for
    // it, the name of the text it was read from, and the object's uid and
    // change number. Most States of a document have none of them: they are
    // kept apart, and present only while one is set, so that they do not
    // widen every State.
    struct alignas(kindMask + 1) Tag
    {
        const qix::ClassExpression* expression = nullptr;
        ClassCache cachedClass;
        juce::String streamName;
        uint64_t uid = 0;
        int64_t changeNumber = -1;

        bool isBare() const noexcept
        {
            return expression == nullptr && streamName.isEmpty() && uid == 0 && changeNumber == -1;
        }
    };

    // The kind in the low bits of a word, the tag (aligned beyond them) in
    // the others: a tree of a large document holds many thousands of States,
    // and they are a word smaller so.
    uintptr_t kindAndTag = 0;
    Payload value;

    Tag* tagged() const noexcept { return reinterpret_cast<Tag*>(kindAndTag & ~kindMask); }
    void storeTag(Tag* newTag) noexcept { kindAndTag = reinterpret_cast<uintptr_t>(newTag) | (kindAndTag & kindMask); }
    void storeKind(Kind newKind) noexcept { kindAndTag = (kindAndTag & ~kindMask) | static_cast<uintptr_t>(newKind); }
    // The tag, made when there is none; and the tag gone once nothing is set
    // in it. A label is set in the tag and cleared in it before it may go.
    Tag& tag();
    void dropTagIfBare() noexcept;

    uint64_t getWord() const noexcept
    {
        switch (getKind())
        {
            case Kind::Boolean:
            case Kind::Integer:
            case Kind::Real:
            case Kind::WeakPointer:
            case Kind::NativePointer: return value.word;
            default: return 0;
        }
    }
    static const juce::String& emptyText() noexcept;
    static const StatePtr& emptyPointer() noexcept;
    static const StateBuffer& emptyBuffer() noexcept;

    void setTag(const qix::ClassExpression* expression, const Class* classObject);
    void releaseValue() noexcept;
    void finishChildReleases() noexcept;
    static void releaseChild(StatePtr& child) noexcept;
    void makeEmptyValue(Kind newKind);
    void copyValueFrom(const State& other);
    void growVariables(uint32_t wanted);
    // Takes the variables of a finished list at once (the parser builds each
    // list apart and hands it over sized).
    void adoptVariables(Variable* first, uint32_t count);
};

// Reads a state file and its ".bin" side file; an empty reference on failure.
StatePtr loadStateFile(ExecutionContext& context, const juce::File& file);

// The ordered attribute map of class objects and member declarations: the first
// entry with a name wins, and States are shared, not copied.
class StateMap
{
public:
    struct Entry
    {
        juce::String name;
        StatePtr state;
    };

    int indexOf(const juce::String& name) const;
    StatePtr& getOrCreate(const juce::String& name);
    StatePtr get(const juce::String& name) const;
    const State* getState(const juce::String& name) const;
    bool contains(const juce::String& name) const { return indexOf(name) >= 0; }
    void set(const juce::String& name, StatePtr state);
    void remove(const juce::String& name);
    void mergeFrom(const StateMap& other);
    void clear() { entries.clear(); }

    int size() const noexcept { return static_cast<int>(entries.size()); }
    const juce::String& getEntryName(int index) const { return entries[static_cast<size_t>(index)].name; }
    const StatePtr& getEntryState(int index) const { return entries[static_cast<size_t>(index)].state; }

    bool getBoolean(const juce::String& name, bool defaultValue) const;
    int64_t getInteger(const juce::String& name, int64_t defaultValue) const;
    double getReal(const juce::String& name, double defaultValue) const;
    juce::String getString(const juce::String& name, const juce::String& defaultValue) const;
    const Class* getClass(const juce::String& name, const Class* defaultValue) const;

private:
    std::vector<Entry> entries;
};

// The state an entry stands for: the state an owned pointer points at, the
// entry itself otherwise (none for none).
inline StatePtr pointedOrSelf(const StatePtr& entry)
{
    if (entry != nullptr && entry->getKind() == State::Kind::OwnedPointer)
        return entry->getPointedState();
    return entry;
}
} // namespace qix
