#include <KavelSDK/Node/Node.h>

#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

namespace kavel
{
Node::Node()
{
    // The declared default, so that a node made in code is the node its class makes.
    placement.set(new PositionOrientation3dPlacement(), false);
}
} // namespace kavel
