#include <KavelSDK/Renderable/GroupRenderable.h>

#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

namespace kavel
{
Group3d::Group3d()
{
    placement.set(new PositionOrientationSize3dPlacement(), false);
    renderableScene.setOwner(this);
}
} // namespace kavel
