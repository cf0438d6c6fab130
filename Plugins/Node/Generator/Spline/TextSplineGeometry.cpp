#include <Plugins/Node/Generator/Spline/TextSplineGeometry.h>

#include <qix/state/TransactionBuilder.h>

#include <juce_core/juce_core.h>

namespace kavel
{
namespace
{
struct JustificationPlace
{
    int flags;
    glm::vec2 anchor;
};

// By qix::Justification value: the framework's flags (left 1, right 2,
// horizontally centred 4, top 8, bottom 16, vertically centred 32) and the
// point of the text's bounds put on the origin.
constexpr JustificationPlace justificationPlaces[] = {
    {36, {0.5f, 0.5f}}, {33, {0.0f, 0.5f}}, {34, {1.0f, 0.5f}}, {9, {0.0f, 1.0f}},  {12, {0.5f, 1.0f}},
    {10, {1.0f, 1.0f}}, {17, {0.0f, 0.0f}}, {20, {0.5f, 0.0f}}, {18, {1.0f, 0.0f}},
};

const JustificationPlace& placeOf(int64_t justification)
{
    const bool known = justification >= 0 && justification < static_cast<int64_t>(std::size(justificationPlaces));
    return justificationPlaces[known ? static_cast<size_t>(justification) : 0];
}
} // namespace

TextSplineGeometry::TextSplineGeometry()
{
    font.size.setValue(12, false);
}

int TextSplineGeometry::getJustificationFlags(int64_t justification)
{
    return placeOf(justification).flags;
}

glm::vec2 TextSplineGeometry::getJustificationAnchor(int64_t justification)
{
    return placeOf(justification).anchor;
}

juce::Font TextSplineGeometry::createLayoutFont() const
{
    juce::Font layoutFont = font.createFont();
    // A family that is not installed has no outlines: the default sans-serif
    // takes its place.
    if (!juce::Font::findAllTypefaceNames().contains(layoutFont.getTypefaceName(), true))
        layoutFont.setTypefaceName(juce::Font::getDefaultSansSerifFontName());
    return layoutFont;
}

void TextSplineGeometry::buildPath(juce::Path& path)
{
    ++numLayouts;
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(createLayoutFont(), text.getValue(), 0.0f, 0.0f,
                            static_cast<float>(maxLineWidth.getValue() / static_cast<double>(textScale)),
                            juce::Justification(getJustificationFlags(justification.getValue())));
    glyphs.createPath(path);
}

bool TextSplineGeometry::load(qix::ObjectImporter& importer)
{
    // The anchor is stored before the justification: moving it to the
    // justification's point would lose a hand-set one.
    const juce::ScopedValueSetter<bool> keeping(keepAnchor, true);
    return JucePathSplineGeometry::load(importer);
}

void TextSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &justification)
    {
        if (!keepAnchor)
        {
            const qix::ScopedVolatileTransaction transaction(&anchor);
            anchor.setPoint(getJustificationAnchor(justification.getValue()), true);
        }
        setPathDirty();
    }
    else if (variable == &maxLineWidth || variable == &text || variable == &font)
        setPathDirty();
    JucePathSplineGeometry::variableChanged(variable, origin);
}
} // namespace kavel
