#pragma once

#include <KavelSDK/File/File.h>

namespace kavel
{
// The extension of a native path with its dot, lower-cased: the text from the
// last "." when that comes after the last separator ("/" or, in paths written
// on Windows, "\"); empty otherwise.
juce::String getNativeExtension(const juce::String& path);

// A new file of the kind the path calls for, without owner and with its
// nativeFile set to the path; none for an empty path, for a missing path
// that no extension types by name, and for anything that is neither a
// regular file nor a directory (a FIFO, a device or a socket).
File* createFileForNativeFile(const juce::File& path);

// The class of the object that the first accepting file format makes of the
// path; "Object" when nothing better is known.
const qix::Class* getContentClassForNativeFile(const juce::File& path);

// The class Document(LayerGenerator) when the class derives from
// LayerGenerator; none otherwise.
const qix::Class* getDocumentClassFor(const qix::Class* classObject);
} // namespace kavel
