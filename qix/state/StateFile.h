#pragma once

#include <juce_core/juce_core.h>

// How state files are replaced (State::saveToFile and loadStateFile).
//
// A document is two files, its text and the ".bin" side file its buffer
// records point into, and no file system replaces two files in one step. So a
// save that changes the side file first writes an intent file beside the
// document, named after it with ".saving" appended, that says which files hold
// the new text and side bytes and which files held the old ones (by name and
// by device, inode and size). It removes the intent as its last step. A load
// that finds an intent reads a whole version, the new one or the old one, from
// the files the intent names, or reports that it cannot tell; it changes
// nothing. The next save of the document moves the files the intent names into
// place and removes what interrupted saves left behind.
//
// Saves and loads in one folder take a lock on the folder (exclusive for a
// save, shared for a load), so that the files are never seen half replaced by
// a save of another thread or process.
namespace qix
{
// The intent file of a state file.
juce::File getSaveIntentFile(const juce::File& stateFile);

// Writes the bytes to a new temporary file beside the target ("temp_<hex>.
// <target name>"), syncs it and renames it over the target, so that a reader
// sees the old file or the whole new one, never part of one. With ownerOnly
// the file is readable and writable by its owner alone. On failure the
// temporary is removed and the old file stays as it was.
bool replaceFileContent(const juce::File& target, const void* data, size_t size, bool ownerOnly = false);

// Test seam: called with the name of each step a save has just finished, on the
// saving thread. A test stops the process there to see what a kill leaves.
using SaveStepHook = void (*)(const char* step);
void setSaveStepHook(SaveStepHook hook);
} // namespace qix
