#include <KavelSDK/Graphics/BlendingMode/KavelSDKGraphicsBlendingModeLibrary.h>

namespace kavel
{
KavelSDKGraphicsBlendingModeLibrary::KavelSDKGraphicsBlendingModeLibrary() = default;

qix::Library* createKavelSDKGraphicsBlendingModeLibrary()
{
    return new KavelSDKGraphicsBlendingModeLibrary();
}
} // namespace kavel
