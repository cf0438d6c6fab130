// Feeds arbitrary bytes to the EDID as a ".bin" file and as a block made from
// bytes, then decodes, dumps, names and edits it with values taken from the
// input. Nothing may read past the bytes held; an edit either succeeds and
// leaves the checksum right, or is refused and leaves every byte as it was;
// the mask and the standard timings always follow from the bytes; a block
// found valid has no problem with its own header or checksum.
//
// The seeds include the test fixtures (tests/kedid/make-edid-fixtures.py
// writes both):
//   cp -r fuzz/corpus/kedid_EdidFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_kedid_EdidFuzzer -max_len=1024 /some/work/corpus
#include <kedid/Edid.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace
{
// One ".bin" file per fuzzing process, removed when it ends.
struct ScratchFile
{
    juce::File file = juce::File::createTempFile(".bin");
    ~ScratchFile() { file.deleteFile(); }
};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool checksumIsRight(const kedid::Edid& edid)
{
    unsigned sum = 0;
    for (size_t i = 0; i < kedid::Edid::blockSize; ++i)
        sum += edid.getData()[i];
    return sum % 256 == 0;
}

// Problems are texts for people; the block-0 ones must agree with isValid.
void requireProblemsAgree(const kedid::Edid& edid)
{
    const juce::StringArray problems = edid.findProblems();
    bool blockZeroProblem = false;
    for (const juce::String& problem : problems)
        blockZeroProblem = blockZeroProblem || problem.startsWith("Checksum of block 0 ") || problem == "No EDID header"
                           || problem.startsWith("Block 0 ") || problem == "No EDID data";
    require(edid.isValid() != blockZeroProblem);
}

std::vector<uint8_t> bytesOf(const kedid::Edid& edid)
{
    if (!edid.hasData())
        return {};
    return std::vector<uint8_t>(edid.getData(), edid.getData() + kedid::Edid::capacity);
}

// Values for the edits, read from the end of the input.
class Parameters
{
public:
    Parameters(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint8_t byte()
    {
        const uint8_t value = size > 0 ? data[(size - 1 - position % size)] : 0;
        ++position;
        return value;
    }
    uint64_t number() { return (uint64_t{byte()} << 8) | byte(); }
    float real()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | byte();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    juce::String text()
    {
        juce::String name;
        const int length = byte() % 16;
        for (int i = 0; i < length; ++i)
            name += juce::String::charToString(static_cast<juce::juce_wchar>(byte()));
        return name;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

void requireConsistent(const kedid::Edid& edid)
{
    if (!edid.hasData())
        return;
    // The whole buffer: an EDID made from fewer than 128 bytes is still edited in its block.
    const kedid::Edid reparsed(kedid::Edid::capacity, edid.getData());
    require(reparsed.getEstablishedTimings() == edid.getEstablishedTimings());
    require(reparsed.getStandardTimings().size() == edid.getStandardTimings().size());
}

void decode(const kedid::Edid& edid)
{
    std::ostringstream text;
    text << edid;
    std::vector<kedid::DisplayMode> modes;
    edid.getDisplayModes(modes);
    require(std::is_sorted(modes.begin(), modes.end()));
    (void)edid.getName();
    (void)edid.getManufacturerId();
    (void)edid.getChromaticity();
    for (int i = 0; i < 4; ++i)
        (void)edid.getImageSize(i), (void)edid.getStereoCode(i);
    kedid::RangeLimits limits;
    if (edid.getRangeLimits(limits))
        require(limits.maxPixelClock == edid.getMaxPixelClock() && limits.maxVerticalRate <= 510);
    else
        require(edid.getMaxPixelClock() == 0);
    const kedid::Resolution preferred = edid.getPreferredResolution();
    require(preferred.height % 2 == 0 || !edid.isInterlaced());
    requireProblemsAgree(edid);
    const float rate = edid.getRefreshRate();
    require(rate == rate && rate >= 0.0f);
}

void edit(kedid::Edid& edid, Parameters& parameters)
{
    using Edit = std::function<bool(kedid::Edid&, juce::String&)>;
    const Edit edits[] = {
        [&](kedid::Edid& e, juce::String& s) { return e.addEstablishedTimings(int(parameters.number()), s); },
        [&](kedid::Edid& e, juce::String& s) { return e.removeEstablishedTimings(int(parameters.number()), s); },
        [&](kedid::Edid& e, juce::String& s) { return e.setEstablishedTimings(int(parameters.number() << 8), s); },
        [&](kedid::Edid& e, juce::String& s) {
            kedid::StandardTiming timing;
            timing.width = parameters.number() % 4096;
            timing.aspectCode = parameters.byte() % 6;
            timing.refreshRate = int(parameters.byte()) - 20;
            return e.addStandardTiming(timing, s);
        },
        [&](kedid::Edid& e, juce::String& s) { return e.removeStandardTiming(parameters.byte() % 10, s); },
        [&](kedid::Edid& e, juce::String& s) {
            return e.setPreferredResolution(parameters.number() % 5000, parameters.number() % 5000, s);
        },
        [&](kedid::Edid& e, juce::String& s) { return e.setRefreshRate(parameters.real(), s); },
        [&](kedid::Edid& e, juce::String& s) { return e.setName(parameters.text(), s); },
        [&](kedid::Edid& e, juce::String& s) { return e.clearEstablishedTimings(s); },
        [&](kedid::Edid& e, juce::String& s) { return e.clearStandardTimings(s); },
    };
    for (const Edit& change : edits)
    {
        const std::vector<uint8_t> before = bytesOf(edid);
        juce::String error;
        if (change(edid, error))
            require(checksumIsRight(edid));
        else
            require(bytesOf(edid) == before);
        requireConsistent(edid);
    }
    decode(edid);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile scratch;
    const size_t held = std::min(size, kedid::Edid::capacity);

    kedid::Edid direct(size, data);
    require(direct.getSize() == held);
    requireConsistent(direct);

    // A copy of the input the exact length of what is held, so that the
    // sanitizer sees any read past it.
    std::vector<uint8_t> exact(data, data + held);
    kedid::Edid fromExact(exact.size(), exact.data());
    require(fromExact == direct);

    // Written without the sync a JUCE stream makes on closing: the file only
    // lives for this input.
    std::ofstream(scratch.file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    kedid::Edid loaded;
    juce::String error;
    if (kedid::loadEdidFromBinFile(loaded, scratch.file.getFullPathName(), error))
        require(size >= kedid::Edid::blockSize && loaded == direct);
    else
        require(size < kedid::Edid::blockSize && !loaded.hasData());

    Parameters parameters(data, size);
    decode(direct);
    edit(direct, parameters);
    kedid::Edid copy = loaded;
    require(copy == loaded);
    edit(loaded, parameters);
    return 0;
}
