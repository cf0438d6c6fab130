#include <Plugins/Node/Mask/NodeMaskLibrary.h>

#include <Plugins/Node/Mask/AttributeVertexMasks.h>
#include <Plugins/Node/Mask/StructuralVertexMasks.h>
#include <Plugins/Node/Mask/SurfaceVertexMasks.h>

namespace kavel
{
// The linear, sphere, cylinder, box, depth, normal and Fresnel masks come
// between the noise mask and the texture-coordinate choice.
NodeMaskLibrary::NodeMaskLibrary()
{
    declare<ReferenceVertexMask>();
    declare<GroupVertexMask>();
    declare<RandomVertexMask>();
    declare<GroupSelectorVertexMask>();
    declare<AgeVertexMask>();
    declare<VelocityVertexMask>();
    declare<NoiseVertexMask>();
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
