#include <KavelSDK/Renderable/GroupRenderable.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/Field.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ObjectImporter.h>

#include <cmath>

namespace kavel
{
namespace
{
// Calls `step` with each renderable of the vector, in order, that is active
// or, unless `activeOnly`, inactive.
template <class Step>
void forEachGroupChild(const qix::OwnedVector<Renderable>& renderables, bool activeOnly, Step&& step)
{
    for (int i = 0; i < renderables.size(); ++i)
        if (Renderable* child = renderables[i]; child != nullptr && (!activeOnly || child->isActivationOn()))
            step(*child);
}

bool countsAsIdentity(const glm::mat4& m)
{
    const glm::mat4 identity(1.0f);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (std::abs(static_cast<double>(m[column][row]) - identity[column][row]) > 1e-9)
                return false;
    return true;
}
} // namespace

// --- GroupRenderable ------------------------------------------------------------------

GroupRenderable::GroupRenderable()
{
    loadDeclaredDefault(getStaticClass(), "placement", placement);
}

void GroupRenderable::render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter)
{
    Placement2d* placed = placement.get();
    const glm::mat4 matrix = placed != nullptr ? placed->getMatrix() : glm::mat4(1.0f);
    enum class Pushed
    {
        nothing,
        windowMatrix,
        vertexModifier
    };
    // Popped however the children's renders end.
    struct PopOnExit
    {
        GraphicsRenderer& renderer;
        Pushed pushed = Pushed::nothing;
        ~PopOnExit()
        {
            if (pushed == Pushed::windowMatrix)
                renderer.popWindowMatrix();
            else if (pushed == Pushed::vertexModifier)
                renderer.popDecoratorVertexModifier();
        }
    } pop{renderer};
    if (!countsAsIdentity(matrix))
    {
        if (preserveDepth.getValue())
        {
            vertexModifier.windowMatrix.setMatrix(mat4ToXYHomography(matrix));
            // The warp is a window-space one: it moves the children's final
            // positions, after the placements and modifiers their geometries
            // push while they draw, as the window matrix would.
            renderer.pushDecoratorVertexModifier(vertexModifier);
            pop.pushed = Pushed::vertexModifier;
        }
        else
        {
            renderer.pushWindowMatrix(matrix);
            pop.pushed = Pushed::windowMatrix;
        }
    }
    forEachGroupChild(renderables, true, [&](Renderable& child) { renderElement(interpreter, renderer, child); });
    renderer.addHelper(*this);
}

void GroupRenderable::collectSceneTargets(SceneTargetSet& targets, bool activeOnly)
{
    forEachGroupChild(renderables, activeOnly,
                      [&](Renderable& child) { child.collectSceneTargets(targets, activeOnly); });
}

bool GroupRenderable::writesDepth() const
{
    bool writes = false;
    forEachGroupChild(renderables, true, [&writes](Renderable& child) { writes = writes || child.writesDepth(); });
    return writes;
}

void GroupRenderable::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    if (Placement2d* placed = placement.get())
        placed->renderBuiltinHelpers(renderer, selected);
}

bool GroupRenderable::load(qix::ObjectImporter& importer)
{
    const qix::StatePtr stored = importer.getCurrentStatePtr();
    if (stored == nullptr || stored->getKind() != qix::State::Kind::Variables)
        return DefaultCanvasProvider::load(importer);
    const qix::StatePtr soundTracks = stored->findVariable("soundTracks");
    const qix::StatePtr renderableList = stored->findVariable("renderables");
    if (soundTracks == nullptr || renderableList == nullptr || renderableList->getKind() != qix::State::Kind::Variables)
        return DefaultCanvasProvider::load(importer);
    // The upgrade works on a copy: the stored state may be shared.
    const qix::StatePtr state(new qix::State(*stored));
    const qix::StatePtr upgradedRenderables(new qix::State(*renderableList));
    for (int i = 0; i < state->getNumVariables(); ++i)
        if (state->getVariableEntry(i).name == "renderables")
            state->setVariable(i, upgradedRenderables);
    appendStoredSoundTracks(*soundTracks, *upgradedRenderables);
    state->removeVariable("soundTracks");
    importer.pushState(state);
    struct PopState
    {
        qix::ObjectImporter& importer;
        ~PopState() { importer.popState(); }
    } popState{importer};
    return DefaultCanvasProvider::load(importer);
}

// --- Group3d ----------------------------------------------------------------------------

Group3d::Group3d()
{
    placement.set(new PositionOrientationSize3dPlacement(), false);
    renderableScene.setOwner(this);
    rasterizerInfos.contentRenderable.set(&renderableScene, false);
}

uint32_t Group3d::getTypeColour() const
{
    return 0xFFF1C355u;
}

void Group3d::render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter)
{
    RenderableModifiableRenderable::render3d(renderer, interpreter);
    if (!interpreter.draws3dRenderers() || interpreter.isDepthOnly())
        return;
    renderer.enterCamera();
    Placement3d* placed = placement.get();
    if (placed != nullptr)
        renderer.pushModelMatrix(placed->getMatrix());
    for (int i = 0; i < fields.size(); ++i)
        if (auto* field = castTo<Field>(fields.getElement(i)))
            renderer.addHelper(*field);
    for (int i = 0; i < cameras.size(); ++i)
        if (auto* camera = castTo<Camera>(cameras.getElement(i)))
            camera->addHelpers(renderer);
    if (placed != nullptr)
        renderer.popModelMatrix();
    renderer.addHelper(*this);
    renderer.leaveCamera();
}

void Group3d::collectSceneTargets(SceneTargetSet& targets, bool activeOnly)
{
    forEachGroupChild(renderables, activeOnly,
                      [&](Renderable& child) { child.collectSceneTargets(targets, activeOnly); });
}

bool Group3d::writesDepth() const
{
    return renderableScene.writesDepth();
}

void Group3d::update(const FrameInformation& frame)
{
    rasterizerInfos.update(getCurrentFrameNumber());
    RenderableModifiableRenderable::update(frame);
}
} // namespace kavel
