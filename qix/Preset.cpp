#include <qix/Preset.h>

#include <qix/TransactionBuilder.h>

namespace qix
{
// --- default preset ----------------------------------------------------------------------------

void DefaultPreset::apply(Object& target, ScopedTransaction* transaction)
{
    const int count = target.getNumVariables();
    for (int i = 0; i < count; ++i)
    {
        Object* variable = target.getVariable(i);
        if (variable == nullptr)
            continue;
        if (transaction != nullptr)
            transaction->recordObject(variable, false);
        if (const Object* defaultValue = variable->getDefaultValue();
            defaultValue != nullptr && defaultValue != variable)
            defaultValue->copyTo(*variable);
    }
}

// --- preset collections -----------------------------------------------------------------------------

void ObjectPresets::collectPresets(std::vector<Preset*>& out) const
{
    for (int i = 0; i < presets.size(); ++i)
        out.push_back(presets.getElement(i));
}

Preset* ObjectPresets::findPresetByName(const juce::String& presetName) const
{
    for (int i = 0; i < presets.size(); ++i)
        if (Preset* preset = presets.getElement(i); preset != nullptr && preset->getName() == presetName)
            return preset;
    return nullptr;
}

bool ObjectPresets::makeUniquePresetName(juce::String& presetName) const
{
    const juce::String unique = presets.makeUniqueName(presetName, presets.getElements());
    // The name comes back unchanged when it was free, and also when no free
    // variant could be found.
    if (unique == presetName && findPresetByName(presetName) != nullptr)
        return false;
    presetName = unique;
    return true;
}

// --- preset selectors -----------------------------------------------------------------------------------

PresetSelector::PresetSelector() : modifiedDependencies(this)
{
}

PresetSelector::~PresetSelector()
{
    modifiedDependencies.unobserveAll();
}

juce::String PresetSelector::getCurrentPresetName() const
{
    const Preset* preset = getCurrentPreset();
    return preset != nullptr ? preset->getName() : juce::String();
}

void PresetSelector::updateModifiedDependencies()
{
    modifiedDependencies.unobserveAll();
    declareModifyingVariables(modifiedDependencies);
}

void PresetSelector::setModified(bool isModified)
{
    ScopedVolatileTransaction transaction(&modified);
    modified.setValue(isModified, true);
}

void PresetSelector::PresetModifiedDependencies::objectChanged(Object* /*observed*/, Object* /*origin*/)
{
    if (selector != nullptr)
        selector->setModified(true);
}

void MirrorablePresetSelector::getPresetNames(juce::StringArray& names) const
{
    std::vector<Preset*> presets;
    collectPresets(presets);
    for (const Preset* preset : presets)
        if (preset != nullptr)
            names.add(preset->getName());
}

void MirrorablePresetSelector::selectPreset(const juce::String& presetName, bool apply)
{
    std::vector<Preset*> presets;
    collectPresets(presets);
    for (Preset* preset : presets)
        if (preset != nullptr && preset->getName() == presetName)
        {
            setCurrentPreset(preset, apply);
            return;
        }
}

void MirrorablePresetSelector::setCurrentPreset(Preset* preset, bool apply)
{
    Object* target = getTarget();
    if (!apply || preset == nullptr || target == nullptr)
    {
        currentPreset.set(preset, true);
        return;
    }
    ScopedTransaction transaction("Set preset '" + preset->getName() + "' on " + target->toString(), &currentPreset);
    currentPreset.set(preset, true);
    preset->apply(*target, &transaction);
    transaction.recordObject(&modified, false);
    modified.setValue(false, true);
}

void MirrorablePresetSelector::declarePresetDependencies(VariableDependenciesDeclarator& declarator)
{
    declarator.declare(&currentPreset);
}

void MirrorablePresetSelector::variableChanged(Object* variable, Object* /*origin*/)
{
    // A state being loaded (undo, mirroring) brings its own flag.
    if (variable == &currentPreset && !hasFlag(BeingAssigned))
        setModified(false);
}
} // namespace qix
