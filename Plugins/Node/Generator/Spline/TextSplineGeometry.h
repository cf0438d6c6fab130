#pragma once

#include <Plugins/Node/Generator/Spline/JucePathSplineGeometry.h>

#include <KavelSDK/Type/Font.h>

#include <qix/values/EnumerationTypes.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// A text laid out in lines of at most `maxLineWidth` metres with a font and a
// justification, its glyph outlines drawn as polylines, one per contour. A
// font of size 12 gives text about a metre tall. The justification places
// the lines and moves the anchor to the matching point of the text's bounds:
// an anchor set by hand afterwards stays until the justification changes.
class TextSplineGeometry : public JucePathSplineGeometry
{
public:
    TextSplineGeometry();

    qix::PositiveReal maxLineWidth{15.0};
    qix::MultiLineString text{"KAVEL"};
    Font font;
    qix::Justification justification;

    // Metres per font unit.
    static constexpr float textScale = 1.0f / 12.0f;

    // The framework's flags of a justification value; centred for a value
    // outside the enumeration.
    static int getJustificationFlags(int64_t justification);
    // The anchor that matches a justification value.
    static glm::vec2 getJustificationAnchor(int64_t justification);

    // The font the text is laid out with.
    juce::Font createLayoutFont() const;

    float getScale() const override { return textScale; }
    void buildPath(juce::Path& path) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // A loaded justification keeps the loaded anchor.
    bool load(qix::ObjectImporter& importer) override;

    // While set, a change of justification leaves the anchor where it is:
    // the generator that shows these members sets it while it loads them.
    bool keepAnchor = false;

    // How many times the text was laid out.
    int getNumLayouts() const noexcept { return numLayouts; }

    static const char* getUsEnglishDescription() { return "Generates a spline from a path."; }

    QIX_CLASS(TextSplineGeometry, JucePathSplineGeometry,
              .members = {{QIX_MEMBER(maxLineWidth), .attributes = {{"default", "15"}}},
                          {QIX_MEMBER(text), .attributes = {{"default", "\"KAVEL\""}}},
                          {QIX_MEMBER(font), .attributes = {{"default", "{size = 12}"}}},
                          {QIX_MEMBER(justification), .attributes = {{"default", "\"centred\""}}}})

private:
    int numLayouts = 0;
};
} // namespace kavel
