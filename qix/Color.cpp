#include <qix/Color.h>

#include <algorithm>
#include <cmath>

namespace qix
{
namespace
{
double clamp01(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

bool isExactly(const Object& object, const Class* classObject)
{
    return classObject != nullptr && object.getClass() == classObject;
}
} // namespace

juce::String colorPresets(bool withAlpha)
{
    const char* const presets[][4] = {{"black", "0", "0", "0"}, {"gray", "0.5", "0.5", "0.5"}, {"white", "1", "1", "1"},
                                      {"red", "1", "0", "0"},   {"green", "0", "1", "0"},      {"blue", "0", "0", "1"}};
    juce::String text = "{";
    for (const auto& p : presets)
        text << "\n"
             << p[0] << " = {red=" << p[1] << ", green=" << p[2] << ", blue=" << p[3] << (withAlpha ? ", alpha=1" : "")
             << "},";
    return text.dropLastCharacters(1) + "\n}";
}

// --- Color ------------------------------------------------------------------------------

Color::Color(double grey) : Color(grey, grey, grey)
{
}

Color::Color(double r, double g, double b) : red(r), green(g), blue(b)
{
}

Color::Color(juce::Colour colour)
    : Color(static_cast<double>(colour.getFloatRed()), static_cast<double>(colour.getFloatGreen()),
            static_cast<double>(colour.getFloatBlue()))
{
}

void Color::setRGB(double r, double g, double b)
{
    red.setValue(clamp01(r), true);
    green.setValue(clamp01(g), true);
    blue.setValue(clamp01(b), true);
}

void Color::setFromFrameworkColour(juce::Colour colour)
{
    setRGB(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue());
}

juce::Colour Color::toFrameworkColour() const
{
    return juce::Colour::fromFloatRGBA(static_cast<float>(red.getValue()), static_cast<float>(green.getValue()),
                                       static_cast<float>(blue.getValue()), 1.0f);
}

bool Color::isZero() const noexcept
{
    return red.getValue() == 0.0 && green.getValue() == 0.0 && blue.getValue() == 0.0;
}

juce::String Color::channelText(double v)
{
    const double scaled = std::isnan(v) ? 0.0 : std::clamp(std::floor(v * 256.0), 0.0, 255.0);
    return juce::String::toHexString(static_cast<int>(scaled)).paddedLeft('0', 2);
}

juce::String Color::toString() const
{
    return channelText(red.getValue()) + channelText(green.getValue()) + channelText(blue.getValue());
}

bool Color::canAssignTo(const Object& target) const
{
    return isExactly(target, ColorWithAlpha::getStaticClass()) || Object::canAssignTo(target);
}

void Color::assignTo(Object& target) const
{
    if (isExactly(target, ColorWithAlpha::getStaticClass()))
        static_cast<ColorWithAlpha&>(target).setValue(red.getValue(), green.getValue(), blue.getValue(), 1.0);
    else
        Object::assignTo(target);
}

Object* Color::getNumericComponent(int index) const
{
    Percentage* channels[] = {const_cast<Percentage*>(&red), const_cast<Percentage*>(&green),
                              const_cast<Percentage*>(&blue)};
    return index >= 0 && index < 3 ? channels[index] : nullptr;
}

// --- ColorWithAlpha -------------------------------------------------------------------------

ColorWithAlpha::ColorWithAlpha(double grey, double a) : Color(grey), alpha(a)
{
}

ColorWithAlpha::ColorWithAlpha(double r, double g, double b, double a) : Color(r, g, b), alpha(a)
{
}

ColorWithAlpha::ColorWithAlpha(juce::Colour colour)
    : ColorWithAlpha(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha())
{
}

void ColorWithAlpha::setValue(double r, double g, double b, double a)
{
    setRGB(r, g, b);
    alpha.setValue(clamp01(a), true);
}

void ColorWithAlpha::setFromFrameworkColour(juce::Colour colour)
{
    setValue(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
}

juce::Colour ColorWithAlpha::toFrameworkColour() const
{
    return juce::Colour::fromFloatRGBA(static_cast<float>(red.getValue()), static_cast<float>(green.getValue()),
                                       static_cast<float>(blue.getValue()), static_cast<float>(alpha.getValue()));
}

void ColorWithAlpha::copyTo(Object& target) const
{
    if (auto* c = dynamic_cast<ColorWithAlpha*>(&target); c != nullptr && c != this)
        c->setValue(red.getValue(), green.getValue(), blue.getValue(), alpha.getValue());
}

bool ColorWithAlpha::equals(const Object& other) const
{
    const auto* c = dynamic_cast<const ColorWithAlpha*>(&other);
    return c != nullptr && c->red.getValue() == red.getValue() && c->green.getValue() == green.getValue()
           && c->blue.getValue() == blue.getValue() && c->alpha.getValue() == alpha.getValue();
}

juce::String ColorWithAlpha::toString() const
{
    return Color::toString() + channelText(alpha.getValue());
}

bool ColorWithAlpha::canAssignTo(const Object& target) const
{
    return isExactly(target, Color::getStaticClass()) || Object::canAssignTo(target);
}

void ColorWithAlpha::assignTo(Object& target) const
{
    if (isExactly(target, Color::getStaticClass()))
        static_cast<Color&>(target).setRGB(red.getValue(), green.getValue(), blue.getValue());
    else
        Object::assignTo(target);
}

Object* ColorWithAlpha::getNumericComponent(int index) const
{
    return index == 3 ? const_cast<Percentage*>(&alpha) : Color::getNumericComponent(index);
}

// --- ColorShift ---------------------------------------------------------------------------------

Object* ColorShift::getNumericComponent(int index) const
{
    SignedPercentage* channels[] = {const_cast<SignedPercentage*>(&cyanRed),
                                    const_cast<SignedPercentage*>(&magentaGreen),
                                    const_cast<SignedPercentage*>(&yellowBlue)};
    return index >= 0 && index < 3 ? channels[index] : nullptr;
}
} // namespace qix
