#include <KavelSDK/Stage/StageVisitors.h>

#include <KavelSDK/Project/Setup.h>

namespace kavel
{
void UpdateStageWorldMatricesElementVisitor::pushAndPlace(Element& element)
{
    auto* stageElement = qix::Object::castTo<StageElement>(&element);
    pushPlacement(stageElement != nullptr ? stageElement->getPlacement() : findPlacementOf(element));
    // Within 1e-9 of the current matrix nothing is written: a stage that did
    // not move changes no count.
    if (stageElement != nullptr)
        stageElement->worldMatrix.setMatrix(getCurrentMatrix());
}

void UpdateStageWorldMatricesElementVisitor::visitStageNode(Element& element)
{
    pushAndPlace(element);
    DefaultElementVisitor::visitStageNode(element);
    popPlacement();
}

void UpdateStageWorldMatricesElementVisitor::placeLeaf(Element& element)
{
    // What a leaf owns (a surface's calibration points, tools) keeps its matrices.
    pushAndPlace(element);
    popPlacement();
}

void updateStageWorldMatrices(RootStageNode& root)
{
    UpdateStageWorldMatricesElementVisitor visitor;
    root.accept(visitor);
}

RootStageNode* findRootStageNode(const qix::Object* element)
{
    Setup* setup = findSetup(element);
    return setup != nullptr ? &setup->stage : nullptr;
}
} // namespace kavel
