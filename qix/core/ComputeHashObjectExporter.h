#pragma once

#include <qix/core/ObjectExporter.h>

namespace qix
{
// Folds everything an object saves into one 64-bit value. Values hash by
// content; classes, pointees, elements and buffer storage by identity, so the
// hash is meaningful within one run of the process only.
class ComputeHashObjectExporter : public ObjectExporter
{
public:
    ComputeHashObjectExporter() : ObjectExporter(ExportPointeesAsReferences | ExportComplete) {}

    uint64_t getHash() const noexcept { return hash; }

    static uint64_t fnv1a(const void* bytes, size_t length) noexcept;
    static uint64_t textHash(const juce::String& text) noexcept;

    void exportObject(const Object& object, bool withClass) override;
    void exportClass(const Class* classObject) override;
    void exportVersion(int) override {}
    void beginVariable(const juce::String& name) override;
    void beginPointee(const juce::String&) override {}
    void end() override {}
    void exportBoolean(bool value) override;
    void exportInteger(int64_t value) override;
    void exportReal(double value) override;
    void exportString(const juce::String& value) override;
    void exportClassExpression(const Class* classObject) override;
    void exportPointee(const Object* target, const Class* declaredClass) override;
    void exportWeakPointer(uint64_t uid) override;
    void exportNativePointer(const void* pointer) override;
    void exportState(const StatePtr& state) override;
    void exportBuffer(uint64_t size, const void* bytes, bool copy) override;

private:
    uint64_t hash = 0;
    void combine(uint64_t fnv) noexcept;
    void combineWord(uint64_t value) noexcept;
};
} // namespace qix
