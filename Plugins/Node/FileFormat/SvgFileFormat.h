#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavel
{
// The outlines of an SVG drawing: every path of it, in drawing order, as the
// sub-paths of one path in the drawing's coordinates. Fills, strokes, images
// and text are not kept. The path is native data, neither saved nor mirrored.
class SvgContent : public qix::Object
{
public:
    juce::Path path;

    // Appends the outlines of a drawable tree: a path's own, a group's
    // children's in child order; other drawables add nothing.
    void addDrawable(const juce::Drawable& drawable);

    QIX_CLASS(SvgContent, Object)
};

// SVG files read through the framework's XML parser and SVG conversion. The
// file's text is parsed on its own, so that nothing the file names is
// opened: no external DTD or entity, and no image. Images and texts are
// dropped before the conversion, as their outlines are not kept anyway: the
// conversion opens the files images link, and texts would use the
// framework's fonts on the data service's thread.
class SvgFileFormat : public FileFormatOf<SvgContent>
{
public:
    juce::String getFormatName() const override { return "Juce Svg loader"; }
    juce::StringArray getExtensions() const override { return {"svg"}; }
    // Whether the native file exists.
    bool canRead(FileFormatInput& input) const override;
    // The content, or none after an error report.
    qix::Object* read(FileFormatInput& input) const override;

    // The content of an SVG document's text; none with the reason in error.
    static SvgContent* readText(const juce::String& text, juce::String& error);

private:
    using Base = FileFormatOf<SvgContent>;
    QIX_CLASS(SvgFileFormat, Base)
};
} // namespace kavel
