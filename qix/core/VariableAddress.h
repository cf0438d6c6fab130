#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace qix
{
class Object;
class ObjectExporter;
class ObjectImporter;
class ObjectSpace;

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
    const std::vector<juce::String>& getPath() const noexcept { return path; }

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

private:
    juce::String spaceName;
    uint64_t uid = 0;
    std::vector<juce::String> path;
};
} // namespace qix
