#include <KavelSDK/Layer/FragmentModifier.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/DeclaredDefault.h>

#include <algorithm>

namespace kavel
{
// In pixels, the size waits for a canvas: it starts as the registry's does.
DashedFragmentModifier::DashedFragmentModifier()
{
    loadDeclaredDefault(getStaticClass(), "size", size);
}

bool AlphaTestFragmentModifier::pushForThreshold(GraphicsRenderer& renderer, double alphaThreshold)
{
    if (!(alphaThreshold > 0.0))
        return false;
    threshold.setValue(std::clamp(alphaThreshold, 0.0, 1.0), true);
    renderer.pushFragmentModifier(*this);
    return true;
}
} // namespace kavel
