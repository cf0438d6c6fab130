#include <KavelSDK/Node/StandardLightDepthRenderer.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Renderable/Scene.h>

#include <glm/matrix.hpp>

namespace kavel
{
namespace
{
// Keeps the stamp of a composition whose count is 0 apart from "no composition".
constexpr uint64_t compositionStampOffset = 166451;

Compo* findHoldingCompo(const qix::Object* light)
{
    for (qix::Object* owner = light->getOwner(); owner != nullptr; owner = owner->getOwner())
        if (auto* compo = qix::Object::castTo<Compo>(owner))
            return compo;
    return nullptr;
}
} // namespace

int64_t StandardLightDepthRenderer::getRenderStamp(qix::Object* light)
{
    const Compo* compo = light != nullptr ? findHoldingCompo(light) : nullptr;
    if (compo == nullptr)
        return 0;
    return static_cast<int64_t>(compo->getChangeCount() + compositionStampOffset);
}

void StandardLightDepthRenderer::renderContent(qix::Object* source)
{
    auto* light = qix::Object::castTo<StandardLight>(source);
    GraphicsRenderer* target = renderer.get();
    if (light == nullptr || target == nullptr)
        return;
    Element* container = nullptr;
    findEnclosingCompoOrScene(light, container);
    RenderableVectorScene* content = nullptr;
    if (auto* scene = qix::Object::castTo<Scene>(container))
        content = &scene->renderableScene;
    else if (auto* compo = qix::Object::castTo<Compo>(container))
        content = &compo->renderableScene;
    if (content == nullptr)
        return;
    target->setCamera(light->getProjectionMatrix(), glm::inverse(light->worldMatrix.getMatrix()), nullptr);
    Pure3dLayerInterpreter interpreter(true, true);
    content->render3d(*target, interpreter);
}
} // namespace kavel
