#include <KavelSDK/Renderable/Scene.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/state/ObjectSpace.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
Scene* SceneBaker::getScene() const
{
    return castTo<Scene>(getBakedElement());
}

Element* SceneBaker::getProxyRoot() const
{
    return getProxyElement();
}

Scene::Scene()
{
    // Not declared: the baker is never saved, but its changes reach the
    // scene as those of a member do.
    baker.setOwner(this);
    renderableScene.setOwner(this);
    // Rasterizable from the start, without waiting for a preload.
    rasterizerInfos.contentRenderable.set(&renderableScene, false);
}

bool Scene::isTopLevel() const
{
    const qix::Object* owner = getOwner();
    if (owner == nullptr)
        return false;
    if (dynamic_cast<const qix::ObjectSpace*>(owner) != nullptr)
        return true;
    // The root of a space hangs from the space's root pointer.
    const qix::Object* above = owner->getOwner();
    return castTo<Document>(above) != nullptr || dynamic_cast<const qix::ObjectSpace*>(above) != nullptr;
}

void Scene::update(const FrameInformation& frame)
{
    // The pre-pass and the frame buffers' ageing run whether or not the
    // proxy stands in for the scene.
    if (isTopLevel())
        executePrePass(glm::mat4(1.0f));
    rasterizerInfos.update(static_cast<int64_t>(frame.number.getValue()));
    BakableElementWithMainAnimation::update(frame);
}

void Scene::collectSceneTargets(SceneTargetSet& targets, bool activeOnly)
{
    renderableScene.collectSceneTargets(targets, activeOnly);
}

bool Scene::load(qix::ObjectImporter& importer)
{
    const qix::StatePtr stored = importer.getCurrentStatePtr();
    const qix::StatePtr soundTracks = stored != nullptr && stored->getKind() == qix::State::Kind::Variables
                                          ? stored->findVariable("soundTracks")
                                          : nullptr;
    const qix::StatePtr list = soundTracks != nullptr ? stored->findVariable("renderables") : nullptr;
    // A list of another form keeps the tracks where they are, reported as
    // unknown rather than lost.
    if (soundTracks == nullptr
        || (list != nullptr && list->getKind() != qix::State::Kind::Variables
            && list->getKind() != qix::State::Kind::Void))
        return BakableElementWithMainAnimation::load(importer);
    // Older scenes kept their sound tracks apart: they join the renderables
    // (an empty or missing list included), on a copy, as the stored state
    // may be shared.
    const qix::StatePtr state(new qix::State(*stored));
    state->removeVariable("soundTracks");
    const qix::StatePtr upgraded(
        list != nullptr && list->getKind() == qix::State::Kind::Variables ? new qix::State(*list) : new qix::State());
    appendStoredSoundTracks(*soundTracks, *upgraded);
    bool replaced = false;
    for (int i = 0; i < state->getNumVariables(); ++i)
        if (state->getVariableEntry(i).name == "renderables")
        {
            state->setVariable(i, upgraded);
            replaced = true;
        }
    if (!replaced && upgraded->getKind() == qix::State::Kind::Variables)
        state->addVariable("renderables", upgraded);
    importer.pushState(state);
    struct PopState
    {
        qix::ObjectImporter& importer;
        ~PopState() { importer.popState(); }
    } pop{importer};
    return BakableElementWithMainAnimation::load(importer);
}

void SceneTargetInformation::setFromTarget(SceneTarget& sceneTarget)
{
    target.set(dynamic_cast<Element*>(&sceneTarget), true);
    label.setValue(sceneTarget.getTargetName(), true);
    const glm::vec2 size = sceneTarget.getResolution();
    resolution.width.setValue(static_cast<int64_t>(size.x), true);
    resolution.height.setValue(static_cast<int64_t>(size.y), true);
}

bool SceneTargetInformation::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "videoTarget" || name == "processor")
        return true;
    if (name == "area")
        return importer.importVariable(name, target);
    return qix::Object::loadVariable(importer, name);
}

class SceneDocument::SceneDocumentClass : public qix::DeclaredClass<SceneDocument>
{
public:
    Class* getBaseClass() override { return resolveClassExpression("Document(Scene)"); }
};

qix::Class* SceneDocument::createSceneDocumentClass()
{
    return new SceneDocumentClass();
}

SceneDocument::SceneDocument()
{
    // A document takes the class it is made under; a new one is a scene
    // document, whose class declares the interface state as its own member.
    uiState.setOwner(this);
    if (qix::Class* c = getStaticClass())
        setClass(c);
}

void SceneDocument::updateTargets()
{
    auto* renderable = castTo<Renderable>(content.get());
    if (renderable == nullptr)
        return;
    SceneTargetSet found;
    renderable->collectSceneTargets(found, false);
    std::vector<SceneTarget*> distinct;
    for (SceneTarget* target : found)
        if (target != nullptr)
            distinct.push_back(target);
    targets.resize(static_cast<int>(distinct.size()), true);
    for (size_t i = 0; i < distinct.size(); ++i)
        targets[static_cast<int>(i)]->setFromTarget(*distinct[i]);
}

void SceneDocument::saveOtherEntries(qix::ObjectExporter& exporter) const
{
    auto& self = const_cast<SceneDocument&>(*this);
    self.updateTargets();
    exporter.exportVariable("targets", self.targets);
}

bool SceneDocument::loadOtherEntry(qix::ObjectImporter& importer, const juce::String& entryName)
{
    if (entryName == "targets")
        return true;
    return Document::loadOtherEntry(importer, entryName);
}

bool findEnclosingCompoOrScene(const Element* element, Element*& container)
{
    for (const Element* e = element; e != nullptr; e = e->getParentElement())
    {
        if (auto* compo = qix::Object::castTo<Compo>(const_cast<Element*>(e)))
        {
            container = compo;
            return false;
        }
        if (auto* scene = qix::Object::castTo<Scene>(const_cast<Element*>(e)))
        {
            container = scene;
            return true;
        }
    }
    container = nullptr;
    return false;
}

bool findEnclosingCompoOrScene(const qix::Object* object, Element*& container)
{
    const qix::Object* start = object;
    while (start != nullptr && qix::Object::castTo<Element>(const_cast<qix::Object*>(start)) == nullptr)
        start = start->getOwner();
    return findEnclosingCompoOrScene(qix::Object::castTo<Element>(const_cast<qix::Object*>(start)), container);
}
} // namespace kavel
