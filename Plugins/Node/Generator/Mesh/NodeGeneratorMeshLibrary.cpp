#include <Plugins/Node/Generator/Mesh/NodeGeneratorMeshLibrary.h>

#include <Plugins/Node/Generator/Mesh/MeshValueTypes.h>
#include <Plugins/Node/Generator/Mesh/SphereNodeGenerator.h>

namespace kavel
{
// The auto-resolution plane and frustum come first, the torus before the
// value types, the box, cylinder, geosphere and capsule after them.
NodeGeneratorMeshLibrary::NodeGeneratorMeshLibrary()
{
    declare<SphereNodeGenerator>(new ParametricMeshGeneratorClass<SphereNodeGenerator>());
    declare<AxisWireframe>();
    declare<CubeFacesActivation>();
    declare<BoxUVMode>();
}

NodeGeneratorMeshLibrary::~NodeGeneratorMeshLibrary()
{
    removeEverything();
}

qix::Library* createNodeGeneratorMeshLibrary()
{
    return new NodeGeneratorMeshLibrary();
}
} // namespace kavel
