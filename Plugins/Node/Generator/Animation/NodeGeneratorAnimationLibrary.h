#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the node generator animations: the abstract
// `NodeGeneratorAnimation` first, then the point-cache animation.
// Its parent finds it by its name when it goes.
class NodeGeneratorAnimationLibrary : public qix::Library
{
public:
    NodeGeneratorAnimationLibrary();
    ~NodeGeneratorAnimationLibrary() override;

    juce::String getName() const override { return "Animation"; }
};

qix::Library* createNodeGeneratorAnimationLibrary();
} // namespace kavel
