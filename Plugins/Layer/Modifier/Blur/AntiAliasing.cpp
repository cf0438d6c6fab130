#include <Plugins/Layer/Modifier/Blur/AntiAliasing.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

namespace kavel
{
AntiAliasingModifiedTexture::AntiAliasingModifiedTexture()
{
    loadDeclaredDefault(getStaticClass(), "size", size);
}
} // namespace kavel
