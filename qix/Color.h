#pragma once

#include <qix/Class.h>
#include <qix/Object.h>
#include <qix/Real.h>

#include <juce_graphics/juce_graphics.h>

namespace qix
{
// The literal of the named colour presets, with alpha 1 for colours with alpha.
juce::String colorPresets(bool withAlpha);

// An RGB colour; channels 0 to 1 in normal use.
class Color : public Object
{
public:
    Color() = default;
    explicit Color(double grey);
    Color(double r, double g, double b);
    explicit Color(juce::Colour colour);

    Percentage red, green, blue;

    void setRGB(double r, double g, double b);
    virtual void setFromFrameworkColour(juce::Colour colour);
    virtual juce::Colour toFrameworkColour() const;
    // Drawing code treats an all-zero colour as not set.
    bool isZero() const noexcept;

    juce::String toString() const override;
    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;
    int getNumNumericComponents() const override { return 3; }
    Object* getNumericComponent(int index) const override;

    // Two lowercase hexadecimal digits of a channel: its integer part of v x 256, clamped.
    static juce::String channelText(double v);

    QIX_CLASS(Color, Object,
              .attributes = {{"learnable", "True"},
                             {"friendlyName", "\"RGB Color\""},
                             {"presets", colorPresets(false)}},
              .members = {{QIX_MEMBER(red)}, {QIX_MEMBER(green)}, {QIX_MEMBER(blue)}})
};

// An RGB colour with opacity; a new one is transparent black.
class ColorWithAlpha : public Color
{
public:
    ColorWithAlpha() = default;
    ColorWithAlpha(double grey, double a);
    ColorWithAlpha(double r, double g, double b, double a);
    explicit ColorWithAlpha(juce::Colour colour);

    Percentage alpha;

    void setValue(double r, double g, double b, double a);
    void setFromFrameworkColour(juce::Colour colour) override;
    juce::Colour toFrameworkColour() const override;

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;
    int getNumNumericComponents() const override { return 4; }
    Object* getNumericComponent(int index) const override;

    QIX_CLASS(ColorWithAlpha, Color,
              .attributes = {{"friendlyName", "\"RGBA Color\""},
                             {"learnable", "True"},
                             {"presets", colorPresets(true)}},
              .members = {{QIX_MEMBER(alpha)}})
};

// A signed shift along the three colour axes.
class ColorShift : public Object
{
public:
    SignedPercentage cyanRed, magentaGreen, yellowBlue;

    int getNumNumericComponents() const override { return 3; }
    Object* getNumericComponent(int index) const override;

    QIX_CLASS(ColorShift, Object,
              .members = {{QIX_MEMBER(cyanRed)}, {QIX_MEMBER(magentaGreen)}, {QIX_MEMBER(yellowBlue)}})
};
} // namespace qix
