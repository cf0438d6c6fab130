#include <KavelSDK/Type/NumberAccess.h>

#include <KavelSDK/Type/CanvasValue.h>

#include <qix/Real.h>

namespace kavel
{
double getNumber(const qix::Object* object)
{
    const auto* number = dynamic_cast<const qix::Number*>(object);
    return number != nullptr ? number->getNumericValue() : 0.0;
}

void setNumber(qix::Object* object, double value, bool notify)
{
    if (auto* canvasValue = dynamic_cast<CanvasValue*>(object))
        canvasValue->setValue(value, notify);
    else if (auto* real = dynamic_cast<qix::Real*>(object))
        real->setValue(value, notify);
    else if (auto* number = dynamic_cast<qix::Number*>(object))
        number->setNumericValue(value);
}
} // namespace kavel
