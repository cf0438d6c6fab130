#include <Plugins/Node/Mask/NodeMaskLibrary.h>

#include <Plugins/Node/Mask/AttributeVertexMasks.h>
#include <Plugins/Node/Mask/SpatialVertexMasks.h>
#include <Plugins/Node/Mask/StructuralVertexMasks.h>
#include <Plugins/Node/Mask/SurfaceVertexMasks.h>
#include <Plugins/Node/Mask/ViewVertexMasks.h>

namespace kavel
{
NodeMaskLibrary::NodeMaskLibrary()
{
    declare<ReferenceVertexMask>();
    declare<GroupVertexMask>();
    declare<RandomVertexMask>();
    declare<GroupSelectorVertexMask>();
    declare<AgeVertexMask>();
    declare<VelocityVertexMask>();
    declare<NoiseVertexMask>();
    declare<LinearVertexMask>();
    declare<SphereVertexMask>();
    declare<CylinderVertexMask>();
    declare<BoxVertexMask>();
    declare<DepthVertexMask>();
    declare<NormalVertexMaskMode>();
    declare<NormalVertexMask>();
    declare<FresnelVertexMask>();
    declare<TextureCoordinateChoice>();
    declare<TextureCoordinateVertexMask>();
    declare<ColorVertexMask>();
    declare<FunctionVertexMask>();
    declare<LayerVertexMask>();
}

NodeMaskLibrary::~NodeMaskLibrary()
{
    removeEverything();
}

qix::Library* createNodeMaskLibrary()
{
    return new NodeMaskLibrary();
}
} // namespace kavel
