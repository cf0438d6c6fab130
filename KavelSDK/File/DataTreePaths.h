#pragma once

#include <KavelSDK/File/File.h>

namespace kavel
{
// Path lookups of the data tree, over a data root (any object with the member
// "mediaDirectories"). Data paths are the label of a media directory, then
// folder and file names, joined by "/"; a path beginning with "/" or "\", or
// whose second character is ":", is a native path.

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

// The file at the path: a native path by its native file; a relative one
// inside the start, then inside each enclosing file above it, last from the
// media directories.
File* findFileInDataTree(const qix::Object* root, const juce::String& path, const qix::Object* start);
// The file of a native file: the first media directory that contains it
// answers, even with none. Files outside every media directory are not found
// here yet (no external entries are made).
File* findFileInDataTreeByNativeFile(const qix::Object* root, const juce::File& file);
// The path stored for a file: relative to the object's nearest enclosing
// file whose native directory holds it, else its data path.
juce::String getRelativePathInDataTree(const File& file, const qix::Object* object);
// The path stored for a native file: relative to the object's nearest
// enclosing directory that holds it, else the data path of its file, else
// the native path unchanged.
juce::String getRelativePathOfNativeFileInDataTree(const qix::Object* root, const juce::File& file,
                                                   const qix::Object* object);
// The native file a stored path stands for, whether it exists or not: a
// native path as it is; a data path through the media directories, the last
// part as a child of the folder found for the others. Empty, with an error to
// the calling thread's context, when a folder of the path is missing.
juce::File resolveNativeFileInDataTree(const qix::Object* root, const juce::String& path);
} // namespace kavel
