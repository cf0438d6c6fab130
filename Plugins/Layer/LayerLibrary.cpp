#include <Plugins/Layer/LayerLibrary.h>

namespace kavel
{
juce::String LayerLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Layer") : juce::String();
}

PluginLibrary* createLayerLibrary()
{
    return new LayerLibrary();
}
} // namespace kavel
