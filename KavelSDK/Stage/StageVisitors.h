#pragma once

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Stage/StageNode.h>

#include <qix/core/Object.h>

#include <vector>

namespace kavel
{
class LedScreen;
class MappingStageElement;
class Surface;
class VideoProjector;
class VideoRasterizer;

// The visit operation that the accept of an element of class T calls. Every
// class that is enumerated by its category says which one it is, beside the
// class:
//     template <> struct VisitCategoryOf<Surface> : VisitCategory<&ElementVisitor::visitSurface> {};
template <void (ElementVisitor::*Category)(Element&)>
struct VisitCategory
{
    static constexpr auto category = Category;
};

template <class T>
struct VisitCategoryOf;

template <>
struct VisitCategoryOf<StageElement> : VisitCategory<&ElementVisitor::visitStageElement>
{
};

template <>
struct VisitCategoryOf<StageNode> : VisitCategory<&ElementVisitor::visitStageNode>
{
};

template <>
struct VisitCategoryOf<Surface> : VisitCategory<&ElementVisitor::visitSurface>
{
};

template <>
struct VisitCategoryOf<LedScreen> : VisitCategory<&ElementVisitor::visitLedScreen>
{
};

template <>
struct VisitCategoryOf<VideoProjector> : VisitCategory<&ElementVisitor::visitVideoProjector>
{
};

template <>
struct VisitCategoryOf<MappingStageElement> : VisitCategory<&ElementVisitor::visitMappingStageElement>
{
};

template <>
struct VisitCategoryOf<VideoRasterizer> : VisitCategory<&ElementVisitor::visitVideoRasterizer>
{
};

// Collects the active elements of T's category below where it is accepted,
// without entering them; elements of the other categories are traversed by
// default, which enters only active children.
template <class T>
class EnumerateActiveElementsVisitor : public DefaultElementVisitor
{
public:
    explicit EnumerateActiveElementsVisitor(std::vector<T*>& found) : output(&found) {}

    void visitStageElement(Element& e) override
    {
        if (!collect<&ElementVisitor::visitStageElement>(e))
            DefaultElementVisitor::visitStageElement(e);
    }
    void visitStageNode(Element& e) override
    {
        if (!collect<&ElementVisitor::visitStageNode>(e))
            DefaultElementVisitor::visitStageNode(e);
    }
    void visitMappingStageElement(Element& e) override
    {
        if (!collect<&ElementVisitor::visitMappingStageElement>(e))
            DefaultElementVisitor::visitMappingStageElement(e);
    }
    void visitVideoProjector(Element& e) override
    {
        if (!collect<&ElementVisitor::visitVideoProjector>(e))
            DefaultElementVisitor::visitVideoProjector(e);
    }
    void visitSurface(Element& e) override
    {
        if (!collect<&ElementVisitor::visitSurface>(e))
            DefaultElementVisitor::visitSurface(e);
    }
    void visitLedScreen(Element& e) override
    {
        if (!collect<&ElementVisitor::visitLedScreen>(e))
            DefaultElementVisitor::visitLedScreen(e);
    }
    void visitVideoRasterizer(Element& e) override
    {
        if (!collect<&ElementVisitor::visitVideoRasterizer>(e))
            DefaultElementVisitor::visitVideoRasterizer(e);
    }

private:
    std::vector<T*>* output;

    // Whether the category is T's: the element is then taken, not entered.
    template <void (ElementVisitor::*Category)(Element&)>
    bool collect(Element& element)
    {
        if (Category != VisitCategoryOf<T>::category)
            return false;
        if (T* found = qix::Object::castTo<T>(&element))
            output->push_back(found);
        return true;
    }
};

// Recomputes the world matrix of every stage element it reaches: a node
// pushes its placement's matrix, sets its world matrix and enters its tools
// and children; the other stage categories set theirs and are not entered.
class UpdateStageWorldMatricesElementVisitor : public PlacementAwareElementVisitor
{
public:
    void visitStageElement(Element& element) override { placeLeaf(element); }
    void visitStageNode(Element& element) override;
    void visitMappingStageElement(Element& element) override { placeLeaf(element); }
    void visitVideoProjector(Element& element) override { placeLeaf(element); }
    void visitSurface(Element& element) override { placeLeaf(element); }
    void visitLedScreen(Element& element) override { placeLeaf(element); }

private:
    void placeLeaf(Element& element);
    // Pushes the element's placement and gives the element the new top.
    void pushAndPlace(Element& element);
};

// Makes every reachable element's world matrix its parent node's times its
// placement's; the root's placement, when any, places the whole stage.
void updateStageWorldMatrices(RootStageNode& root);

// The stage of the setup that serves the element; none without a setup.
RootStageNode* findRootStageNode(const qix::Object* element);
} // namespace kavel
