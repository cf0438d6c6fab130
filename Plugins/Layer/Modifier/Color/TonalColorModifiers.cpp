#include <Plugins/Layer/Modifier/Color/TonalColorModifiers.h>

namespace kavel
{
ExposureColorModifier::ExposureColorModifier()
{
    gamma.red.setValue(1.0, false);
    gamma.green.setValue(1.0, false);
    gamma.blue.setValue(1.0, false);
}
} // namespace kavel
