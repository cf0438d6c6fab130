#pragma once

#include <qix/core/Class.h>
#include <qix/values/Number.h>
#include <qix/core/Object.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/StringObject.h>
#include <qix/core/VariableDependencies.h>

#include <vector>

namespace qix
{
class ScopedTransaction;

// A named, stored state of an object that can be given to it again.
class Preset : public Object
{
public:
    Preset() = default;
    explicit Preset(const juce::String& presetName) : name(presetName) {}

    StringObject name;

    // Records the target's current state in the preset.
    virtual void store(Object& target) = 0;
    // Gives the target the stored state, recording what changes in the
    // transaction when there is one.
    virtual void apply(Object& target, ScopedTransaction* transaction) = 0;

    juce::String getName() const { return name.getValue(); }

    QIX_CLASS(Preset, Object, .abstract = true, .members = {{QIX_MEMBER(name)}})
};

// The preset that resets its target to its class's defaults.
class DefaultPreset : public Preset
{
public:
    DefaultPreset() : Preset("Default") {}

    void store(Object& /*target*/) override {}
    void apply(Object& target, ScopedTransaction* transaction) override;

    QIX_CLASS(DefaultPreset, Preset)
};

// The presets of one object.
class ObjectPresets : public Object
{
public:
    OwnedVector<Preset> presets;

    // Makes a preset of the collection's kind under that name, stores the
    // target in it and appends it.
    virtual Preset* createPreset(Object& target, const juce::String& presetName, ScopedTransaction* transaction) = 0;
    // Whether the preset's stored state still fits the target.
    virtual bool canApply(Object& target, Preset& preset) = 0;
    // Whether the collection takes new presets; each kind of collection
    // decides, the base takes them.
    virtual bool isEditable() const { return true; }

    void collectPresets(std::vector<Preset*>& out) const;
    Preset* findPresetByName(const juce::String& presetName) const;
    // Makes the name unique among the presets' names; false when no unique
    // name could be made.
    bool makeUniquePresetName(juce::String& presetName) const;

    QIX_CLASS(ObjectPresets, Object, .abstract = true, .members = {{QIX_MEMBER(presets)}})
};

// The presets of objects of one kind: what is not a T gets no preset and
// takes none.
template <class T>
class Presets : public ObjectPresets
{
public:
    using ObjectPresets::canApply;
    using ObjectPresets::createPreset;

    Preset* createPreset(Object& target, const juce::String& presetName, ScopedTransaction* transaction) final
    {
        T* typed = Object::castTo<T>(&target);
        return typed != nullptr ? createPreset(*typed, presetName, transaction) : nullptr;
    }
    bool canApply(Object& target, Preset& preset) final
    {
        T* typed = Object::castTo<T>(&target);
        return typed != nullptr && canApply(*typed, preset);
    }

    virtual bool canApply(T& target, Preset& preset) = 0;
    virtual Preset* createPreset(T& target, const juce::String& presetName, ScopedTransaction* transaction) = 0;
};

// Remembers which preset an object was last set to, and whether the object
// has been modified since.
class PresetSelector : public Object
{
public:
    PresetSelector();
    ~PresetSelector() override;

    Boolean modified;

    virtual void getPresetNames(juce::StringArray& /*names*/) const {}
    virtual void selectPreset(const juce::String& /*presetName*/, bool /*apply*/) {}
    // Saves the target's current state as a new preset.
    virtual void createPreset() = 0;
    virtual void declarePresetDependencies(VariableDependenciesDeclarator& /*declarator*/) {}
    virtual Preset* getCurrentPreset() const { return nullptr; }
    virtual juce::String getCurrentPresetName() const;
    // The object whose presets are selected.
    virtual Object* getTarget() const = 0;
    // Declares the variables whose change marks the target modified.
    virtual void declareModifyingVariables(VariableDependenciesDeclarator& declarator) = 0;
    virtual bool canOverrideCurrentPreset() const { return true; }

    // Observes exactly the variables that declareModifyingVariables declares now.
    void updateModifiedDependencies();
    void setModified(bool isModified);

    // Marks its selector modified when any variable declared to it changes.
    class PresetModifiedDependencies : public ViewVariableDependenciesDeclarator
    {
    public:
        explicit PresetModifiedDependencies(PresetSelector* owner) : selector(owner) {}
        void objectChanged(Object* observed, Object* origin) override;

    private:
        PresetSelector* selector;
    };

private:
    PresetModifiedDependencies modifiedDependencies;

    QIX_CLASS(PresetSelector, Object, .abstract = true, .members = {{QIX_MEMBER(modified), .readOnly = true}})
};

// A selector whose choice is a weak pointer, so that it survives mirroring
// and is saved as the preset's address.
class MirrorablePresetSelector : public PresetSelector
{
public:
    WeakPointer<Preset> currentPreset;

    // The presets to choose from, in order.
    virtual void collectPresets(std::vector<Preset*>& out) const = 0;

    void setCurrentPreset(Preset* preset, bool apply);

    void getPresetNames(juce::StringArray& names) const override;
    void selectPreset(const juce::String& presetName, bool apply) override;
    Preset* getCurrentPreset() const override { return currentPreset.get(); }
    void declarePresetDependencies(VariableDependenciesDeclarator& declarator) override;
    bool isTransactionUnit() const override { return true; }
    void variableChanged(Object* variable, Object* origin) override;

    QIX_CLASS(MirrorablePresetSelector, PresetSelector, .abstract = true, .members = {{QIX_MEMBER(currentPreset)}})
};
} // namespace qix
