#pragma once

#include <Plugins/Tool/Parameter/ParameterTool.h>

#include <KavelSDK/Tool/Bank.h>

#include <qix/state/Preset.h>

namespace kavel
{
class ParameterBank;

// The presets of a bank's parameter values and the bank's preset selector,
// as the bank's members. They keep their presets and their choice; storing,
// applying and creating presets join them with their module.
class ParameterBankPreset : public qix::Preset
{
public:
    void store(qix::Object& /*target*/) override {}
    void apply(qix::Object& /*target*/, qix::ScopedTransaction* /*transaction*/) override {}
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(ParameterBankPreset, Preset)
};

class ParameterBankPresets : public qix::ObjectPresets
{
public:
    qix::Preset* createPreset(qix::Object& /*target*/, const juce::String& /*presetName*/,
                              qix::ScopedTransaction* /*transaction*/) override
    {
        return nullptr;
    }
    bool canApply(qix::Object& /*target*/, qix::Preset& /*preset*/) override { return false; }
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(ParameterBankPresets, ObjectPresets)
};

class ParameterBankPresetSelector : public qix::MirrorablePresetSelector
{
public:
    // The bank: the owner, or the owner's owner.
    ParameterBank* getBank() const;

    void collectPresets(std::vector<qix::Preset*>& out) const override;
    void createPreset() override {}
    qix::Object* getTarget() const override;
    void declareModifyingVariables(qix::VariableDependenciesDeclarator& /*declarator*/) override {}

    QIX_CLASS(ParameterBankPresetSelector, MirrorablePresetSelector)
};

// The parameters of an element, a tool at the element's content root, with
// the presets of their values.
class ParameterBank : public Bank
{
public:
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
