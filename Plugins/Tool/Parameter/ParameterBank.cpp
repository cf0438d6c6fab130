#include <Plugins/Tool/Parameter/ParameterBank.h>

namespace kavel
{
ParameterBank* ParameterBankPresetSelector::getBank() const
{
    qix::Object* owner = getOwner();
    if (auto* bank = dynamic_cast<ParameterBank*>(owner))
        return bank;
    return owner != nullptr ? dynamic_cast<ParameterBank*>(owner->getOwner()) : nullptr;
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
} // namespace kavel
