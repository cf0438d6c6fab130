#include <Plugins/Layer/Shape/LayerShapeLibrary.h>

#include <Plugins/Layer/Shape/Shapes.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>

namespace kavel
{
LayerShapeLibrary::LayerShapeLibrary()
{
    declare<Ellipse2dShapeSdf>();
    declare<Polygonal2dShapeSdf>();
    // The shader's members after its resolution are the shape's.
    declareWithHostedShaderMembers<Ellipse2dShape>(*this, "ShaderBased2dShape(Ellipse2dShapeSdf)", 1);
}

LayerShapeLibrary::~LayerShapeLibrary()
{
    removeEverything();
}

qix::Library* createLayerShapeLibrary()
{
    return new LayerShapeLibrary();
}
} // namespace kavel
