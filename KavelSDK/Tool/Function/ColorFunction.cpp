#include <KavelSDK/Tool/Function/ColorFunction.h>

#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/values/Color.h>

#include <algorithm>

namespace kavel
{
namespace
{
KeyframeFunction* keyframeTarget(const ColorFunction& gradient, qix::Object& target)
{
    auto* keys = qix::Object::castTo<KeyframeFunction>(&target);
    return keys != nullptr && keys->getInputClass() == gradient.getInputClass() && keys->getOutputClass() != nullptr
               ? keys
               : nullptr;
}
} // namespace

bool ColorFunction::canAssignTo(const qix::Object& target) const
{
    return keyframeTarget(*this, const_cast<qix::Object&>(target)) != nullptr || Function::canAssignTo(target);
}

void ColorFunction::assignTo(qix::Object& target) const
{
    KeyframeFunction* keys = keyframeTarget(*this, target);
    if (keys == nullptr)
    {
        Function::assignTo(target);
        return;
    }
    keys->keyframes.clear(false);
    keys->clearSortedIndex();
    fillKeyframes(*keys);
}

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
