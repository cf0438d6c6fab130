// Arbitrary lists of names (one a line) through the cube-map face rules:
// each name's face agrees with its "pos"/"neg" and "x."/"y."/"z." parts, and
// the names chosen for the six faces are the same whatever order the list
// comes in (as a folder lists its files).
//
//   cp -r fuzz/corpus/PluginsNodeFileFormat_CubeMapNamesFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsNodeFileFormat_CubeMapNamesFuzzer -max_len=4096 /some/work/corpus
#include <Plugins/Node/FileFormat/CubeMapFileFormat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Listed names are text: bytes that are no UTF-8 name no file.
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (size > 65536 || !juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(size)))
        return 0;
    const juce::String text = juce::String::fromUTF8(bytes, static_cast<int>(size));
    juce::StringArray names;
    names.addTokens(text, "\n", "");
    for (const juce::String& name : names)
    {
        const int face = kavel::CubeMapFileFormat::getFaceIndex(name);
        if (face < -1 || face > 5)
            std::abort();
        const bool negative = name.contains("neg");
        const bool signed_ = negative || name.contains("pos");
        const int axis = name.contains("x.") ? 0 : name.contains("y.") ? 1 : name.contains("z.") ? 2 : -1;
        const int expected = signed_ && axis >= 0 ? 2 * axis + (negative ? 1 : 0) : -1;
        if (face != expected)
            std::abort();
    }
    const auto chosen = kavel::CubeMapFileFormat::chooseFaceNames(names);
    juce::StringArray reversed;
    for (int i = names.size(); --i >= 0;)
        reversed.add(names[i]);
    if (kavel::CubeMapFileFormat::chooseFaceNames(reversed) != chosen)
        std::abort();
    for (size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i].isNotEmpty()
            && (kavel::CubeMapFileFormat::getFaceIndex(chosen[i]) != static_cast<int>(i) || !names.contains(chosen[i])))
            std::abort();
    return 0;
}
