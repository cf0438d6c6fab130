#include <KavelSDK/Element/ElementVisitor.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Project/Project.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace kavel
{
namespace
{
// Calls `step` with each element the child-list entry holds (a vector's size
// read again after each step, as a step may change the vector). Maps and
// dynamic variables are left to the life cycle.
template <class Step>
void forEachVisitedElementInSlot(const Element::ChildSlot& slot, Step&& step)
{
    switch (slot.kind)
    {
        case Element::ChildKind::embedded: step(static_cast<Element*>(slot.holder)); break;
        case Element::ChildKind::ownedPointer:
            if (auto* held = qix::Object::castTo<Element>(static_cast<qix::ObjectOwnedPointer*>(slot.holder)->get()))
                step(held);
            break;
        case Element::ChildKind::ownedVector: {
            auto* vector = static_cast<qix::ObjectOwnedVector*>(slot.holder);
            for (int i = 0; i < vector->size(); ++i)
                if (auto* held = qix::Object::castTo<Element>(vector->getElement(i)))
                    step(held);
            break;
        }
        case Element::ChildKind::map:
        case Element::ChildKind::dynamicVariables: break;
    }
}

// The holder is one of the element's variables; its entry in the child list
// says how it holds elements, and a variable without one holds none.
template <class Step>
void forEachVisitedElementOf(const Element& element, const qix::Object* holder, Step&& step)
{
    if (holder == nullptr)
        return;
    for (const Element::ChildSlot& slot : element.getChildSlots())
        if (slot.holder == holder)
        {
            forEachVisitedElementInSlot(slot, step);
            return;
        }
}
} // namespace

qix::Object* DefaultElementVisitor::findMember(const Element& element, const char* name)
{
    const qix::Class* c = element.getClass();
    if (c == nullptr)
        return nullptr;
    // Every element of a class looks its members up by the same few names:
    // the answers are kept for the walk, by class and by the name's address
    // (the names are literals, so one name keeps one address).
    const auto key = reinterpret_cast<uintptr_t>(c) / alignof(std::max_align_t) ^ reinterpret_cast<uintptr_t>(name);
    MemberLookup& lookup = memberLookups[key % memberLookups.size()];
    if (lookup.classObject != c || lookup.name != name)
    {
        lookup.classObject = c;
        lookup.name = name;
        lookup.index = -1;
        // Children sit below the element's own variables.
        const int count = c->getNumVariables();
        for (int i = Element::numElementVariables; i < count; ++i)
        {
            const qix::VariableSignature* declaration = c->getVariableDeclaration(i);
            if (declaration != nullptr && declaration->name == name)
            {
                lookup.index = i;
                break;
            }
        }
    }
    return lookup.index >= 0 ? element.getVariable(lookup.index) : nullptr;
}

// --- DefaultElementVisitor ------------------------------------------------------------------------

void DefaultElementVisitor::visitChild(Element* child)
{
    if (child == nullptr)
        return;
    if (visitsInactiveElements() || child->activation.getValue() == qix::ActivationState::active)
        child->accept(*this);
}

void DefaultElementVisitor::visitTools(Element& element)
{
    visitMember(element, "tools");
}

void DefaultElementVisitor::visitMember(Element& element, const char* name)
{
    forEachVisitedElementOf(element, findMember(element, name), [this](Element* child) { visitChild(child); });
}

void DefaultElementVisitor::enterMember(Element& element, const char* name)
{
    forEachVisitedElementOf(element, findMember(element, name), [this](Element* child) { child->accept(*this); });
}

void DefaultElementVisitor::visitGenericChildren(Element& element)
{
    for (const Element::ChildSlot& slot : element.getChildSlots())
        forEachVisitedElementInSlot(slot, [this](Element* child) { visitChild(child); });
}

void DefaultElementVisitor::visitElement(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitProject(Project& project)
{
    visitTools(project);
    enterMember(project, "masterScene");
    enterMember(project, "setup");
}

void DefaultElementVisitor::visitSetup(Element& element)
{
    visitMember(element, "contentMaps");
    enterMember(element, "stage");
    visitMember(element, "compos");
}

void DefaultElementVisitor::visitContentMap(Element& element)
{
    visitTools(element);
    enterMember(element, "processor");
}

void DefaultElementVisitor::visitVideoRasterizer(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitSharedElement(Element& element)
{
    visitMember(element, "content");
}

void DefaultElementVisitor::visitCue(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitAnimation(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitStageElement(Element& element)
{
    visitTools(element);
}

void DefaultElementVisitor::visitStageNode(Element& element)
{
    visitTools(element);
    visitMember(element, "elements");
}

void DefaultElementVisitor::visitMappingStageElement(Element& element)
{
    visitTools(element);
}

void DefaultElementVisitor::visitVideoProjector(Element& element)
{
    visitTools(element);
}

void DefaultElementVisitor::visitSurface(Element& element)
{
    visitTools(element);
    visitMember(element, "geometry");
    visitMember(element, "renderer");
    visitMember(element, "calibrationElements");
}

void DefaultElementVisitor::visitLedScreen(Element& element)
{
    visitTools(element);
}

void DefaultElementVisitor::visitRenderable(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitLight(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitGroupRenderable(Element& element)
{
    visitTools(element);
    visitMember(element, "renderables");
}

void DefaultElementVisitor::visitGroup3d(Element& element)
{
    visitTools(element);
    visitMember(element, "fields");
    visitMember(element, "cameras");
    visitMember(element, "renderables");
}

void DefaultElementVisitor::visitScene(Element& element)
{
    visitTools(element);
    visitMember(element, "mainAnimation");
    visitMember(element, "renderables");
}

void DefaultElementVisitor::visitDirectionalMapGenerator(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitField(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitCamera(Element& element)
{
    visitTools(element);
}

void DefaultElementVisitor::visitNode(Element& element)
{
    visitTools(element);
    visitMember(element, "generator");
    visitMember(element, "users");
}

void DefaultElementVisitor::visitSurfaceComponent(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitNodeUser(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitVertexMask(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitNodeModifier(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitNodeGenerator(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitLayer(Element& element)
{
    visitTools(element);
    visitMember(element, "generator");
    visitMember(element, "renderer");
}

void DefaultElementVisitor::visitLayerRenderer(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitSingleLayerRenderer(Element& element)
{
    visitTools(element);
    visitMember(element, "modifiers");
}

void DefaultElementVisitor::visitMask(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitLayerModifier(Element& element)
{
    visitGenericChildren(element);
}

void DefaultElementVisitor::visitLayerGenerator(Element& element)
{
    visitTools(element);
    visitMember(element, "modifiers");
}

void DefaultElementVisitor::visitCompo(Element& element)
{
    visitTools(element);
    visitMember(element, "mainAnimation");
    visitMember(element, "cameras");
    visitMember(element, "renderables");
    visitMember(element, "modifiers");
    visitMember(element, "processor");
}

// --- AllElementVisitor ----------------------------------------------------------------------------

void AllElementVisitor::visitElement(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitElement(element);
}

void AllElementVisitor::visitProject(Project& project)
{
    visitAnyElement(project);
    DefaultElementVisitor::visitProject(project);
}

void AllElementVisitor::visitSetup(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitSetup(element);
}

void AllElementVisitor::visitContentMap(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitContentMap(element);
}

void AllElementVisitor::visitVideoRasterizer(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitVideoRasterizer(element);
}

void AllElementVisitor::visitCue(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitCue(element);
}

void AllElementVisitor::visitAnimation(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitAnimation(element);
}

void AllElementVisitor::visitStageElement(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitStageElement(element);
}

void AllElementVisitor::visitStageNode(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitStageNode(element);
}

void AllElementVisitor::visitMappingStageElement(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitMappingStageElement(element);
}

void AllElementVisitor::visitVideoProjector(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitVideoProjector(element);
}

void AllElementVisitor::visitSurface(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitSurface(element);
}

void AllElementVisitor::visitLedScreen(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitLedScreen(element);
}

void AllElementVisitor::visitRenderable(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitRenderable(element);
}

void AllElementVisitor::visitLight(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitLight(element);
}

void AllElementVisitor::visitGroupRenderable(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitGroupRenderable(element);
}

void AllElementVisitor::visitGroup3d(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitGroup3d(element);
}

void AllElementVisitor::visitScene(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitScene(element);
}

void AllElementVisitor::visitDirectionalMapGenerator(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitDirectionalMapGenerator(element);
}

void AllElementVisitor::visitField(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitField(element);
}

void AllElementVisitor::visitCamera(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitCamera(element);
}

void AllElementVisitor::visitNode(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitNode(element);
}

void AllElementVisitor::visitSurfaceComponent(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitSurfaceComponent(element);
}

void AllElementVisitor::visitNodeUser(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitNodeUser(element);
}

void AllElementVisitor::visitVertexMask(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitVertexMask(element);
}

void AllElementVisitor::visitNodeModifier(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitNodeModifier(element);
}

void AllElementVisitor::visitNodeGenerator(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitNodeGenerator(element);
}

void AllElementVisitor::visitLayer(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitLayer(element);
}

void AllElementVisitor::visitLayerRenderer(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitLayerRenderer(element);
}

void AllElementVisitor::visitSingleLayerRenderer(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitSingleLayerRenderer(element);
}

void AllElementVisitor::visitMask(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitMask(element);
}

void AllElementVisitor::visitLayerModifier(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitLayerModifier(element);
}

void AllElementVisitor::visitLayerGenerator(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitLayerGenerator(element);
}

void AllElementVisitor::visitCompo(Element& element)
{
    visitAnyElement(element);
    DefaultElementVisitor::visitCompo(element);
}

// --- PlacementAwareElementVisitor ----------------------------------------------------------------

PlacementAwareElementVisitor::PlacementAwareElementVisitor(const glm::mat4& rootMatrix)
{
    stack.reserve(16);
    stack.push_back(rootMatrix);
}

void PlacementAwareElementVisitor::pushPlacement(const Placement3d* placement)
{
    // Copied first: the push may move the stack's storage.
    const glm::mat4 top = stack.back();
    stack.push_back(placement != nullptr ? top * placement->getMatrix() : top);
}

void PlacementAwareElementVisitor::popPlacement()
{
    // An unbalanced derived visitor must not take the root's matrix away
    // and leave later reads of the top without one.
    jassert(stack.size() > 1);
    if (stack.size() > 1)
        stack.pop_back();
}

Placement3d* PlacementAwareElementVisitor::findPlacementOf(const Element& element)
{
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(findMember(element, "placement"));
    return pointer != nullptr ? qix::Object::castTo<Placement3d>(pointer->get()) : nullptr;
}

void PlacementAwareElementVisitor::visitStageNode(Element& element)
{
    pushPlacement(findPlacementOf(element));
    DefaultElementVisitor::visitStageNode(element);
    popPlacement();
}

void PlacementAwareElementVisitor::visitSurface(Element& element)
{
    pushPlacement(findPlacementOf(element));
    DefaultElementVisitor::visitSurface(element);
    popPlacement();
}

void PlacementAwareElementVisitor::visitGroup3d(Element& element)
{
    visitTools(element);
    pushPlacement(findPlacementOf(element));
    placementPushed(element);
    visitMember(element, "fields");
    visitMember(element, "cameras");
    visitMember(element, "renderables");
    popPlacement();
}

void PlacementAwareElementVisitor::visitNode(Element& element)
{
    pushPlacement(findPlacementOf(element));
    placementPushed(element);
    visitMember(element, "generator");
    visitTools(element);
    visitMember(element, "users");
    popPlacement();
}

void PlacementAwareElementVisitor::visitNodeUser(Element& element)
{
    const Placement3d* placement = findPlacementOf(element);
    if (placement == nullptr)
    {
        visitGenericChildren(element);
        return;
    }
    pushPlacement(placement);
    visitGenericChildren(element);
    popPlacement();
}

void PlacementAwareElementVisitor::visitGroupRenderable(Element& element)
{
    // The group's placement is a 2D one: nothing to push.
    visitTools(element);
    visitMember(element, "renderables");
}

void PlacementAwareElementVisitor::visitScene(Element& element)
{
    visitTools(element);
    visitMember(element, "renderables");
}
} // namespace kavel
