#include <Plugins/Layer/Modifier/Color/RemapColorModifiers.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/core/ObjectImporter.h>

namespace kavel
{
namespace
{
// The colour block's selector, or none when the class names no block.
qix::OwnedPointer<ColorSelector>* selectorOf(ColorizeColorModifier* block)
{
    return block != nullptr ? &block->colorSelector : nullptr;
}
} // namespace

ColorizeColorModifier::ColorizeColorModifier()
{
    gradient.setClass(qix::findClass(gradientClassExpression));
    loadDeclaredDefault(getStaticClass(), "colorSelector", colorSelector);
    loadDeclaredDefault(getStaticClass(), "gradient", gradient);
}

bool ColorizeLayerModifier::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (auto* selector = selectorOf(dynamic_cast<ColorizeColorModifier*>(getShader())))
        if (ColorSelector::upgradeLegacyMask(importer, name, *selector))
            return true;
    return ColorLayerModifier::loadVariable(importer, name);
}

bool ColorizeFragmentModifier::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (auto* selector = selectorOf(dynamic_cast<ColorizeColorModifier*>(getShader())))
        if (ColorSelector::upgradeLegacyMask(importer, name, *selector))
            return true;
    return ColorFragmentModifier::loadVariable(importer, name);
}

FunctionColorModifier::FunctionColorModifier()
{
    function.setClass(qix::findClass(functionClassExpression));
    loadDeclaredDefault(getStaticClass(), "function", function);
}
} // namespace kavel
