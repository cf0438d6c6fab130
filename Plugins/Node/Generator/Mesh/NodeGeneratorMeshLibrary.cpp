#include <Plugins/Node/Generator/Mesh/NodeGeneratorMeshLibrary.h>

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>
#include <Plugins/Node/Generator/Mesh/BoxNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/GeosphereGeometry.h>
#include <Plugins/Node/Generator/Mesh/GeosphereNodeGenerator.h>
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
    declare<BoxGeometry>();
    declare<BoxNodeGenerator>(new ParametricMeshGeneratorClass<BoxNodeGenerator>());
    declare<GeosphereGeometry>();
    declare<GeosphereNodeGenerator>(new ParametricMeshGeneratorClass<GeosphereNodeGenerator>());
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
