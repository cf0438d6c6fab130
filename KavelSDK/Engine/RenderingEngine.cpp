#include <KavelSDK/Engine/RenderingEngine.h>

namespace kavel
{
namespace
{
// Whether the change started in the general settings or the windows: those
// leave the devices as they are.
bool renderingEngineChangeLeavesDevices(const EngineConfiguration& configuration, const qix::Object* origin)
{
    int depth = 0;
    for (const qix::Object* o = origin; o != nullptr && o != &configuration && depth < maxOwnerDepth;
         o = o->getOwner(), ++depth)
        if (o == &configuration.general || o == &configuration.graphicsWindows)
            return true;
    return false;
}
} // namespace

void RenderingEngine::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Not the plain engine's: no re-ordering of the devices.
    qix::Object::variableChanged(variable, origin);
    if (variable == &configuration && !renderingEngineChangeLeavesDevices(configuration, origin))
        engineDevices.devicesNeedApplying = true;
}
} // namespace kavel
