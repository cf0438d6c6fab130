#include <KavelSDK/Tool/Function/ColorFunction.h>

#include <qix/values/Color.h>

#include <algorithm>

namespace kavel
{
bool ColorFunction::compute(double x, qix::Object& output) const
{
    auto* color = castTo<qix::ColorWithAlpha>(&output);
    if (color == nullptr)
        return false;
    const glm::vec4 c = computeColor(std::clamp(x, 0.0, 1.0));
    const auto component = [&c](int i) { return std::clamp(static_cast<double>(c[i]), 0.0, 1.0); };
    color->setValue(component(0), component(1), component(2), component(3));
    return true;
}
} // namespace kavel
