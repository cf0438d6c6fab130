#include <Plugins/Tool/ToolLibrary.h>

namespace kavel
{
juce::String ToolLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Tools") : juce::String();
}

PluginLibrary* createToolLibrary()
{
    return new ToolLibrary();
}
} // namespace kavel
