#include <KavelSDK/Renderable/RenderableVectorScene.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/Scene.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Color.h>

namespace kavel
{
namespace
{
// Calls `step` with each renderable of the vector, in order, that is active
// or, unless `activeOnly`, inactive.
template <class Step>
void forEachRenderable(const qix::ObjectOwnedVector* renderables, bool activeOnly, Step&& step)
{
    if (renderables == nullptr)
        return;
    for (int i = 0; i < renderables->size(); ++i)
        if (auto* renderable = qix::Object::castTo<Renderable>(renderables->getElement(i)))
            if (!activeOnly || renderable->isActivationOn())
                step(*renderable);
}

// Pops what a render pushed on the renderer, however the render ends.
struct PushedState
{
    GraphicsRenderer& renderer;
    int lightShaders = 0;
    bool modelMatrix = false;

    ~PushedState()
    {
        if (lightShaders > 0)
            renderer.popLightShaders(lightShaders);
        if (modelMatrix)
            renderer.popModelMatrix();
    }
};
} // namespace

Element* RenderableVectorScene::getOwnerElement() const
{
    return castTo<Element>(getOwner());
}

qix::ObjectOwnedVector* RenderableVectorScene::findRenderables() const
{
    Element* owner = getOwnerElement();
    return owner != nullptr ? dynamic_cast<qix::ObjectOwnedVector*>(owner->getVariableByName("renderables")) : nullptr;
}

void RenderableVectorScene::render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter)
{
    Element* owner = getOwnerElement();
    if (owner == nullptr)
        return;
    PushedState pushed{renderer};
    if (auto* group = castTo<Group3d>(owner); group != nullptr && group->placement.get() != nullptr)
    {
        renderer.pushModelMatrix(group->placement.get()->getMatrix());
        pushed.modelMatrix = true;
    }
    // A depth-only pass binds no light.
    const auto pushLights = [&](const LightShaderList& lights) {
        if (interpreter.isDepthOnly())
            return;
        for (const LightWithShader& lit : lights)
        {
            onePush.assign(1, lit.shader);
            renderer.pushLightShaders(onePush);
            ++pushed.lightShaders;
        }
    };
    if (auto* compo = castTo<Compo>(owner))
    {
        pushLights(compo->processor.lightShaders);
        renderer.enterCamera();
        for (int i = 0; i < compo->cameras.size(); ++i)
            if (Camera* camera = compo->cameras[i]; camera != nullptr && camera->isActivationOn())
                camera->addHelpers(renderer);
        renderer.leaveCamera();
    }
    else if (auto* scene = castTo<Scene>(owner))
        pushLights(scene->lightShaders);
    forEachRenderable(findRenderables(), true, [&](Renderable& child) { renderElement(interpreter, renderer, child); });
}

void RenderableVectorScene::collectSceneTargets(SceneTargetSet& targets, bool activeOnly)
{
    forEachRenderable(findRenderables(), activeOnly,
                      [&](Renderable& child) { child.collectSceneTargets(targets, activeOnly); });
}

bool RenderableVectorScene::writesDepth() const
{
    bool writes = false;
    forEachRenderable(findRenderables(), true,
                      [&writes](Renderable& child) { writes = writes || child.writesDepth(); });
    return writes;
}

glm::vec4 RenderableVectorScene::getBackgroundColor() const
{
    Element* owner = getOwnerElement();
    const auto* background =
        owner != nullptr ? castTo<qix::ColorWithAlpha>(owner->getVariableByName("background")) : nullptr;
    if (background == nullptr)
        return Renderable::getBackgroundColor();
    return {static_cast<float>(background->red.getValue()), static_cast<float>(background->green.getValue()),
            static_cast<float>(background->blue.getValue()), static_cast<float>(background->alpha.getValue())};
}

uint64_t RenderableVectorScene::getChangeCount() const
{
    Element* owner = getOwnerElement();
    return owner != nullptr ? owner->getChangeCount() : Renderable::getChangeCount();
}
} // namespace kavel
