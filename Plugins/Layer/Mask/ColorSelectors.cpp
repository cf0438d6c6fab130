#include <Plugins/Layer/Mask/ColorSelectors.h>

#include <Plugins/Layer/Mask/MaskTexture.h>

#include <graphics/Vector.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>

namespace kavel
{
bool TextureChannel::getWeights(int64_t channel, glm::vec4& weights)
{
    // The blue of luminance is 0.0724, not 0.0722: documents store these
    // weights, and what they show depends on them.
    switch (channel)
    {
        case gray: weights = {0.2989f, 0.587f, 0.114f, 0.0f}; return true;
        case luminance: weights = {0.2126f, 0.7152f, 0.0724f, 0.0f}; return true;
        case red: weights = {1.0f, 0.0f, 0.0f, 0.0f}; return true;
        case green: weights = {0.0f, 1.0f, 0.0f, 0.0f}; return true;
        case blue: weights = {0.0f, 0.0f, 1.0f, 0.0f}; return true;
        case alpha: weights = {0.0f, 0.0f, 0.0f, 1.0f}; return true;
        default: return false;
    }
}

// --- TextureChannelCoefficients --------------------------------------------------------------------------

glm::vec4 TextureChannelCoefficients::getWeights() const
{
    return {static_cast<float>(red.getValue()), static_cast<float>(green.getValue()),
            static_cast<float>(blue.getValue()), static_cast<float>(alpha.getValue())};
}

void TextureChannelCoefficients::setWeights(const glm::vec4& weights)
{
    red.setValue(weights.x, true);
    green.setValue(weights.y, true);
    blue.setValue(weights.z, true);
    alpha.setValue(weights.w, true);
}

qix::Object* TextureChannelCoefficients::getNumericComponent(int index) const
{
    auto* self = const_cast<TextureChannelCoefficients*>(this);
    switch (index)
    {
        case 0: return &self->red;
        case 1: return &self->green;
        case 2: return &self->blue;
        case 3: return &self->alpha;
        default: return nullptr;
    }
}

bool TextureChannelCoefficients::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::Vector4d>(&target) || Object::canAssignTo(target);
}

void TextureChannelCoefficients::assignTo(qix::Object& target) const
{
    if (auto* vector = castTo<graphics::Vector4d>(&target))
    {
        const glm::vec4 w = getWeights();
        vector->x.setValue(w.x, true);
        vector->y.setValue(w.y, true);
        vector->z.setValue(w.z, true);
        vector->w.setValue(w.w, true);
        return;
    }
    Object::assignTo(target);
}

// --- ChannelColorSelector --------------------------------------------------------------------------------

ChannelColorSelector::ChannelColorSelector()
{
    function.setClass(qix::findClass(functionClassExpression));
    loadDeclaredDefaults(*this);
}

void ChannelColorSelector::variableChanged(qix::Object* variable, qix::Object* origin)
{
    glm::vec4 weights;
    // Loading and copying keep the stored weights whatever the channel says.
    if (variable == &channel && !hasFlag(BeingAssigned) && TextureChannel::getWeights(channel.getValue(), weights))
    {
        const qix::ScopedAssignment writing(*this);
        coefficients.setWeights(weights);
    }
    ColorSelector::variableChanged(variable, origin);
}

bool ChannelColorSelector::declareVariableDependencies(const qix::Object* variable,
                                                       qix::VariableDependenciesDeclarator& declarator) const
{
    const bool editable = ColorSelector::declareVariableDependencies(variable, declarator);
    if (variable != &coefficients)
        return editable;
    declarator.declare(const_cast<TextureChannel*>(&channel));
    return editable && channel.getValue() == TextureChannel::custom;
}
// --- KeyColorSelector ------------------------------------------------------------------------------------

KeyColorSelector::KeyColorSelector()
{
    loadDeclaredDefaults(*this);
}
} // namespace kavel
