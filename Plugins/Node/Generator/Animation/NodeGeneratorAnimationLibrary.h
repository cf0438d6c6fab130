#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the node generator animations: the abstract
// `NodeGeneratorAnimation` first; the point caches join it as they are built.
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
