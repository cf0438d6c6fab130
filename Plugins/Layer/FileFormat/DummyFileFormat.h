#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <qix/values/StringObject.h>

namespace kavel
{
// A format that recognises no file and reads nothing: it only names its
// extensions.
class DummyFileFormat : public FileFormatOf<qix::StringObject>
{
public:
    bool canRead(FileFormatInput& /*input*/) const override { return false; }
    qix::Object* read(FileFormatInput& /*input*/) const override { return nullptr; }
};

// Text files: known by their extension, never loaded.
class TextFileFormat : public DummyFileFormat
{
public:
    juce::StringArray getExtensions() const override { return {"txt", "nfo", "xnfo"}; }

    QIX_CLASS(TextFileFormat, FileFormatOf<qix::StringObject>)
};
} // namespace kavel
