#include <Plugins/Tool/Parameter/ParameterBank.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <vector>

namespace kavel
{
// --- one preset ----------------------------------------------------------------------------

ParameterBankPreset::ParameterBankPreset()
{
    // As the class makes it: the map of its declaration.
    if (qix::Class* mapClass = qix::findClass(variablesClass))
        variables.setClass(mapClass);
}

void ParameterBankPreset::storeFrom(ParameterBank& bank, qix::ScopedTransaction* transaction)
{
    if (transaction != nullptr)
        transaction->recordObject(&variables, false);
    variables.clear(false);
    for (int i = 0; i < bank.parameters.size(); ++i)
    {
        ParameterTool* parameter = bank.parameters[i];
        const qix::Object* value = parameter != nullptr ? parameter->getValue() : nullptr;
        if (value == nullptr)
            continue;
        variables.flushPurge();
        variables.set(parameter, value->clone(), false);
    }
    variables.changed();
}

void ParameterBankPreset::applyTo(ParameterBank& bank, qix::ScopedTransaction* transaction)
{
    for (int i = 0; i < bank.parameters.size(); ++i)
    {
        ParameterTool* parameter = bank.parameters[i];
        qix::Object* value = parameter != nullptr ? parameter->getValue() : nullptr;
        if (value == nullptr)
            continue;
        if (transaction != nullptr)
            transaction->recordObject(value, false);
        // A stored value of another class (a document edited by hand) is
        // not forced onto the parameter.
        if (const qix::Object* stored = variables.find(parameter);
            stored != nullptr && stored->getClass() == value->getClass())
            stored->copyTo(*value);
    }
}

void ParameterBankPreset::store(qix::Object& target)
{
    if (auto* bank = castTo<ParameterBank>(&target))
        storeFrom(*bank, nullptr);
}

void ParameterBankPreset::apply(qix::Object& target, qix::ScopedTransaction* transaction)
{
    if (auto* bank = castTo<ParameterBank>(&target))
        applyTo(*bank, transaction);
}

// --- the presets of a bank -----------------------------------------------------------------

ParameterBankPresets::ParameterBankPresets()
{
    if (const qix::Class* presetClass = ParameterBankPreset::getStaticClass())
        if (qix::Class* vectorClass = qix::getOwnedVectorClass(presetClass))
            presets.setClass(vectorClass);
}

bool ParameterBankPresets::isPresetCompatible(const ParameterBank& bank, const qix::Preset& preset)
{
    const auto* stored = castTo<ParameterBankPreset>(&preset);
    return stored != nullptr && static_cast<int>(stored->variables.getNumElements()) == bank.parameters.size();
}

qix::Preset* ParameterBankPresets::createPreset(ParameterBank& bank, const juce::String& presetName,
                                                qix::ScopedTransaction* transaction)
{
    qix::Class* presetClass = ParameterBankPreset::getStaticClass();
    auto* preset = presetClass != nullptr ? castTo<ParameterBankPreset>(presetClass->createObject()) : nullptr;
    if (preset == nullptr)
        return nullptr;
    if (transaction != nullptr)
        transaction->recordObject(&presets, false);
    presets.append(preset, true);
    if (transaction != nullptr)
        transaction->recordObject(preset, false);
    preset->storeFrom(bank, transaction);
    preset->name.setValue(presetName, true);
    return preset;
}

// --- the selector --------------------------------------------------------------------------

ParameterBankPresetSelector::ParameterBankPresetSelector() : parametersView(*this)
{
}

ParameterBankPresetSelector::~ParameterBankPresetSelector()
{
    parametersView.unobserveAll();
}

ParameterBank* ParameterBankPresetSelector::getBank() const
{
    qix::Object* owner = getOwner();
    if (auto* bank = castTo<ParameterBank>(owner))
        return bank;
    if (auto* bank = castTo<ParameterBank>(owner != nullptr ? owner->getOwner() : nullptr))
        return bank;
    qix::getCurrentExecutionContext().error(
        "ParameterBankPresetSelector::getBank() do not findParentOfClass ParameterBank: bad karma");
    return nullptr;
}

void ParameterBankPresetSelector::collectPresets(std::vector<qix::Preset*>& out) const
{
    if (const ParameterBank* bank = getBank())
        bank->presets.collectPresets(out);
}

qix::Object* ParameterBankPresetSelector::getTarget() const
{
    return getBank();
}

void ParameterBankPresetSelector::createPreset()
{
    ParameterBank* bank = getBank();
    if (bank == nullptr)
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::Preset* current = getCurrentPreset();
    juce::String proposed = current != nullptr ? current->getFriendlyName() : juce::String();
    if (proposed.isNotEmpty())
        bank->presets.makeUniquePresetName(proposed);
    juce::String name = proposed;
    if (!context.askText("Enter the name of your preset:", name))
        return;
    juce::String unique = name;
    if (!bank->presets.makeUniquePresetName(unique))
    {
        context.warning("Preset name '" + name + "' already exists. Preset creation failed.");
        return;
    }
    qix::ScopedTransaction transaction("Created preset '" + unique + "'", &currentPreset);
    transaction.recordObject(&modified, false);
    qix::Preset* made = bank->presets.createPreset(*bank, unique, &transaction);
    modified.setValue(false, true);
    currentPreset.set(made, true);
}

void ParameterBankPresetSelector::declareModifyingVariables(qix::VariableDependenciesDeclarator& declarator)
{
    ParameterBank* bank = getBank();
    if (bank == nullptr)
        return;
    // Observed once: leaving and joining the list's observers from inside
    // its own notification would have the view called again.
    parametersView.observe(&bank->parameters, false);
    for (int i = 0; i < bank->parameters.size(); ++i)
        if (ParameterTool* parameter = bank->parameters[i]; parameter != nullptr && parameter->getValue() != nullptr)
            declarator.declare(parameter->getValue());
}

void ParameterBankPresetSelector::onParametersChanged()
{
    ParameterBank* bank = getBank();
    if (bank == nullptr)
        return;
    const int count = bank->parameters.size();
    // A list being loaded (a document, an undo, a mirrored change) brings
    // its presets with it.
    if (count != lastKnownParameterCount && !bank->parameters.hasFlag(BeingAssigned))
        updatePresets();
    lastKnownParameterCount = count;
    updateModifiedDependencies();
}

void ParameterBankPresetSelector::updatePresets()
{
    ParameterBank* bank = getBank();
    if (bank == nullptr)
        return;
    std::vector<qix::Preset*> presets;
    bank->presets.collectPresets(presets);
    if (std::all_of(presets.begin(), presets.end(), [bank](qix::Preset* preset) {
            return preset == nullptr || ParameterBankPresets::isPresetCompatible(*bank, *preset);
        }))
        return;
    std::vector<qix::Ref<qix::Object>> saved;
    for (int i = 0; i < bank->parameters.size(); ++i)
    {
        const ParameterTool* parameter = bank->parameters[i];
        const qix::Object* value = parameter != nullptr ? parameter->getValue() : nullptr;
        saved.emplace_back(value != nullptr ? value->clone() : nullptr);
    }
    {
        qix::ScopedTransaction transaction("Update presets", bank);
        for (qix::Preset* each : presets)
            if (auto* preset = castTo<ParameterBankPreset>(each))
            {
                preset->applyTo(*bank, nullptr);
                // Through its map: the preset is then the unit recorded, not
                // the collection that holds it.
                transaction.recordObject(&preset->variables, false);
                preset->storeFrom(*bank, nullptr);
            }
    }
    for (int i = 0; i < bank->parameters.size() && i < static_cast<int>(saved.size()); ++i)
        if (ParameterTool* parameter = bank->parameters[i]; parameter != nullptr && parameter->getValue() != nullptr)
            if (saved[static_cast<size_t>(i)])
                saved[static_cast<size_t>(i)]->copyTo(*parameter->getValue());
}

void ParameterBankPresetSelector::watchParameters(ParameterBank& bank)
{
    parametersView.observe(&bank.parameters, false);
    lastKnownParameterCount = bank.parameters.size();
}

void ParameterBankPresetSelector::ParametersView::objectChanged(qix::Object* observed, qix::Object* origin)
{
    // The view watches the bank's parameter list alone; a change inside a
    // parameter is not the list's.
    if (observed == origin)
        selector.onParametersChanged();
}

// --- the bank ------------------------------------------------------------------------------

ParameterBank::ParameterBank()
{
    bankPreset.watchParameters(*this);
}
} // namespace kavel
