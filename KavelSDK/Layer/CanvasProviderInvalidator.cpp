#include <KavelSDK/Layer/CanvasProviderInvalidator.h>

#include <KavelSDK/Layer/Canvas.h>

namespace kavel
{
void CanvasProviderInvalidator::objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/)
{
    if (!provider.isInvalidatingCanvas())
        provider.invalidateCanvas();
}
} // namespace kavel
