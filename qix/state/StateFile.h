#pragma once

#include <qix/core/State.h>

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
// place and removes what interrupted saves left behind. The folder is synced
// with the intent in it before the first file is replaced and again once the
// last one is in place, before the intent goes; a save whose sync fails stops
// there and reports it.
//
// Saves and loads in one folder take a lock on the folder (exclusive for a
// save, shared for a load), so that the files are never seen half replaced by
// a save of another thread or process.
namespace qix
{
// The intent file of a state file.
juce::File getSaveIntentFile(const juce::File& stateFile);

// Reads the state file as loadStateFile does; sideDataMissing tells whether
// buffer records named bytes that the side file does not hold, which is
// reported: "Side file <name>.bin is missing", or "... is shorter than the
// document needs" (those buffers are read empty), or whether the side file
// holds more than the records name, so that it was written with another text:
// "... is longer than the document needs".
StatePtr loadStateFile(ExecutionContext& context, const juce::File& file, bool& sideDataMissing);

// True for the names of the files a save writes beside its target and removes
// once it is complete: temporaries ("temp_<hex>.<target name>") and intents
// ("<name>.saving"). A save that was stopped leaves them; they are no one's
// documents or versions.
bool isSaveLeftoverName(const juce::String& fileName);

// A new empty folder beside the destination, hidden and named after it
// (".<name>.copying-<hex>"), in which a copy is made whole before it is
// renamed to the destination in one step. The copy holds the destination
// folder's shared lock meanwhile (platform::DirectoryLock), so that a folder
// of that name found under the exclusive lock is what a stopped copy left.
// None when the folder cannot be made.
juce::File createCopyingFolder(const juce::File& destination);

// True for names that createCopyingFolder draws.
bool isCopyingFolderName(const juce::String& fileName);

// A hidden name beside the destination (".<name>.replaced-<hex>") that no
// file has yet, under which what the destination holds is set aside while
// its replacement is written. None when no free name is found.
juce::File getReplacedAsideFile(const juce::File& destination);

// True for names that getReplacedAsideFile draws.
bool isReplacedAsideName(const juce::String& fileName);

// Settles what stopped saves left in the folder, under its lock, as the next
// save of each file would: an intent whose document is in place is finished
// (its files moved to the version a load reads), an intent whose document was
// never published goes with the files it wrote, and temporaries that no
// intent names go. A side file whose document is gone and that has another
// name (a move stopped between its steps) goes too. Nothing is locked or
// changed when the folder holds none of these. Folders that stopped copies
// left (see createCopyingFolder) go too. What a stopped replacement set aside
// (see getReplacedAsideFile) goes once its destination holds a whole
// document (a regular file, or a folder with its ".content"); otherwise it
// gets its name back, in place of a folder that holds nothing but what a
// stopped save left. Anything else keeps both: the copy set aside may be the
// only whole one.
void removeSaveLeftovers(const juce::File& folder);

// Writes the bytes to a new temporary file beside the target ("temp_<hex>.
// <target name>"), syncs it and renames it over the target, so that a reader
// sees the old file or the whole new one, never part of one. With ownerOnly
// the file is readable and writable by its owner alone. On failure the
// temporary is removed and the old file stays as it was.
bool replaceFileContent(const juce::File& target, const void* data, size_t size, bool ownerOnly = false);

// Writes the bytes as replaceFileContent does, but puts the file at the
// target's name only when no entry has that name: of several writers at once,
// one makes the file and the others change nothing. True when this call made
// it; false when an entry was there or the write failed.
bool createFileContent(const juce::File& target, const void* data, size_t size, bool ownerOnly = false);

// The steps of a save, in the order a save takes them. Settling what an
// interrupted save left comes first; the steps from createTextTemporary on
// are the save's own.
enum class SaveStep
{
    // Settling an interrupted save: a side file moved into place (the new one,
    // or the old one back from its backup).
    settleSide,
    // Settling: a side file that belongs to neither version removed.
    settleRemoveSide,
    // Settling: the new text moved into place.
    settleText,
    // Settling: the folder synced before the old intent goes.
    settleSyncFolder,
    // Settling: the old intent removed.
    settleRemoveIntent,
    // A temporary, backup or intent of an earlier save removed.
    removeStaleFile,
    createTextTemporary,
    createSideTemporary,
    // The bytes written, the file closed and synced.
    writeTextTemporary,
    writeSideTemporary,
    // The intent written to its own temporary and synced, then renamed into place.
    writeIntent,
    renameIntent,
    // The folder synced with the intent in it, before any file of the
    // document is replaced.
    syncIntent,
    // A second name of the old side file made.
    linkBackup,
    renameSide,
    renameText,
    // After a failed text rename: the old side file put back.
    restoreSide,
    // The side file removed when the new version has none.
    removeOldSide,
    // The folder synced with every new file in place.
    syncFolder,
    removeBackup,
    removeIntent
};

const char* getSaveStepName(SaveStep step);

enum class SaveStepAction
{
    proceed,
    // The step fails as if the file system had refused it.
    fail
};

// Failure seam: asked before each step a save takes, on the saving thread. A
// test makes the step fail there, or ends the process to see what a kill
// leaves. Without a hook every step proceeds.
using SaveStepHook = SaveStepAction (*)(SaveStep step);
void setSaveStepHook(SaveStepHook hook);
} // namespace qix
