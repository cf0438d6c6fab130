#include <KavelSDK/Engine/RenderingEngine.h>

namespace kavel
{
void RenderingEngine::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Not the plain engine's: no re-ordering of the devices.
    qix::Object::variableChanged(variable, origin);
}
} // namespace kavel
