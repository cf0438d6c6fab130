#pragma once

#include <KavelSDK/Element/ElementVisitor.h>

#include <vector>

namespace kavel
{
class ContentArea;
class Geometry;
class StageElementWithSource;

// Collects the surfaces and LED screens whose source is the area, walking
// everything else as the default visitor does.
class GetStageElementsConnectedToAreaVisitor : public DefaultElementVisitor
{
public:
    GetStageElementsConnectedToAreaVisitor(const ContentArea& connectedArea,
                                           std::vector<StageElementWithSource*>& found)
        : area(&connectedArea), output(&found)
    {
    }

    void visitSurface(Element& element) override;
    void visitLedScreen(Element& element) override;

private:
    const ContentArea* area;
    std::vector<StageElementWithSource*>* output;

    void collect(Element& element);
};

// The final geometry of a surface or an LED screen; none for other elements
// and for elements without one.
Geometry* getConnectedElementGeometry(StageElementWithSource& element);
} // namespace kavel
