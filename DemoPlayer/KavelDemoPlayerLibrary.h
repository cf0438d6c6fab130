#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The player's own classes: the load task, then the player's program.
class KavelDemoPlayerLibrary : public qix::Library
{
public:
    KavelDemoPlayerLibrary();

    juce::String getName() const override { return "KavelDemoPlayer"; }
};

qix::Library* createKavelDemoPlayerLibrary();

// The built-in plug-ins, each made by its factory, told it arrives and added
// to the top-level library, in this order: Assimp, Audio, AVStreaming,
// Control, Layer, Node, Tool.
void loadBuiltinPluginLibraries(qix::TopLevelLibrary& topLevelLibrary);
} // namespace kavel
