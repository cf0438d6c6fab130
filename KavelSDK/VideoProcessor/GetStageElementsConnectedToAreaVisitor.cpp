#include <KavelSDK/VideoProcessor/GetStageElementsConnectedToAreaVisitor.h>

#include <KavelSDK/Stage/LedScreen.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>

namespace kavel
{
void GetStageElementsConnectedToAreaVisitor::visitSurface(Element& element)
{
    collect(element);
    DefaultElementVisitor::visitSurface(element);
}

void GetStageElementsConnectedToAreaVisitor::visitLedScreen(Element& element)
{
    collect(element);
    DefaultElementVisitor::visitLedScreen(element);
}

void GetStageElementsConnectedToAreaVisitor::collect(Element& element)
{
    auto* sourced = qix::Object::castTo<StageElementWithSource>(&element);
    if (sourced != nullptr && sourced->source.get() == area)
        output->push_back(sourced);
}

Geometry* getConnectedElementGeometry(StageElementWithSource& element)
{
    if (const auto* surface = qix::Object::castTo<Surface>(&element))
        return surface->getSurfaceGeometry();
    if (const auto* screen = qix::Object::castTo<LedScreen>(&element))
        return screen->getScreenGeometry();
    return nullptr;
}
} // namespace kavel
