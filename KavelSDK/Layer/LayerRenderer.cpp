#include <KavelSDK/Layer/LayerRenderer.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/values/Real.h>

namespace kavel
{
Placement2dLayerRenderer::Placement2dLayerRenderer()
{
    loadDeclaredDefault(getStaticClass(), "placement", placement);
}

Single3dLayerRenderer::Single3dLayerRenderer() : pitch(qix::PositiveMillimeters::getStaticClass(), 10.0, 10.0)
{
    pitch.linked.setValue(true, false);
    loadDeclaredDefault(getStaticClass(), "placement", placement);
    loadDeclaredDefault(getStaticClass(), "texturePlacement", texturePlacement);
}
} // namespace kavel
