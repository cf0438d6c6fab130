#include <Plugins/Assimp/AssimpLibrary.h>

namespace kavel
{
juce::String AssimpLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("ASSIMP Plugin") : juce::String();
}

PluginLibrary* createAssimpLibrary()
{
    return new AssimpLibrary();
}
} // namespace kavel
