#include <KavelSDK/Stage/StageNode.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/StateTextParser.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>

namespace kavel
{
namespace
{
using Kind = qix::State::Kind;

// The entries of a stored list, none for anything but a list.
void appendEntries(qix::State& list, const qix::StatePtr& stored, const qix::ClassExpression* renamedTo)
{
    if (stored == nullptr || stored->getKind() != Kind::Variables)
        return;
    for (int i = 0; i < stored->getNumVariables(); ++i)
    {
        qix::StatePtr entry = stored->getVariable(i);
        if (renamedTo != nullptr && entry != nullptr && entry->getKind() == Kind::OwnedPointer
            && entry->getPointedState() != nullptr)
        {
            // A copy: the stored state may be shared.
            qix::StatePtr node = new qix::State(*entry->getPointedState());
            node->setClassExpression(renamedTo);
            qix::StatePtr pointing = new qix::State(*entry);
            pointing->setOwnedPointer(node);
            entry = pointing;
        }
        list.addUnnamedVariable(entry);
    }
}
} // namespace

class StageNode::StageNodeClass : public InheritedDefaultClass<StageNode>
{
public:
    StageNodeClass() : InheritedDefaultClass("placement", "=> 'PositionOrientationSize3dPlacement void") {}
};

qix::Class* StageNode::createStageNodeClass()
{
    return new StageNodeClass();
}

StageNode::StageNode()
{
    placement.set(new PositionOrientationSize3dPlacement(), false);
}

void StageNode::render(GraphicsRenderer& renderer, StageRenderArguments& arguments)
{
    StageElement::render(renderer, arguments);
    // A child's render may change the list: its size is read at every step.
    for (int i = 0; i < elements.size(); ++i)
    {
        StageElement* child = elements.getElement(i);
        if (child == nullptr || child->activation.getValue() != qix::ActivationState::active)
            continue;
        const ScopedElementTiming timing(*child);
        child->render(renderer, arguments);
    }
}

void StageNode::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    if (!selected)
        return;
    const qix::Class* childClass = nullptr;
    for (int i = 0; i < elements.size(); ++i)
        if (const StageElement* child = elements.getElement(i))
        {
            if (childClass != nullptr && child->getClass() != childClass)
                return;
            childClass = child->getClass();
        }
    const Placement3d* own = getPlacement();
    if (own != nullptr)
        renderer.pushModelMatrix(own->getMatrix());
    for (int i = 0; i < elements.size(); ++i)
        if (StageElement* child = elements.getElement(i))
            child->renderBuiltinHelpers(renderer, selected);
    if (own != nullptr)
        renderer.popModelMatrix();
}

bool StageNode::load(qix::ObjectImporter& importer)
{
    const qix::State& stored = importer.getCurrentState();
    if (stored.getKind() != Kind::Variables || stored.findVariable("elements") != nullptr)
        return StageElement::load(importer);
    const qix::StatePtr storedElements = stored.findVariable("stageElements");
    const qix::StatePtr storedNodes = stored.findVariable("nodes");
    if (storedElements == nullptr && storedNodes == nullptr)
        return StageElement::load(importer);

    const qix::StatePtr state = new qix::State(stored);
    const qix::StatePtr list = new qix::State();
    list->setKind(Kind::Variables);
    appendEntries(*list, storedElements, nullptr);
    state->removeVariable("stageElements");
    appendEntries(*list, storedNodes, qix::readClassExpression("StageNode"));
    state->removeVariable("nodes");
    state->addVariable("elements", list);

    importer.pushState(state);
    const bool ok = StageElement::load(importer);
    importer.popState();
    return ok;
}

class RootStageNode::RootStageNodeClass : public InheritedDefaultClass<RootStageNode>
{
public:
    RootStageNodeClass() : InheritedDefaultClass("placement", "-> nil") {}

    void declareVariables(qix::ExecutionContext& context) override
    {
        InheritedDefaultClass::declareVariables(context);
        setVariableAttribute("placement", "visible", parseDeclarationLiteral(context, "False", "visible", "placement"));
    }
};

qix::Class* RootStageNode::createRootStageNodeClass()
{
    return new RootStageNodeClass();
}

RootStageNode::RootStageNode()
{
    placement.set(nullptr, false);
}
} // namespace kavel
