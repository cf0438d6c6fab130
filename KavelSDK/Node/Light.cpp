#include <KavelSDK/Node/Light.h>

namespace kavel
{
Light::Light()
{
    placement.set(new PositionOrientation3dPlacement(), false);
}
} // namespace kavel
