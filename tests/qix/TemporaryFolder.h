#pragma once

#include <juce_core/juce_core.h>

namespace qix::testing
{
// A folder of the calling test's own, made under the system's folder for
// temporary files rather than where the tests run: a run stopped before its
// clean-up leaves nothing in a source or build tree. Tests may run in
// parallel processes, so its name ends in a random number. Empty when the
// folder cannot be made.
inline juce::File makeTemporaryFolder(const juce::String& prefix)
{
    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getNonexistentChildFile(prefix + "-" + juce::String::toHexString(juce::Random().nextInt64()), "", false);
    return folder.createDirectory() ? folder : juce::File();
}
} // namespace qix::testing
