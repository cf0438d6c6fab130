#include <Plugins/Node/NodeLibrary.h>

namespace kavel
{
juce::String NodeLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Node Library") : juce::String();
}

PluginLibrary* createNodeLibrary()
{
    return new NodeLibrary();
}
} // namespace kavel
