#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the 3D file formats: SVG outlines, cube-map
// directories, the Wavefront OBJ reader and point caches. Its parent finds it by its name when it goes.
class NodeFileFormatLibrary : public qix::Library
{
public:
    NodeFileFormatLibrary();
    ~NodeFileFormatLibrary() override;

    juce::String getName() const override { return "FileFormat"; }
};

qix::Library* createNodeFileFormatLibrary();
} // namespace kavel
