#pragma once

#include <platform/FileKind.h>

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Folders listed without the framework's directory iterator, and the names
// of their entries. A name on Linux is bytes; a juce::String holds UTF-8 and
// walks bytes that are not UTF-8 unsafely (past the end of its buffer for a
// lone continuation byte), and a juce::File made from such bytes names
// another file. So a name is decoded with each byte that is not part of a
// UTF-8 sequence carried as one code point of U+DC80 to U+DCFF (no UTF-8 text
// holds those code points, which are surrogates), and a path is turned back
// into its exact bytes (getNativePath) for every call to the system; the
// functions below make those calls for the paths that the framework would
// turn into other paths.
namespace qix
{
// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);
// Appends the UTF-8 form of a code point below U+110000 (a surrogate in
// three bytes, as juce::String holds it).
void appendUtf8(std::string& out, uint32_t codePoint);

// A name as a reader can see it, for messages and display: its carried bytes
// read as Latin-1, the control bytes 0x80 to 0x9F (and any other surrogate)
// as the replacement character. Not a file's name: several names can read
// the same.
juce::String getReadableName(const juce::String& name);

// The name of the bytes: UTF-8 sequences as their code points, every other
// byte b as the code point U+DC00 + b. Never fails, and two byte strings never
// give the same name.
juce::String decodeNativeName(std::string_view bytes);
// The bytes a name stands for: the inverse of decodeNativeName. None for a
// text that no bytes decode to, which would otherwise be taken for another
// name: one whose carried bytes make a UTF-8 sequence when put together, or
// that holds a surrogate code point outside U+DC80 to U+DCFF.
std::optional<std::string> encodeNativeName(const juce::String& name);
// True when the name carries bytes that are not UTF-8 (code points U+DC80 to
// U+DCFF).
bool holdsUndecodedBytes(const juce::String& name);
// The text of the error for a new name given by the user that holds a
// surrogate code point (carried bytes included): such a name is made only by
// listing a file whose name is not UTF-8. Empty when the name can be given.
juce::String getNativeNameError(const juce::String& name);
// The exact bytes of the file's full path; empty when no bytes decode to it
// (every call with an empty path fails, so it acts on no other file).
std::string getNativePath(const juce::File& file);

// What the framework's juce::File calls do, on the exact bytes of the path.
// The kind of the path, links followed.
platform::FileKind getNativeKind(const juce::File& file);
bool nativeExists(const juce::File& file);
// The size of a regular file, 0 otherwise.
int64_t getNativeSize(const juce::File& file);
// The last modification time in milliseconds since 1970, in whole seconds as
// juce::File gives it; 0 when missing.
int64_t getNativeModificationTime(const juce::File& file);
// Renames the file or folder over the target (a file at the target is
// replaced); a file is copied and its source deleted when the target is on
// another device. True when it was moved.
bool moveNative(const juce::File& source, const juce::File& target);
// Copies a regular file over the target. True when it was copied.
bool copyNativeFile(const juce::File& source, const juce::File& target);
// Deletes a file, a link or an empty folder. True when nothing is left.
bool deleteNative(const juce::File& file);
// Creates the folder with its missing parents. True when it is a folder.
bool createNativeDirectory(const juce::File& folder);
// The same, answering the system's error message, or nothing when it is a
// folder.
juce::String createNativeFolder(const juce::File& folder);
// A stream over the bytes of a regular file; none when it cannot be opened.
std::unique_ptr<juce::InputStream> openNativeInput(const juce::File& file);

struct NativeFolderEntry
{
    juce::File file;
    platform::FileKind kind = platform::FileKind::missing;
};

struct NativeFolderListing
{
    // The entries, by their bytes in order.
    std::vector<NativeFolderEntry> entries;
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
