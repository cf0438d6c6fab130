#pragma once

#include <qix/Enumeration.h>
#include <qix/Integer.h>
#include <qix/Real.h>
#include <qix/StringObject.h>

#include <juce_graphics/juce_graphics.h>

namespace kavel
{
// A typeface name chosen among those installed.
class FontName : public qix::ConfigurableString
{
public:
    FontName() = default;
    explicit FontName(const juce::String& name) : qix::ConfigurableString(name) {}

    void getChoices(juce::StringArray& choices) const override;

    QIX_CLASS(FontName, qix::ConfigurableString)
};

class FontOptions : public qix::Object
{
public:
    qix::Boolean bold, italic, underlined;

    QIX_CLASS(FontOptions, Object, .members = {{QIX_MEMBER(bold)}, {QIX_MEMBER(italic)}, {QIX_MEMBER(underlined)}})
};

// A typeface with a size, extra kerning and style options.
class Font : public qix::Object
{
public:
    Font();

    FontName name{"Arial"};
    qix::PositiveInteger size{12};
    qix::Real extraKerning{0.0};
    FontOptions options;

    // 1 bold, 2 italic, 4 underlined.
    int getStyleFlags() const;
    juce::Font createFont() const;

    class FontClass;
    static qix::Class* createFontClass();

    QIX_CLASS(Font, Object,
              .members = {{QIX_MEMBER(name), .attributes = {{"default", "\"Arial\""}}},
                          {QIX_MEMBER(size), .attributes = {{"default", "100"}}},
                          {QIX_MEMBER(extraKerning), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(options)}})
};

class DownSamplingFactor : public qix::Enumeration
{
public:
    enum : int32_t
    {
        one = 0,
        oneOverTwo = 1,
        oneOverFour = 2,
        oneOverEight = 3,
        oneOverSixteen = 4,
        oneOverThiryTwo = 5,
        oneOverSixtyFour = 6
    };

    QIX_ENUMERATION(DownSamplingFactor, .elements = {{"one", one, "1"},
                                                     {"oneOverTwo", oneOverTwo, "1 / 2"},
                                                     {"oneOverFour", oneOverFour, "1 / 4"},
                                                     {"oneOverEight", oneOverEight, "1 / 8"},
                                                     {"oneOverSixteen", oneOverSixteen, "1 / 16"},
                                                     {"oneOverThiryTwo", oneOverThiryTwo, "1 / 32"},
                                                     {"oneOverSixtyFour", oneOverSixtyFour, "1 / 64"}})
};

// 2 to the power -factor.
double getDownSamplingRatio(int64_t factor);

// By how much an image is reduced in width and height; linked, both follow
// the last edit.
class DownSamplingFactors : public qix::Object
{
public:
    DownSamplingFactor width, height;
    qix::Boolean link{true};

    bool isTransactionUnit() const override { return true; }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(DownSamplingFactors, Object,
              .members = {
                  {QIX_MEMBER(width)}, {QIX_MEMBER(height)}, {QIX_MEMBER(link), .attributes = {{"default", "True"}}}})
};
} // namespace kavel
