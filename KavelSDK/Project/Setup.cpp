#include <KavelSDK/Project/Setup.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Stage/StageVisitors.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>

#include <array>

namespace kavel
{
namespace
{
using Kind = qix::State::Kind;

// The member each stored name loads into: older documents named the lists
// of the setup otherwise.
juce::String presentNameOf(const juce::String& stored)
{
    if (stored == "contentProcessors")
        return "contentMaps";
    if (stored == "outputMaps" || stored == "mappers")
        return "compos";
    return stored;
}

bool isList(const qix::State* state)
{
    if (state == nullptr || state->getKind() != Kind::Variables)
        return false;
    for (int i = 0; i < state->getNumVariables(); ++i)
        if (state->getVariableEntry(i).name.isNotEmpty())
            return false;
    return true;
}

// A copy of the stored entries where the lists stored under several names of
// one member are joined, in stored order, under the first of those names, so
// that loading one does not replace what another brought.
qix::StatePtr joiningListsOfOneMember(const qix::State& stored)
{
    qix::StatePtr joined;
    const auto entries = [&]() -> const qix::State& { return joined != nullptr ? *joined : stored; };
    for (int i = 0; i < entries().getNumVariables(); ++i)
    {
        const juce::String target = presentNameOf(entries().getVariableEntry(i).name);
        for (int j = i + 1; j < entries().getNumVariables();)
        {
            if (presentNameOf(entries().getVariableEntry(j).name) != target || !isList(entries().getVariable(j).get())
                || !isList(entries().getVariable(i).get()))
            {
                ++j;
                continue;
            }
            if (joined == nullptr)
                joined = new qix::State(stored);
            const qix::StatePtr list = new qix::State(*joined->getVariable(i));
            const qix::State& more = *joined->getVariable(j);
            for (int k = 0; k < more.getNumVariables(); ++k)
                list->addUnnamedVariable(more.getVariable(k));
            joined->setVariable(i, list);
            joined->removeVariableAt(j);
        }
    }
    return joined;
}

// Loads the stored entry under another name of the object.
bool loadRenamed(qix::Object& object, qix::ObjectImporter& importer, const juce::String& stored,
                 const juce::String& present)
{
    qix::Object* variable = object.getVariableByName(present);
    if (variable == nullptr)
        return true;
    const qix::StatePtr holder = new qix::State();
    holder->setKind(Kind::Variables);
    holder->addVariable(present, importer.getCurrentState().findVariable(stored));
    importer.pushState(holder);
    const bool ok = importer.importVariable(present, *variable);
    importer.popState();
    return ok;
}

// Adds the processors of the stage's projectors (embedded, or named by a
// pointer), and declares each node's children; inactive elements are
// entered too.
class GetVideoProjectorProcessorsVisitor : public DefaultElementVisitor
{
public:
    GetVideoProjectorProcessorsVisitor(ProcessorCompoSelection& selection,
                                       qix::VariableDependenciesDeclarator* declarator)
        : selection(selection), declarator(declarator)
    {
    }

    bool visitsInactiveElements() const override { return true; }

    void visitStageNode(Element& element) override
    {
        if (declarator != nullptr)
            if (qix::Object* elements = element.getVariableByName("elements"))
                declarator->declare(elements);
        DefaultElementVisitor::visitStageNode(element);
    }

    void visitVideoProjector(Element& element) override
    {
        qix::Object* processor = element.getVariableByName("processor");
        if (auto* pointer = dynamic_cast<qix::ObjectWeakPointer*>(processor))
            processor = pointer->get();
        if (auto* compo = qix::Object::castTo<ProcessorCompo>(processor))
            selection.add(compo, true, true);
        DefaultElementVisitor::visitVideoProjector(element);
    }

private:
    ProcessorCompoSelection& selection;
    qix::VariableDependenciesDeclarator* declarator;
};

// Finds, among active elements, a renderable whose class is named
// "MasterScene3dRenderable" itself.
class HaveMasterScene3dRenderableElementVisitor : public DefaultElementVisitor
{
public:
    bool found = false;

    void visitRenderable(Element& element) override
    {
        if (!found && element.getClassName() == "MasterScene3dRenderable")
            found = true;
        DefaultElementVisitor::visitRenderable(element);
    }
};

// Appends the area's scene target, then those of its areas, depth first.
void collectAreaTargets(const ContentArea& area, std::vector<SceneTarget*>& targets)
{
    targets.push_back(const_cast<ContentArea*>(&area));
    for (int i = 0; i < area.areas.size(); ++i)
        if (const ContentArea* child = area.areas.getElement(i))
            collectAreaTargets(*child, targets);
}
} // namespace

bool SetupParameters::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    static const std::array<const char*, 5> dropped{"defaultTargetForCompos", "defaultTextureResolution",
                                                    "defaultOutputResolution", "defaultVideoProjectorResolution",
                                                    "defaultLedScreenResolution"};
    for (const char* old : dropped)
        if (name == old)
            return true;
    if (name == "defaultTargetInScenes")
        return loadRenamed(*this, importer, name, "defaultTarget");
    return Element::loadVariable(importer, name);
}

Setup::Setup()
{
    if (qix::Class* mapClass = qix::findClass(OutputMap::getClassExpression()))
        outputs.setClass(mapClass);
    outputs.setFlag(PropagateChildrenChanges);
}

bool Setup::load(qix::ObjectImporter& importer)
{
    const qix::State& stored = importer.getCurrentState();
    if (stored.getKind() != Kind::Variables)
        return AnnotatedElement::load(importer);
    for (int i = 0; i < stored.getNumVariables(); ++i)
        if (stored.getVariableEntry(i).name.isEmpty())
            return AnnotatedElement::load(importer);

    // The entries load in their stored order but for the stage, which goes
    // last; the stored State itself is left as it is.
    qix::StatePtr ordered = joiningListsOfOneMember(stored);
    const qix::State& entries = ordered != nullptr ? *ordered : stored;
    for (int i = 0; i < entries.getNumVariables() - 1; ++i)
        if (entries.getVariableEntry(i).name == "stage")
        {
            if (ordered == nullptr)
                ordered = new qix::State(stored);
            const qix::StatePtr stage = ordered->getVariable(i);
            ordered->removeVariableAt(i);
            ordered->addVariable("stage", stage);
            break;
        }
    if (ordered == nullptr)
        return AnnotatedElement::load(importer);
    importer.pushState(ordered);
    const bool ok = AnnotatedElement::load(importer);
    importer.popState();
    return ok;
}

bool Setup::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    const juce::String present = presentNameOf(name);
    if (present != name)
        return loadRenamed(*this, importer, name, present);
    return AnnotatedElement::loadVariable(importer, name);
}

void Setup::update(const FrameInformation& frame)
{
    updateStageWorldMatrices(stage);
    AnnotatedElement::update(frame);
}

void Setup::collectSceneTargets(std::vector<SceneTarget*>& targets) const
{
    for (int i = 0; i < contentMaps.size(); ++i)
        if (const ContentMap* map = contentMaps.getElement(i))
            collectAreaTargets(map->rootArea, targets);
    for (int i = 0; i < virtualScreens.size(); ++i)
        if (auto* target = dynamic_cast<SceneTarget*>(virtualScreens.getElement(i)))
            targets.push_back(target);
}

Setup* findEnclosingSetup(const qix::Object* object)
{
    int depth = 0;
    for (const qix::Object* o = object; o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (auto* setup = qix::Object::castTo<Setup>(const_cast<qix::Object*>(o)))
            return setup;
    return nullptr;
}

Setup* findSetup(const qix::Object* object, bool useCurrentProject)
{
    if (object == nullptr)
        return nullptr;
    if (Setup* setup = findEnclosingSetup(object))
        return setup;
    Project* project = findProject(object, useCurrentProject);
    return project != nullptr ? &project->setup : nullptr;
}

void getVideoProjectorProcessors(Setup& setup, ProcessorCompoSelection& selection, bool fromStage, bool fromCompos,
                                 qix::VariableDependenciesDeclarator* declarator)
{
    if (fromStage)
    {
        GetVideoProjectorProcessorsVisitor visitor(selection, declarator);
        setup.stage.accept(visitor);
    }
    if (!fromCompos)
        return;
    if (declarator != nullptr)
        declarator->declare(&setup.compos);
    for (int i = 0; i < setup.compos.size(); ++i)
        if (ProcessorCompo* compo = setup.compos.getElement(i))
            selection.add(compo, true, true);
}

bool hasMasterScene3dRenderable(Setup& setup)
{
    ProcessorCompoSelection processors;
    getVideoProjectorProcessors(setup, processors, true, true, nullptr);
    for (int i = 0; i < processors.size(); ++i)
    {
        ProcessorCompo* compo = processors.getElement(i);
        if (compo == nullptr)
            continue;
        HaveMasterScene3dRenderableElementVisitor visitor;
        compo->accept(visitor);
        if (visitor.found)
            return true;
    }
    return false;
}

void collectActiveVideoRasterizers(Element& element, std::vector<VideoRasterizer*>& rasterizers)
{
    EnumerateActiveElementsVisitor<VideoRasterizer> visitor(rasterizers);
    element.accept(visitor);
}
} // namespace kavel
