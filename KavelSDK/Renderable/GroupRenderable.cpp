#include <KavelSDK/Renderable/GroupRenderable.h>

#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

namespace kavel
{
GroupRenderable::GroupRenderable()
{
    loadDeclaredDefault(getStaticClass(), "placement", placement);
}

Group3d::Group3d()
{
    placement.set(new PositionOrientationSize3dPlacement(), false);
    renderableScene.setOwner(this);
}
} // namespace kavel
