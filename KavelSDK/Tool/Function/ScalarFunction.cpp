#include <KavelSDK/Tool/Function/ScalarFunction.h>

#include <qix/values/Number.h>

namespace kavel
{
bool ScalarFunction::compute(double x, qix::Object& output) const
{
    auto* number = castTo<qix::Number>(&output);
    double y = 0.0;
    if (number == nullptr || !computeScalar(x, y))
        return false;
    number->setNumericValue(number->constrain(y));
    return true;
}

qix::ClassGenerator* ScalarFunction::createGenerator()
{
    return new ScalarFunctionClassGenerator();
}
} // namespace kavel
