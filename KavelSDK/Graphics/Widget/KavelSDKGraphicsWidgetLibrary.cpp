#include <KavelSDK/Graphics/Widget/KavelSDKGraphicsWidgetLibrary.h>

namespace kavel
{
KavelSDKGraphicsWidgetLibrary::KavelSDKGraphicsWidgetLibrary() = default;

qix::Library* createKavelSDKGraphicsWidgetLibrary()
{
    return new KavelSDKGraphicsWidgetLibrary();
}
} // namespace kavel
