#pragma once

#include <juce_core/juce_core.h>

namespace fuzzsupport
{
// A folder of its own under the system's temporary folder for one fuzzer
// run; it goes when the fuzzer exits normally (time or run limit).
struct FuzzFolder
{
    explicit FuzzFolder(const juce::String& prefix)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile(prefix + juce::String::toHexString(juce::Random().nextInt64())))
    {
        folder.createDirectory();
    }
    ~FuzzFolder() { folder.deleteRecursively(); }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    const juce::File folder;
};
} // namespace fuzzsupport
