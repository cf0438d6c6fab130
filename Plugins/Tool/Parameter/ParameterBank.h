#pragma once

#include <Plugins/Tool/Parameter/ParameterTool.h>

#include <KavelSDK/Tool/Bank.h>

#include <qix/containers/WeakPointerMap.h>
#include <qix/core/View.h>
#include <qix/state/Preset.h>

namespace kavel
{
class ParameterBank;

// One preset of a bank: a copy of each parameter's value, keyed by the
// parameter. An entry goes when its parameter does, at the latest when the
// preset is next counted, applied or stored.
class ParameterBankPreset : public qix::Preset
{
public:
    static constexpr const char* variablesClass = "Map({key=WeakPointer(Object),value=Object})";

    ParameterBankPreset();

    qix::WeakPointerMap<qix::Object, qix::Object> variables;

    // Keeps a copy of the value of each of the bank's parameters, in place
    // of what the preset held.
    void storeFrom(ParameterBank& bank, qix::ScopedTransaction* transaction);
    // Copies the stored values into the bank's parameters that have one;
    // the others keep theirs.
    void applyTo(ParameterBank& bank, qix::ScopedTransaction* transaction);

    void store(qix::Object& target) override;
    void apply(qix::Object& target, qix::ScopedTransaction* transaction) override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(ParameterBankPreset, Preset, .members = {{QIX_MEMBER(variables), .type = variablesClass}})
};

// The presets of one bank; only banks get and take them.
class ParameterBankPresets : public qix::Presets<ParameterBank>
{
public:
    ParameterBankPresets();

    using qix::Presets<ParameterBank>::canApply;
    using qix::Presets<ParameterBank>::createPreset;

    // Whether the preset holds as many entries as the bank has parameters.
    static bool isPresetCompatible(const ParameterBank& bank, const qix::Preset& preset);

    // A new preset of the name holding the bank's values, appended.
    qix::Preset* createPreset(ParameterBank& bank, const juce::String& presetName,
                              qix::ScopedTransaction* transaction) override;
    bool canApply(ParameterBank& bank, qix::Preset& preset) override { return isPresetCompatible(bank, preset); }
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(ParameterBankPresets, ObjectPresets)
};

// The bank's choice of preset. It watches the bank's parameter list: a
// parameter added or removed updates every preset, and the values it
// watches to mark the bank modified follow the list.
class ParameterBankPresetSelector : public qix::MirrorablePresetSelector
{
public:
    ParameterBankPresetSelector();
    ~ParameterBankPresetSelector() override;

    // The bank: the owner, or the owner's owner; none, reported as an
    // error, otherwise.
    ParameterBank* getBank() const;

    void collectPresets(std::vector<qix::Preset*>& out) const override;
    // Asks for a name (the current preset's, made unique, is proposed) and
    // makes a preset of the bank's values under it, as one undoable step.
    void createPreset() override;
    qix::Object* getTarget() const override;
    // The bank's parameter list is watched by the selector's own view, the
    // value of each parameter by the declarator.
    void declareModifyingVariables(qix::VariableDependenciesDeclarator& declarator) override;

    // The list changed: with another number of parameters the presets are
    // updated; then the watched values follow the list.
    void onParametersChanged();
    // Gives every preset that no longer fits the bank an entry per current
    // parameter, keeping what it stored for the parameters it knew, in one
    // undoable step; the bank's values stay as they were.
    void updatePresets();

    int getLastKnownParameterCount() const noexcept { return lastKnownParameterCount; }

    // Starts watching the list of the bank being made, before its class
    // can be asked for.
    void watchParameters(ParameterBank& bank);

private:
    class ParametersView : public qix::View
    {
    public:
        explicit ParametersView(ParameterBankPresetSelector& owner) : selector(owner) {}
        void objectChanged(qix::Object* observed, qix::Object* origin) override;

    private:
        ParameterBankPresetSelector& selector;
    };

    ParametersView parametersView;
    int lastKnownParameterCount = 0;

    QIX_CLASS(ParameterBankPresetSelector, MirrorablePresetSelector)
};

// The parameters of an element, a tool at the element's content root, with
// the presets of their values.
class ParameterBank : public Bank
{
public:
    ParameterBank();

    ParameterBankPresets presets;
    ParameterBankPresetSelector bankPreset;
    qix::OwnedVector<ParameterTool> parameters;

    qix::ObjectOwnedVector& getBankElements() override { return parameters; }
    uint32_t getTypeColour() const override { return parameterTypeColour; }

    QIX_CLASS(ParameterBank, Bank, .attributes = {{"friendlyName", "\"Parameters\""}},
              .members = {
                  {QIX_MEMBER(presets), .attributes = {{"displayInParameters", "False"}, {"animatable", "False"}}},
                  {QIX_MEMBER(bankPreset),
                   .attributes = {{"defaultValueWidget", "\"GizmoPresetSelectorDefaultWidget\""},
                                  {"animatable", "False"}}},
                  {QIX_MEMBER(parameters)}})
};
} // namespace kavel
