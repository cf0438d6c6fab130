#include <Plugins/Assimp/AssimpLibrary.h>

#include <Plugins/Assimp/AssimpFileFormat.h>

namespace kavel
{
AssimpLibrary::AssimpLibrary()
{
    declare<AssimpFileFormat>();
}

AssimpLibrary::~AssimpLibrary()
{
    removeEverything();
}

juce::String AssimpLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("ASSIMP Plugin") : juce::String();
}

PluginLibrary* createAssimpLibrary()
{
    return new AssimpLibrary();
}
} // namespace kavel
