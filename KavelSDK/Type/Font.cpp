#include <KavelSDK/Type/Font.h>

#include <qix/ScopedAssignment.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
void FontName::getChoices(juce::StringArray& choices) const
{
    choices = juce::Font::findAllTypefaceNames();
}

// An instance the class makes takes the declared size, a font built in code 12.
class Font::FontClass : public qix::DeclaredClass<Font>
{
public:
    qix::Object* createInstance() const override
    {
        auto* font = new Font();
        font->size.setValue(100, false);
        return font;
    }
};

qix::Class* Font::createFontClass()
{
    return new FontClass();
}

Font::Font() = default;

int Font::getStyleFlags() const
{
    return (options.bold.getValue() ? juce::Font::bold : 0) | (options.italic.getValue() ? juce::Font::italic : 0)
           | (options.underlined.getValue() ? juce::Font::underlined : 0);
}

juce::Font Font::createFont() const
{
    juce::Font font(name.getValue(), static_cast<float>(size.getValue()), getStyleFlags());
    font.setExtraKerningFactor(static_cast<float>(extraKerning.getValue()));
    return font;
}

double getDownSamplingRatio(int64_t factor)
{
    return std::ldexp(1.0, -static_cast<int>(std::clamp<int64_t>(factor, 0, 62)));
}

void DownSamplingFactors::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    if (!link.getValue())
        return;
    // Writes that change nothing do not notify, so the echo ends at once.
    if (variable == &link)
    {
        const int64_t strongest = std::max(width.getValue(), height.getValue());
        width.setValue(strongest);
        height.setValue(strongest);
    }
    else if (variable == &width)
        height.setValue(width.getValue());
    else if (variable == &height)
        width.setValue(height.getValue());
}
} // namespace kavel
