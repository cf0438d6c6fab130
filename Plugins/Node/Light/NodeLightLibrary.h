#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the lights. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeLightLibrary : public qix::Library
{
public:
    NodeLightLibrary() = default;
    ~NodeLightLibrary() override;

    juce::String getName() const override { return "Light"; }
};

qix::Library* createNodeLightLibrary();
} // namespace kavel
