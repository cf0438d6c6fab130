#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the directional maps (environment maps). Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeDirectionalMapLibrary : public qix::Library
{
public:
    NodeDirectionalMapLibrary() = default;
    ~NodeDirectionalMapLibrary() override;

    juce::String getName() const override { return "DirectionalMap"; }
};

qix::Library* createNodeDirectionalMapLibrary();
} // namespace kavel
