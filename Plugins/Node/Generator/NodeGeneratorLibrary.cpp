#include <Plugins/Node/Generator/NodeGeneratorLibrary.h>

#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimationLibrary.h>
#include <Plugins/Node/Generator/GroupNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/NodeGeneratorMeshLibrary.h>
#include <Plugins/Node/Generator/Points/NodeGeneratorPointsLibrary.h>
#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>
#include <Plugins/Node/Generator/Spline/NodeGeneratorSplineLibrary.h>

namespace kavel
{
// The file-referenced generators follow the reference generator as they
// are built.
NodeGeneratorLibrary::NodeGeneratorLibrary()
{
    declare<GroupNodeGenerator>();
    declare<ReferenceNodeGenerator>();
    addSubLibrary(createNodeGeneratorAnimationLibrary());
    addSubLibrary(createNodeGeneratorPointsLibrary());
    addSubLibrary(createNodeGeneratorSplineLibrary());
    addSubLibrary(createNodeGeneratorMeshLibrary());
}

NodeGeneratorLibrary::~NodeGeneratorLibrary()
{
    for (const char* name : {"Mesh", "Spline", "Points", "Animation"})
        removeSubLibrary(juce::String(name));
    removeEverything();
}

qix::Library* createNodeGeneratorLibrary()
{
    return new NodeGeneratorLibrary();
}
} // namespace kavel
