#include <KavelSDK/Project/Project.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Element/ToolLookup.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/Project/ProjectDocument.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>

namespace kavel
{
namespace
{
using Kind = qix::State::Kind;

qix::StatePtr variablesOfClass(const char* className)
{
    const qix::StatePtr state = new qix::State();
    state->setKind(Kind::Variables);
    if (className != nullptr)
        state->setClassExpression(qix::readClassExpression(className));
    return state;
}

qix::StatePtr ownedPointerTo(qix::StatePtr pointed)
{
    const qix::StatePtr pointer = new qix::State();
    pointer->setOwnedPointer(std::move(pointed));
    return pointer;
}

// The element that stands for an item of an older rendering stack: a
// reference to the item's file, a composition's inside a layer; none for an
// item of another class.
qix::StatePtr referenceStateFor(const qix::State& item)
{
    const qix::ClassExpression* tag = item.getClassExpression();
    const juce::String itemClass = tag != nullptr ? tag->toString() : juce::String();
    const bool scene = itemClass == "SceneRenderingStackItem";
    if (!scene && itemClass != "CompoRenderingStackItem")
        return nullptr;
    const qix::StatePtr address = variablesOfClass(nullptr);
    address->addVariable("location", new qix::State(juce::String("external")));
    if (const qix::StatePtr file = item.findVariable("file"))
        address->addVariable("file", file);
    const qix::StatePtr referencer = variablesOfClass(nullptr);
    referencer->addVariable("address", address);
    const qix::StatePtr reference = variablesOfClass(scene ? "ReferenceRenderable" : "ReferenceLayerGenerator");
    reference->addVariable("referencer", referencer);
    if (scene)
        return reference;
    const qix::StatePtr layer = variablesOfClass("Layer");
    layer->addVariable("generator", ownedPointerTo(reference));
    layer->addVariable("renderer", ownedPointerTo(variablesOfClass("SingleLayerRenderer")));
    return layer;
}
} // namespace

bool Project::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "animation")
        return loadMainAnimation(importer);
    if (name == "renderingStack")
    {
        loadRenderingStack(importer);
        return true;
    }
    if (name == "currentSetup" || name == "setupContent")
        return true;
    return AnnotatedElement::loadVariable(importer, name);
}

bool Project::loadMainAnimation(qix::ObjectImporter& importer)
{
    qix::OwnedPointer<Animation> loaded;
    const bool ok = importer.importVariable("animation", loaded);
    if (loaded.get() == nullptr)
        return ok;
    const qix::Ref<qix::Object> animation(loaded.take());
    auto* main = castTo<Animation>(animation.get());
    if (main->label.getValue().isEmpty())
        main->label.setValue("Main Animation", true);
    if (auto* bank =
            dynamic_cast<AnimationBank*>(findOrCreateTool(&masterScene, AnimationBank::getStaticClass(), true, false)))
        bank->animations.append(main, true);
    return ok;
}

void Project::loadRenderingStack(qix::ObjectImporter& importer)
{
    const qix::StatePtr stack = importer.getCurrentState().findVariable("renderingStack");
    const qix::StatePtr renderables = stack != nullptr ? stack->findVariable("renderables") : nullptr;
    if (renderables == nullptr || renderables->getKind() != Kind::Variables)
        return;
    for (int i = 0; i < renderables->getNumVariables(); ++i)
    {
        const qix::StatePtr& entry = renderables->getVariable(i);
        if (entry == nullptr || entry->getKind() != Kind::OwnedPointer || entry->getPointedState() == nullptr)
            continue;
        const qix::StatePtr element = referenceStateFor(*entry->getPointedState());
        if (element == nullptr)
            continue;
        const qix::StatePtr holder = variablesOfClass(nullptr);
        holder->addVariable("item", ownedPointerTo(element));
        qix::OwnedPointer<Renderable> loaded;
        importer.pushState(holder);
        importer.importVariable("item", loaded);
        importer.popState();
        if (loaded.get() != nullptr)
        {
            const qix::Ref<qix::Object> renderable(loaded.take());
            masterScene.renderables.append(castTo<Renderable>(renderable.get()), true);
        }
    }
}

void Project::update(const FrameInformation& frame)
{
    masterScene.executePrePass(glm::mat4(1.0f));
    AnnotatedElement::update(frame);
}

Project* findProject(const qix::Object* object, bool useCurrentProject)
{
    if (object == nullptr)
        return nullptr;
    int depth = 0;
    for (qix::Object* o = object->getOwner(); o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (auto* project = qix::Object::castTo<Project>(o))
            return project;
    depth = 0;
    for (qix::Object* o = object->getOwner(); o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (auto* document = qix::Object::castTo<ProjectDocument>(o))
            if (auto* project = qix::Object::castTo<Project>(document->getContent()))
                return project;
    // A variable of an element renders where its element does.
    const Element* element = nullptr;
    depth = 0;
    for (const qix::Object* o = object; o != nullptr && element == nullptr && depth < maxOwnerDepth;
         o = o->getOwner(), ++depth)
        element = dynamic_cast<const Element*>(o);
    if (const RenderingContext* context = element != nullptr ? element->getRenderingContext() : nullptr)
        if (Project* project = context->getProject(object))
            return project;
    if (!useCurrentProject)
        return nullptr;
    auto* root = dynamic_cast<DataRootDirectory*>(findDataRootDirectory(object));
    return root != nullptr ? qix::Object::castTo<Project>(root->getCurrentProject()) : nullptr;
}
} // namespace kavel
