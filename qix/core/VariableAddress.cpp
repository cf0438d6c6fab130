#include <qix/core/VariableAddress.h>

#include <qix/core/Class.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/RuntimeHooks.h>
#include <qix/core/UpperLayerCalls.h>

#include <algorithm>
#include <iterator>

namespace qix
{
// --- paths ------------------------------------------------------------------------------------

// The names in place exist while the path is local: constructed with it,
// destroyed when it moves to the heap or goes.
VariableAddressPath::VariableAddressPath(const std::vector<juce::String>& names)
{
    makeLocal();
    reserve(names.size());
    for (const auto& name : names)
        push_back(name);
}

VariableAddressPath::VariableAddressPath(const VariableAddressPath& other)
{
    makeLocal();
    reserve(other.count);
    for (const auto& name : other)
        push_back(name);
}

VariableAddressPath::VariableAddressPath(VariableAddressPath&& other) noexcept
{
    if (other.isLocal())
    {
        for (uint32_t i = 0; i < inPlace; ++i)
            new (&local[i]) juce::String(std::move(other.local[i]));
        count = other.count;
        other.count = 0;
        return;
    }
    takeHeapOf(other);
}

void VariableAddressPath::takeHeapOf(VariableAddressPath& other) noexcept
{
    heap = other.heap;
    count = other.count;
    capacity = other.capacity;
    other.makeLocal();
    other.count = 0;
    other.capacity = inPlace;
}

VariableAddressPath& VariableAddressPath::operator=(const VariableAddressPath& other)
{
    if (this == &other)
        return *this;
    clear();
    reserve(other.count);
    for (const auto& name : other)
        push_back(name);
    return *this;
}

VariableAddressPath& VariableAddressPath::operator=(VariableAddressPath&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.isLocal())
    {
        // Names move one by one into this path's room, in place or not.
        clear();
        juce::String* target = items();
        for (uint32_t i = 0; i < other.count; ++i)
            target[i] = std::move(other.local[i]);
        count = other.count;
        other.clear();
        return *this;
    }
    release();
    takeHeapOf(other);
    return *this;
}

VariableAddressPath::~VariableAddressPath()
{
    release();
}

void VariableAddressPath::release() noexcept
{
    if (isLocal())
    {
        for (uint32_t i = 0; i < inPlace; ++i)
            local[i].~String();
        return;
    }
    delete[] heap;
}

void VariableAddressPath::clear() noexcept
{
    // Names past the count are always empty texts.
    juce::String* names = items();
    for (uint32_t i = 0; i < count; ++i)
        names[i] = juce::String();
    count = 0;
}

void VariableAddressPath::reserve(size_t wanted)
{
    if (wanted <= capacity)
        return;
    auto* bigger = new juce::String[wanted];
    juce::String* names = items();
    for (uint32_t i = 0; i < count; ++i)
        bigger[i] = std::move(names[i]);
    const uint32_t kept = count;
    release();
    heap = bigger;
    count = kept;
    capacity = static_cast<uint32_t>(wanted);
}

void VariableAddressPath::resize(size_t wanted)
{
    reserve(wanted);
    juce::String* names = items();
    for (size_t i = wanted; i < count; ++i)
        names[i] = juce::String();
    count = static_cast<uint32_t>(wanted);
}

void VariableAddressPath::push_back(const juce::String& name)
{
    if (count == capacity)
        reserve(2 * static_cast<size_t>(capacity));
    items()[count++] = name;
}

// --- addresses ---------------------------------------------------------------------------------

VariableAddress::VariableAddress(uint64_t u) : uid(u)
{
}

VariableAddress::VariableAddress(const Object* object)
{
    setFromObject(object, nullptr);
}

VariableAddress::VariableAddress(const juce::String& s, uint64_t u, std::vector<juce::String> p)
    : spaceName(s), uid(u), path(p)
{
}

void VariableAddress::clear()
{
    spaceName.clear();
    uid = 0;
    path.clear();
}

bool VariableAddress::setFromObject(const Object* object, ObjectSpace* defaultSpace)
{
    clear();
    if (object == nullptr)
        return false;
    // The path is as deep as the embedded variables above the object: count
    // them, then fill the path from its end, with no second list.
    // The declarations met on the way up are kept for the path when there
    // are few of them (nearly always): each is looked up once.
    size_t depth = 0;
    const VariableSignature* near[8];
    const Object* current = object;
    while (current->getOwner() != nullptr && current->isNotReferenceCounted())
    {
        const VariableSignature* declaration = current->getDeclaration();
        if (declaration == nullptr)
            return false;
        if (depth < std::size(near))
            near[depth] = declaration;
        ++depth;
        current = current->getOwner();
    }
    ObjectSpace* space = current->getSpace() != nullptr ? current->getSpace() : defaultSpace;
    if (current->getUid() == 0 || space == nullptr)
        return false;
    uid = current->getUid();
    spaceName = spaceCalls::getName(*space);
    path.resize(depth);
    size_t level = 0;
    for (const Object* o = object; level < depth; o = o->getOwner(), ++level)
        path[depth - 1 - level] = (level < std::size(near) ? near[level] : o->getDeclaration())->name;
    return true;
}

ObjectSpace* VariableAddress::findSpace(ObjectSpace* space) const
{
    if (isEmpty() || uid == 0 || !runtime::hasProgram())
        return nullptr;
    // An address without space name (a plain uid reference) is resolved in the
    // space of whoever asks, when it has one.
    if (space != nullptr && (spaceName.isEmpty() || spaceCalls::getName(*space) == spaceName))
        return space;
    Service* service = runtime::getCurrentService();
    return service != nullptr ? getRuntimeHooks()->findObjectSpace(*service, spaceName) : nullptr;
}

Object* VariableAddress::resolve(ObjectSpace* space, ObjectSpace*& foundSpace, bool& leftOwnership) const
{
    leftOwnership = false;
    foundSpace = findSpace(space);
    Object* current = foundSpace != nullptr ? spaceCalls::findObject(*foundSpace, uid) : nullptr;
    for (const auto& name : path)
    {
        if (current == nullptr)
            break;
        Object* next = current->getVariableByName(name);
        if (next == nullptr || next->getOwner() != current)
            leftOwnership = true;
        current = next;
    }
    return current;
}

Object* VariableAddress::resolve(ObjectSpace* space) const
{
    ObjectSpace* found = nullptr;
    bool leftOwnership = false;
    return resolve(space, found, leftOwnership);
}

void VariableAddress::save(ObjectExporter& exporter) const
{
    if (isEmpty() || (spaceName.isEmpty() && path.empty()))
    {
        exporter.exportWeakPointer(uid);
        return;
    }
    if (spaceName.isNotEmpty())
        exporter.exportStringVariable({}, spaceName);
    exporter.exportWeakPointerVariable({}, uid);
    for (const auto& name : path)
        exporter.exportStringVariable({}, name);
}

bool VariableAddress::load(ObjectImporter& importer)
{
    static const juce::String where = "VariableAddress::load";
    const State& state = importer.getCurrentState();
    if (state.getKind() == State::Kind::WeakPointer)
    {
        uid = state.getWeakPointerUid();
        return true;
    }
    if (!importer.checkType(State::Kind::Variables))
        return false;
    const int count = state.getNumVariables();
    if (count == 0)
    {
        importer.reportError(where, "No variables");
        return false;
    }
    int uidEntry = 0;
    if (state.getVariableState(0).getKind() == State::Kind::String)
    {
        spaceName = state.getVariableState(0).getString();
        uidEntry = 1;
    }
    if (uidEntry >= count)
    {
        importer.reportError(where, "Missing uid");
        return false;
    }
    // Addresses are read by the thousand per mirroring tick: entries of the
    // expected kind are taken straight from the State, and only a wrong one
    // goes through the importer, which reports it.
    if (const State& uidState = state.getVariableState(uidEntry); uidState.getKind() == State::Kind::WeakPointer)
        uid = uidState.getWeakPointerUid();
    else
    {
        ObjectImporter::VariableScope scope(importer, uidEntry);
        if (!importer.readWeakPointer(uid))
            return false;
    }
    path.clear();
    path.reserve(static_cast<size_t>(count - uidEntry - 1));
    for (int i = uidEntry + 1; i < count; ++i)
    {
        if (const State& nameState = state.getVariableState(i); nameState.getKind() == State::Kind::String)
        {
            path.push_back(nameState.getString());
            continue;
        }
        ObjectImporter::VariableScope scope(importer, i);
        juce::String name;
        if (!importer.readString(name))
            return false;
        path.push_back(name);
    }
    return true;
}

juce::String VariableAddress::toString() const
{
    juce::String text;
    if (spaceName.isNotEmpty())
        text << spaceName << " ";
    text << (uid == 0 ? juce::String("nil") : "@" + juce::String::toHexString(static_cast<juce::int64>(uid)));
    for (const auto& name : path)
        text << "." << name;
    return text;
}

int VariableAddress::compareNames(const juce::String& a, const juce::String& b)
{
    if (a.getCharPointer().getAddress() == b.getCharPointer().getAddress())
        return 0;
    return a.compare(b);
}

bool VariableAddress::operator==(const VariableAddress& other) const
{
    if (uid != other.uid || path.size() != other.path.size() || compareNames(spaceName, other.spaceName) != 0)
        return false;
    for (size_t i = 0; i < path.size(); ++i)
        if (compareNames(path[i], other.path[i]) != 0)
            return false;
    return true;
}

bool VariableAddress::operator<(const VariableAddress& other) const
{
    if (const int c = compareNames(spaceName, other.spaceName); c != 0)
        return c < 0;
    if (uid != other.uid)
        return static_cast<int64_t>(uid) < static_cast<int64_t>(other.uid);
    return std::lexicographical_compare(
        path.begin(), path.end(), other.path.begin(), other.path.end(),
        [](const juce::String& a, const juce::String& b) { return compareNames(a, b) < 0; });
}
} // namespace qix
