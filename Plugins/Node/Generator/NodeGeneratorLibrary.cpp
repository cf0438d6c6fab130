#include <Plugins/Node/Generator/NodeGeneratorLibrary.h>

#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimationLibrary.h>
#include <Plugins/Node/Generator/GroupNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/NodeGeneratorMeshLibrary.h>
#include <Plugins/Node/Generator/Points/NodeGeneratorPointsLibrary.h>
#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>
#include <Plugins/Node/Generator/ReferencedGeometryNodeGenerator.h>
#include <Plugins/Node/Generator/ReferencedScene3dGraphNodeGenerator.h>
#include <Plugins/Node/Generator/Spline/NodeGeneratorSplineLibrary.h>

namespace kavel
{
NodeGeneratorLibrary::NodeGeneratorLibrary()
{
    declare<GroupNodeGenerator>();
    declare<ReferenceNodeGenerator>();
    declare<ReferencedGeometryNodeGenerator>();
    declare<ReferencedScene3dGraphNodeGenerator>();
    declare<Scene3dFileToReferencedNodeGenerator>();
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
