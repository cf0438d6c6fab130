#pragma once

#include <platform/FileKind.h>

#include <juce_core/juce_core.h>

#include <string_view>
#include <vector>

// Folders listed without the framework's directory iterator. A name on Linux
// is bytes; a juce::String holds UTF-8 and walks a name that is not UTF-8
// unsafely (past the end of its buffer for a lone continuation byte), and a
// juce::File made from such a name names another file. So a listing keeps
// apart the entries whose names are not UTF-8: they are told, never opened
// under a changed name.
namespace qix
{
// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);

// A name that is not UTF-8 as a reader can see it: its bytes read as Latin-1,
// the control bytes 0x80 to 0x9F as the replacement character.
juce::String readNameAsLatin1(std::string_view bytes);

struct NativeFolderEntry
{
    juce::File file;
    platform::FileKind kind = platform::FileKind::missing;
};

struct NativeFolderListing
{
    // The entries whose names are UTF-8, by name in code-point order.
    std::vector<NativeFolderEntry> entries;
    // The other names as readNameAsLatin1 shows them, in the same order.
    juce::StringArray namesNotUtf8;
};

// The entries of the folder (empty when it cannot be read), symbolic links
// followed for the kinds as a file's own operations follow them.
NativeFolderListing listNativeFolder(const juce::File& folder);

// The entry of the folder called name, taken as a name only: the framework's
// getChildFile reads a name starting with "~" as a home folder ("~" is the
// user's, "~root" is /root) and "." or ".." as steps, so an entry named so on
// disk, or a name taken from a document, would stand for another file. Answers
// no file for a name that is empty, ".", ".." or holds a separator, or for a
// folder with no absolute path.
juce::File getChildNamed(const juce::File& folder, const juce::String& name);
// The entry called name of the folder the file is in, as getChildNamed.
juce::File getSiblingNamed(const juce::File& file, const juce::String& name);

// Deletes the file, or the folder with everything in it whatever its names;
// symbolic links are deleted, never followed. True when nothing is left at
// the path (nothing there to begin with included).
bool deleteRecursively(const juce::File& file);
} // namespace qix
