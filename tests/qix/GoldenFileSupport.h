#pragma once

// Comparison of produced bytes with a golden file kept beside the tests. Run
// the tests with KAVEL_UPDATE_GOLDEN=1 to write the files afresh (then review
// the difference before committing it).

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace goldentest
{
inline juce::File goldenFile(const juce::String& name)
{
    return juce::File(KAVEL_TEST_SOURCE_DIR).getChildFile("golden").getChildFile(name);
}

inline bool updatingGoldenFiles()
{
    const char* flag = std::getenv("KAVEL_UPDATE_GOLDEN");
    return flag != nullptr && juce::String(flag) == "1";
}

// Fails unless the bytes equal the golden file's, byte for byte.
inline void expectEqualsGoldenFile(const juce::MemoryBlock& produced, const juce::String& name)
{
    const juce::File file = goldenFile(name);
    if (updatingGoldenFiles())
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithData(produced.getData(), produced.getSize())) << file.getFullPathName();
        return;
    }
    juce::MemoryBlock expected;
    ASSERT_TRUE(file.loadFileAsData(expected)) << "missing golden file " << file.getFullPathName();
    if (expected == produced)
        return;
    ADD_FAILURE() << name << " differs from its golden file (" << produced.getSize() << " bytes against "
                  << expected.getSize() << ")";
    // The first difference, with some context, when the files are texts.
    const auto* a = static_cast<const char*>(produced.getData());
    const auto* b = static_cast<const char*>(expected.getData());
    size_t at = 0;
    while (at < produced.getSize() && at < expected.getSize() && a[at] == b[at])
        ++at;
    const size_t from = at > 200 ? at - 200 : 0;
    EXPECT_EQ(juce::String::fromUTF8(a + from, static_cast<int>(juce::jmin<size_t>(produced.getSize() - from, 400)))
                  .toStdString(),
              juce::String::fromUTF8(b + from, static_cast<int>(juce::jmin<size_t>(expected.getSize() - from, 400)))
                  .toStdString())
        << "first difference at byte " << at;
}

inline void expectEqualsGoldenFile(const juce::String& produced, const juce::String& name)
{
    expectEqualsGoldenFile(juce::MemoryBlock(produced.toRawUTF8(), produced.getNumBytesAsUTF8()), name);
}
} // namespace goldentest
