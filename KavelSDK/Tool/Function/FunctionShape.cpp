#include <KavelSDK/Tool/Function/FunctionShape.h>

namespace kavel
{
void FunctionShape::getValueRange(double& minimum, double& maximum) const
{
    minimum = 0.0;
    maximum = 1.0;
}

bool FunctionShape::isIncreasingFunction() const
{
    const qix::Class* c = getClass();
    return c != nullptr && c->getBooleanAttribute("increasingFunction", false);
}

double EasingFunctionShape::evaluate(double x) const
{
    const bool in = easeIn.getValue();
    const bool out = easeOut.getValue();
    if (in && out)
        return computeEaseInOut(x);
    if (in)
        return computeEaseIn(x);
    if (out)
        return computeEaseOut(x);
    return x;
}

bool EasingFunctionShape::canConvertFrom(const qix::Object& source) const
{
    return dynamic_cast<const EasingFunctionShape*>(&source) != nullptr;
}

void EasingFunctionShape::convertFrom(const qix::Object& source)
{
    const auto* shape = dynamic_cast<const EasingFunctionShape*>(&source);
    if (shape == nullptr)
        return;
    easeIn.setValue(shape->easeIn.getValue(), true);
    easeOut.setValue(shape->easeOut.getValue(), true);
}
} // namespace kavel
