#include <KavelSDK/Stage/StageElement.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>

namespace kavel
{
class StageElement::StageElementClass : public InheritedDefaultClass<StageElement>
{
public:
    StageElementClass() : InheritedDefaultClass("placement", "=> 'PositionOrientation3dPlacement void") {}
};

qix::Class* StageElement::createStageElementClass()
{
    return new StageElementClass();
}

StageElement::StageElement()
{
    placement.set(new PositionOrientation3dPlacement(), false);
}

StageElement* StageElement::findParentStageElement() const
{
    for (const qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
        if (const auto* element = castTo<StageElement>(o))
            return const_cast<StageElement*>(element);
    return nullptr;
}

glm::mat4 StageElement::computeWorldMatrix(qix::Object* placementState) const
{
    glm::mat4 local(1.0f);
    if (const Placement3d* p = getPlacement())
        p->computeMatrixFromState(local, placementState);
    const StageElement* parent = findParentStageElement();
    return parent != nullptr ? parent->worldMatrix.getMatrix() * local : local;
}

void StageElement::render(GraphicsRenderer& renderer, StageRenderArguments& /*arguments*/)
{
    if (const StageElement* parent = findParentStageElement())
    {
        renderer.pushModelMatrix(parent->worldMatrix.getMatrix());
        renderer.addHelper(*this);
        renderer.popModelMatrix();
    }
    for (int i = 0; i < tools.size(); ++i)
        if (Tool* tool = tools.getElement(i);
            tool != nullptr && tool->activation.getValue() == qix::ActivationState::active)
            tool->addHelpers(renderer);
}

uint64_t StageElement::getChangeCount() const
{
    // The world matrix follows the parents: a moved node changes the counts
    // of everything under it. Unsigned arithmetic wraps on 64 bits.
    return Placed3dElement::getChangeCount() + worldMatrix.getNumChanges();
}

bool StageElement::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older documents listed where an element was shown; every element is
    // shown everywhere now.
    if (name == "displayInVideoTargets" || name == "displayInVideoRasterizers" || name == "renderables")
        return true;
    return Placed3dElement::loadVariable(importer, name);
}

Texture* StageElementWithSource::getSourceTexture(VideoRasterizerInfoMap& map, bool pixelized) const
{
    ContentArea* area = source.get();
    return area != nullptr ? area->getTexture(map, pixelized) : nullptr;
}

uint64_t StageElementWithSource::getChangeCount() const
{
    uint64_t count = StageElement::getChangeCount() + source.getNumChanges();
    if (const ContentArea* area = source.get())
        count += area->getChangeCount() + connectedSourceTerm;
    return count;
}
} // namespace kavel
