#include <Plugins/Layer/Modifier/Blur/BlurTextures.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

namespace kavel
{
void StepBlurTexture::computeLookupInfo()
{
    if (!costRead)
    {
        const qix::Class* ownClass = getClass();
        costPerLookup = ownClass != nullptr ? ownClass->getRealAttribute("costPerLookup", 0.1) : 0.1;
        ownLookupCost = ownClass != nullptr ? ownClass->getRealAttribute("baseLookupCost", 1.0) : 1.0;
        costRead = true;
    }
    Texture::computeLookupInfo();
}

double StepBlurTexture::getLookupCost()
{
    computeLookupInfo();
    const auto n = static_cast<double>(kernel.size());
    double inputCost = 0.0;
    // A pass that reaches itself through its input counts that input 0.
    if (Texture* input = inputTexture.get(); input != nullptr && !costing)
    {
        costing = true;
        inputCost = input->getLookupCost();
        costing = false;
    }
    return n * costPerLookup + n * inputCost + ownLookupCost;
}

RadialStepBlurTexture::RadialStepBlurTexture()
{
    loadDeclaredDefault(getStaticClass(), "center", center);
}

SpinStepBlurTexture::SpinStepBlurTexture()
{
    loadDeclaredDefault(getStaticClass(), "center", center);
}
} // namespace kavel
