#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of the importer of 3D scene files
// through the Open Asset Import Library: its one file format.
class AssimpLibrary : public PluginLibrary
{
public:
    AssimpLibrary();
    ~AssimpLibrary() override;

    juce::String getName() const override { return "Assimp"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createAssimpLibrary();
} // namespace kavel
