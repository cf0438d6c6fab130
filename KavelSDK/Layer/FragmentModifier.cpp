#include <KavelSDK/Layer/FragmentModifier.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

namespace kavel
{
// In pixels, the size waits for a canvas: it starts as the registry's does.
DashedFragmentModifier::DashedFragmentModifier()
{
    loadDeclaredDefault(getStaticClass(), "size", size);
}
} // namespace kavel
