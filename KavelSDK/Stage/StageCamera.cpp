#include <KavelSDK/Stage/StageCamera.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

namespace kavel
{
StageCamera::StageCamera() = default;

StageCamera::~StageCamera() = default;

void StageCamera::render(GraphicsRenderer& renderer, StageRenderArguments& arguments)
{
    StageElement::render(renderer, arguments);
    Frustum* lens = frustum.get();
    if (lens == nullptr)
        return;
    renderer.pushModelMatrix(worldMatrix.getMatrix());
    renderer.addHelper(*lens);
    renderer.popModelMatrix();
}

void StageCamera::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    const Placement3d* own = getPlacement();
    if (own != nullptr)
        renderer.pushModelMatrix(own->getMatrix());
    if (Frustum* lens = frustum.get(); lens != nullptr && selected)
        lens->drawHelper(renderer);
    if (own != nullptr)
        renderer.popModelMatrix();
}

bool StageCamera::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "processor" || name == "renderingOptions")
        return true;
    return StageElement::loadVariable(importer, name);
}
} // namespace kavel
