#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qix
{
class Object;
class ObjectExporter;
class ObjectImporter;
class ObjectSpace;

// The names of an address's path, outermost first. Nearly every path has one
// or two names: those are kept in place, so that the thousand addresses of a
// mirroring tick need no memory of their own; longer paths live on the heap.
class VariableAddressPath
{
public:
    using value_type = juce::String;
    using const_iterator = const juce::String*;
    using iterator = juce::String*;

    VariableAddressPath() noexcept { makeLocal(); }
    VariableAddressPath(const std::vector<juce::String>& names);
    VariableAddressPath(const VariableAddressPath& other);
    VariableAddressPath(VariableAddressPath&& other) noexcept;
    VariableAddressPath& operator=(const VariableAddressPath& other);
    VariableAddressPath& operator=(VariableAddressPath&& other) noexcept;
    ~VariableAddressPath();

    size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const juce::String* begin() const noexcept { return items(); }
    const juce::String* end() const noexcept { return items() + count; }
    juce::String* begin() noexcept { return items(); }
    juce::String* end() noexcept { return items() + count; }
    const juce::String& operator[](size_t index) const noexcept { return items()[index]; }
    juce::String& operator[](size_t index) noexcept { return items()[index]; }

    // Empties the path; its room stays.
    void clear() noexcept;
    // Makes room for this many names.
    void reserve(size_t wanted);
    // As many names as given: new ones empty, those past it dropped.
    void resize(size_t wanted);
    void push_back(const juce::String& name);

    friend bool operator==(const VariableAddressPath& a, const std::vector<juce::String>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static constexpr uint32_t inPlace = 2;
    union
    {
        juce::String local[inPlace];
        juce::String* heap;
    };
    uint32_t count = 0;
    uint32_t capacity = inPlace;

    bool isLocal() const noexcept { return capacity == inPlace; }
    juce::String* items() noexcept { return isLocal() ? local : heap; }
    const juce::String* items() const noexcept { return isLocal() ? local : heap; }
    void release() noexcept;
    // Takes over the names `other` keeps on the heap, leaving it empty and
    // local; this path's own room must have been let go of.
    void takeHeapOf(VariableAddressPath& other) noexcept;
    void makeLocal() noexcept
    {
        for (uint32_t i = 0; i < inPlace; ++i)
            new (&local[i]) juce::String();
    }
};

// Names an object, or a variable inside one, independently of where it lives
// in memory: the name of its object space, the uid of the nearest standalone
// object that holds it and the names of the embedded variables below that.
class VariableAddress
{
public:
    VariableAddress() = default;
    explicit VariableAddress(uint64_t uid);
    explicit VariableAddress(const Object* object);
    VariableAddress(const juce::String& spaceName, uint64_t uid, std::vector<juce::String> path = {});

    bool isEmpty() const noexcept { return spaceName.isEmpty() && uid == 0 && path.empty(); }
    void clear();

    const juce::String& getSpaceName() const noexcept { return spaceName; }
    uint64_t getUid() const noexcept { return uid; }
    const VariableAddressPath& getPath() const noexcept { return path; }

    bool setFromObject(const Object* object, ObjectSpace* defaultSpace);
    Object* resolve(ObjectSpace* space, ObjectSpace*& foundSpace, bool& leftOwnership) const;
    Object* resolve(ObjectSpace* space) const;
    ObjectSpace* findSpace(ObjectSpace* space) const;

    void save(ObjectExporter& exporter) const;
    bool load(ObjectImporter& importer);
    juce::String toString() const;

    bool operator==(const VariableAddress& other) const;
    bool operator!=(const VariableAddress& other) const { return !(*this == other); }
    bool operator<(const VariableAddress& other) const;

    // The order of the names of addresses (< 0, 0, > 0). Addresses of one
    // space share their name texts with the space and the declarations: the
    // same text needs no comparing.
    static int compareNames(const juce::String& a, const juce::String& b);

private:
    juce::String spaceName;
    uint64_t uid = 0;
    VariableAddressPath path;
};
} // namespace qix
