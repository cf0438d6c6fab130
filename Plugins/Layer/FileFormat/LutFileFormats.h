#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <graphics/Color3dBuffer.h>

#include <juce_core/juce_core.h>

namespace kavel
{
// Colour look-up tables of ".cube" text files (Adobe's cube format, 3D
// tables only) into N x N x N red, green and blue floats, red fastest.
class CubeLutFileFormat : public FileFormatOf<graphics::Color3dBuffer>
{
public:
    juce::StringArray getExtensions() const override { return {"cube"}; }
    bool canRead(FileFormatInput& input) const override;
    qix::Object* read(FileFormatInput& input) const override;

    QIX_CLASS(CubeLutFileFormat, FileFormatOf<graphics::Color3dBuffer>)
};

// Colour look-up tables of XML look files, each float written as the eight
// hexadecimal digits of its bits; the table is named after the file.
class LookLutFileFormat : public FileFormatOf<graphics::Color3dBuffer>
{
public:
    juce::StringArray getExtensions() const override { return {"look"}; }
    bool canRead(FileFormatInput& input) const override;
    qix::Object* read(FileFormatInput& input) const override;

    QIX_CLASS(LookLutFileFormat, FileFormatOf<graphics::Color3dBuffer>)
};

// The table of a ".cube" text, a new buffer named after its TITLE, or name
// without one; none with the reason in error. A text that is not well-formed
// UTF-8 (as the bytes of a file may be) is read as Latin-1, in both parsers.
graphics::OwnedColor3dBuffer* parseCubeLut(const juce::String& text, const juce::String& name, juce::String& error);

// The table of a look file's text, a new buffer of that name; none with the
// reason in error.
graphics::OwnedColor3dBuffer* parseLookLut(const juce::String& text, const juce::String& name, juce::String& error);
} // namespace kavel
