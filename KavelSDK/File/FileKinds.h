#pragma once

#include <KavelSDK/File/File.h>

#include <platform/FileKind.h>

namespace kavel
{
class DataRootDirectory;
class Document;

// The extension of a native path with its dot, lower-cased: the text from the
// last "." when that comes after the last separator ("/" or, in paths written
// on Windows, "\"); empty otherwise.
juce::String getNativeExtension(const juce::String& path);

// A new file of the kind the path calls for, without owner and with its
// nativeFile set to the path; none for an empty path, for a missing path
// that no extension types by name, and for anything that is neither a
// regular file nor a directory (a FIFO, a device or a socket).
File* createFileForNativeFile(const juce::File& path);
// The same for a path whose kind is known already (from a listing of its
// folder, links followed): the path is not looked at again.
File* createFileForNativeFile(const juce::File& path, platform::FileKind kind);

// The class of the object that the first accepting file format makes of the
// path; "Object" when nothing better is known.
const qix::Class* getContentClassForNativeFile(const juce::File& path);

// The class Document(LayerGenerator) when the class derives from
// LayerGenerator; none otherwise.
const qix::Class* getDocumentClassFor(const qix::Class* classObject);

// The data path of the visualizer composition of that name:
// "Bedrock/Visualizer/<name>.compo".
juce::String getVisualizerPath(const juce::String& name);

// The composition that shows the file as a layer: the one named after the
// file's kind, else the one named after its content class (node contents
// named after the folder they lie in); none when there is none.
Document* findVisualizerDocument(DataRootDirectory& root, const File& file);

// Whether a converter or an assignment turns the file into an owned layer
// generator.
bool canBecomeLayerGenerator(const File& file);
} // namespace kavel
