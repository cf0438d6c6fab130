#pragma once

#include <KavelSDK/Renderable/Renderable.h>

#include <vector>

namespace qix
{
class ObjectOwnedVector;
}

namespace kavel
{
class Light;
class LightShader;

// A light met by the pre-pass, with the shader that stands for it this
// frame. Neither is held: the list is refilled by every frame's pre-pass,
// which runs after the frame's changes to the tree and before its render.
struct LightWithShader
{
    Light* light = nullptr;
    LightShader* shader = nullptr;
};

// The lights of a scene or composition, in the order the pre-pass met them.
using LightShaderList = std::vector<LightWithShader>;

// Draws the renderables of the scene, composition or 3D group that owns it
// (embedded in the owner, which it reads for everything: its renderables,
// background, lights and placement). Without such an owner it draws nothing.
class RenderableVectorScene : public Renderable
{
public:
    void render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter) override;
    void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) override;
    bool writesDepth() const override;
    glm::vec4 getBackgroundColor() const override;
    // The owner's: whatever caches on this renderable follows its owner.
    uint64_t getChangeCount() const override;

private:
    // One light shader per push, without a list made for each.
    std::vector<LightShader*> onePush;

    Element* getOwnerElement() const;
    qix::ObjectOwnedVector* findRenderables() const;

    QIX_CLASS(RenderableVectorScene, Renderable, .attributes = {{"creatableInteractively", "False"}})
};
} // namespace kavel
