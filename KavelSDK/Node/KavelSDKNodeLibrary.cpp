#include <KavelSDK/Node/KavelSDKNodeLibrary.h>

#include <KavelSDK/Node/Placed3dElement.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Node/PositionTargetRoll3dPlacement.h>
#include <KavelSDK/Node/TargetOrientationDistance3dPlacement.h>

namespace kavel
{
// The module's catalogue in declaration order; torn down in reverse.
KavelSDKNodeLibrary::KavelSDKNodeLibrary()
{
    declare<Placement3d>();
    declare<PositionOrientationSize3dPlacement>();
    declare<Placed3dElement>();
    declare<PositionTargetRoll3dPlacement>();
    declare<TargetOrientationDistance3dPlacement>();
    declare<PositionOrientation3dPlacement>();
}

qix::Library* createKavelSDKNodeLibrary()
{
    return new KavelSDKNodeLibrary();
}
} // namespace kavel
