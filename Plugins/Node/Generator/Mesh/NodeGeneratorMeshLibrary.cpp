#include <Plugins/Node/Generator/Mesh/NodeGeneratorMeshLibrary.h>

#include <Plugins/Node/Generator/Mesh/AutoResolution.h>
#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>
#include <Plugins/Node/Generator/Mesh/BoxNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/CapsuleGeometry.h>
#include <Plugins/Node/Generator/Mesh/CapsuleNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/CylinderGeometry.h>
#include <Plugins/Node/Generator/Mesh/CylinderNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/GeosphereGeometry.h>
#include <Plugins/Node/Generator/Mesh/GeosphereNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/MeshValueTypes.h>
#include <Plugins/Node/Generator/Mesh/SphereNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/TorusGeometry.h>
#include <Plugins/Node/Generator/Mesh/TorusNodeGenerator.h>

namespace kavel
{
// The auto-resolution plane and frustum come first, the torus before the
// value types, the box, cylinder, geosphere and capsule after them.
NodeGeneratorMeshLibrary::NodeGeneratorMeshLibrary()
{
    declare<AutoResolutionPlaneNodeGenerator>(
        AutoResolutionPlaneNodeGenerator::createAutoResolutionPlaneNodeGeneratorClass());
    declare<AutoResolutionFrustum>(AutoResolutionFrustum::createAutoResolutionFrustumClass());
    declare<SphereNodeGenerator>(new ParametricMeshGeneratorClass<SphereNodeGenerator>());
    declare<TorusGeometry>();
    declare<TorusNodeGenerator>(new ParametricMeshGeneratorClass<TorusNodeGenerator>());
    declare<AxisWireframe>();
    declare<CubeFacesActivation>();
    declare<BoxUVMode>();
    declare<BoxGeometry>();
    declare<BoxNodeGenerator>(new ParametricMeshGeneratorClass<BoxNodeGenerator>());
    declare<CylinderGeometry>();
    declare<CylinderNodeGenerator>(new ParametricMeshGeneratorClass<CylinderNodeGenerator>());
    declare<GeosphereGeometry>();
    declare<GeosphereNodeGenerator>(new ParametricMeshGeneratorClass<GeosphereNodeGenerator>());
    declare<CapsuleGeometry>();
    declare<CapsuleNodeGenerator>(new ParametricMeshGeneratorClass<CapsuleNodeGenerator>());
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
