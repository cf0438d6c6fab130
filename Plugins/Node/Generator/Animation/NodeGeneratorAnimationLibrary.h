#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the node generator animations (point caches). Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeGeneratorAnimationLibrary : public qix::Library
{
public:
    NodeGeneratorAnimationLibrary() = default;
    ~NodeGeneratorAnimationLibrary() override;

    juce::String getName() const override { return "Animation"; }
};

qix::Library* createNodeGeneratorAnimationLibrary();
} // namespace kavel
