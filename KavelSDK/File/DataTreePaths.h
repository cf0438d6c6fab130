#pragma once

#include <KavelSDK/File/File.h>

namespace kavel
{
// Native paths as the data tree reads them. Data paths are the label of a
// media directory, then folder and file names, joined by "/"; a path
// beginning with "/" or "\", or whose second character is ":", is a native
// path.

// Whether the stored path names a native file rather than a data path.
bool isNativePath(const juce::String& path);
// The native file of a native path on this system: only paths rooted at "/"
// name one. Paths of another system ("C:\...", "\\server\...") give an empty
// file, never a path taken relative to the working directory.
juce::File toNativeFile(const juce::String& path);
// The path with "." and ".." components folded and without a trailing
// separator, so that "inside" tests compare what the file system compares.
juce::File normaliseNativeFile(const juce::File& file);
// Whether the file lies below the directory (a directory is not inside itself).
bool isStrictlyInside(const juce::File& file, const juce::File& directory);

// The enclosing file that holds the object: the object itself when it is a
// file, else its nearest owner that is one; none otherwise.
File* getEnclosingFileOf(const qix::Object* object);
} // namespace kavel
