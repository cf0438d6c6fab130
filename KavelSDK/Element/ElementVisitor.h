#pragma once

#include <glm/mat4x4.hpp>

#include <array>
#include <vector>

namespace qix
{
class Class;
class Object;
} // namespace qix

namespace kavel
{
class Element;
class Placement3d;
class Project;

// One visit operation per category of element: an element's `accept` calls
// the operation of its category, and the visitor decides which children to
// enter. The categories whose classes live in later modules take the element
// as an Element, so that a class added later needs nothing here but its
// `accept`.
class ElementVisitor
{
public:
    virtual ~ElementVisitor() = default;
    virtual void visitElement(Element& element) = 0;
    virtual void visitProject(Project& project) = 0;
    virtual void visitSetup(Element& element) = 0;
    virtual void visitContentMap(Element& element) = 0;
    virtual void visitVideoRasterizer(Element& element) = 0;
    virtual void visitSharedElement(Element& element) = 0;
    virtual void visitCue(Element& element) = 0;
    virtual void visitAnimation(Element& element) = 0;
    virtual void visitStageElement(Element& element) = 0;
    virtual void visitStageNode(Element& element) = 0;
    virtual void visitMappingStageElement(Element& element) = 0;
    virtual void visitVideoProjector(Element& element) = 0;
    virtual void visitSurface(Element& element) = 0;
    virtual void visitLedScreen(Element& element) = 0;
    virtual void visitRenderable(Element& element) = 0;
    virtual void visitLight(Element& element) = 0;
    virtual void visitGroupRenderable(Element& element) = 0;
    virtual void visitGroup3d(Element& element) = 0;
    virtual void visitScene(Element& element) = 0;
    virtual void visitDirectionalMapGenerator(Element& element) = 0;
    virtual void visitField(Element& element) = 0;
    virtual void visitCamera(Element& element) = 0;
    virtual void visitNode(Element& element) = 0;
    virtual void visitSurfaceComponent(Element& element) = 0;
    virtual void visitNodeUser(Element& element) = 0;
    virtual void visitVertexMask(Element& element) = 0;
    virtual void visitNodeModifier(Element& element) = 0;
    virtual void visitNodeGenerator(Element& element) = 0;
    virtual void visitLayer(Element& element) = 0;
    virtual void visitLayerRenderer(Element& element) = 0;
    virtual void visitSingleLayerRenderer(Element& element) = 0;
    virtual void visitMask(Element& element) = 0;
    virtual void visitLayerModifier(Element& element) = 0;
    virtual void visitLayerGenerator(Element& element) = 0;
    virtual void visitCompo(Element& element) = 0;
};

// Each category's default traversal. Children are found by the names of the
// members that hold them, so the traversals reach classes declared anywhere.
class DefaultElementVisitor : public ElementVisitor
{
public:
    void visitElement(Element& element) override;
    void visitProject(Project& project) override;
    void visitSetup(Element& element) override;
    void visitContentMap(Element& element) override;
    void visitVideoRasterizer(Element& element) override;
    void visitSharedElement(Element& element) override;
    void visitCue(Element& element) override;
    void visitAnimation(Element& element) override;
    void visitStageElement(Element& element) override;
    void visitStageNode(Element& element) override;
    void visitMappingStageElement(Element& element) override;
    void visitVideoProjector(Element& element) override;
    void visitSurface(Element& element) override;
    void visitLedScreen(Element& element) override;
    void visitRenderable(Element& element) override;
    void visitLight(Element& element) override;
    void visitGroupRenderable(Element& element) override;
    void visitGroup3d(Element& element) override;
    void visitScene(Element& element) override;
    void visitDirectionalMapGenerator(Element& element) override;
    void visitField(Element& element) override;
    void visitCamera(Element& element) override;
    void visitNode(Element& element) override;
    void visitSurfaceComponent(Element& element) override;
    void visitNodeUser(Element& element) override;
    void visitVertexMask(Element& element) override;
    void visitNodeModifier(Element& element) override;
    void visitNodeGenerator(Element& element) override;
    void visitLayer(Element& element) override;
    void visitLayerRenderer(Element& element) override;
    void visitSingleLayerRenderer(Element& element) override;
    void visitMask(Element& element) override;
    void visitLayerModifier(Element& element) override;
    void visitLayerGenerator(Element& element) override;
    void visitCompo(Element& element) override;

    // Visitors that must also reach inactive children answer true.
    virtual bool visitsInactiveElements() const { return false; }
    // Enters the child when it is active or when inactive children are wanted.
    void visitChild(Element* child);

protected:
    // The element's tools, in order.
    void visitTools(Element& element);
    // Each element held by the named member (embedded, by owned pointer or in
    // an owned vector), through visitChild.
    void visitMember(Element& element, const char* name);
    // The named embedded element, whatever its activation.
    void enterMember(Element& element, const char* name);
    // The child list of the element, without maps and dynamic variables.
    void visitGenericChildren(Element& element);
    // The element's variable declared under the name, or none.
    qix::Object* findMember(const Element& element, const char* name);

private:
    struct MemberLookup
    {
        const qix::Class* classObject = nullptr;
        const char* name = nullptr;
        int index = -1;
    };
    std::array<MemberLookup, 64> memberLookups{};
};

// A hook called once for every element reached, before its default traversal.
class AllElementVisitor : public DefaultElementVisitor
{
public:
    virtual void visitAnyElement(Element& element) = 0;

    void visitElement(Element& element) override;
    void visitProject(Project& project) override;
    void visitSetup(Element& element) override;
    void visitContentMap(Element& element) override;
    void visitVideoRasterizer(Element& element) override;
    void visitCue(Element& element) override;
    void visitAnimation(Element& element) override;
    void visitStageElement(Element& element) override;
    void visitStageNode(Element& element) override;
    void visitMappingStageElement(Element& element) override;
    void visitVideoProjector(Element& element) override;
    void visitSurface(Element& element) override;
    void visitLedScreen(Element& element) override;
    void visitRenderable(Element& element) override;
    void visitLight(Element& element) override;
    void visitGroupRenderable(Element& element) override;
    void visitGroup3d(Element& element) override;
    void visitScene(Element& element) override;
    void visitDirectionalMapGenerator(Element& element) override;
    void visitField(Element& element) override;
    void visitCamera(Element& element) override;
    void visitNode(Element& element) override;
    void visitSurfaceComponent(Element& element) override;
    void visitNodeUser(Element& element) override;
    void visitVertexMask(Element& element) override;
    void visitNodeModifier(Element& element) override;
    void visitNodeGenerator(Element& element) override;
    void visitLayer(Element& element) override;
    void visitLayerRenderer(Element& element) override;
    void visitSingleLayerRenderer(Element& element) override;
    void visitMask(Element& element) override;
    void visitLayerModifier(Element& element) override;
    void visitLayerGenerator(Element& element) override;
    void visitCompo(Element& element) override;
    // The shared element itself is never handed to visitAnyElement: its
    // content is, through its own category (the default traversal is inherited).
};

// Keeps the world matrix of the element being visited on top of a stack
// whose bottom is the world matrix of the tree's root.
class PlacementAwareElementVisitor : public DefaultElementVisitor
{
public:
    explicit PlacementAwareElementVisitor(const glm::mat4& rootMatrix = glm::mat4(1.0f));

    // Pushes the top times the placement's matrix; none pushes a copy of the top.
    void pushPlacement(const Placement3d* placement);
    // Removes the top; the bottom matrix stays, whatever the derived visitor does.
    void popPlacement();

    const glm::mat4& getCurrentMatrix() const noexcept { return stack.back(); }
    size_t getStackDepth() const noexcept { return stack.size(); }

    // The placement held by the element's owned pointer named "placement", or none.
    Placement3d* findPlacementOf(const Element& element);

    // Called by the traversals of 3D groups and nodes once the element's
    // placement is pushed, before its children: the top is then the
    // element's own world matrix.
    virtual void placementPushed(Element& element) { (void)element; }

    void visitStageNode(Element& element) override;
    void visitSurface(Element& element) override;
    void visitGroup3d(Element& element) override;
    void visitNode(Element& element) override;
    void visitNodeUser(Element& element) override;
    void visitGroupRenderable(Element& element) override;
    void visitScene(Element& element) override;

private:
    std::vector<glm::mat4> stack;
};
} // namespace kavel
