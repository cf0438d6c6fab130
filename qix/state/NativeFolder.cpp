#include <qix/state/NativeFolder.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qix
{
namespace
{
// The length of the UTF-8 sequence at the start of the bytes, strictly (no
// overlong forms, no surrogates, nothing beyond U+10FFFF); 0 when they do not
// start with one. The code point goes to codePoint.
size_t readUtf8Sequence(std::string_view bytes, uint32_t& codePoint)
{
    const auto lead = static_cast<uint8_t>(bytes[0]);
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    size_t extra;
    uint32_t minimum;
    if ((lead & 0xe0) == 0xc0)
        extra = 1, codePoint = lead & 0x1f, minimum = 0x80;
    else if ((lead & 0xf0) == 0xe0)
        extra = 2, codePoint = lead & 0x0f, minimum = 0x800;
    else if ((lead & 0xf8) == 0xf0)
        extra = 3, codePoint = lead & 0x07, minimum = 0x10000;
    else
        return 0;
    if (bytes.size() <= extra)
        return 0;
    for (size_t k = 1; k <= extra; ++k)
    {
        const auto next = static_cast<uint8_t>(bytes[k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3f);
    }
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return extra + 1;
}

constexpr juce::juce_wchar firstCarriedByte = 0xdc80;
constexpr juce::juce_wchar lastCarriedByte = 0xdcff;

std::filesystem::path nativePathOf(const juce::File& file)
{
    return std::filesystem::path(getNativePath(file));
}
} // namespace

void appendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80)
        out += static_cast<char>(codePoint);
    else if (codePoint < 0x800)
    {
        out += static_cast<char>(0xc0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    }
    else if (codePoint < 0x10000)
    {
        out += static_cast<char>(0xe0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    }
    else
    {
        out += static_cast<char>(0xf0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (codePoint & 0x3f));
    }
}

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        // Eight bytes at a time through the ASCII runs that make up most texts.
        uint64_t eight;
        if (text.size() - i >= sizeof(eight))
        {
            std::memcpy(&eight, text.data() + i, sizeof(eight));
            if ((eight & 0x8080808080808080ull) == 0)
            {
                i += sizeof(eight);
                continue;
            }
        }
        uint32_t codePoint;
        const size_t length = readUtf8Sequence(text.substr(i), codePoint);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

juce::String decodeNativeName(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
    juce::String name;
    name.preallocateBytes(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size();)
    {
        uint32_t codePoint;
        const size_t length = readUtf8Sequence(bytes.substr(i), codePoint);
        if (length == 0)
        {
            name += static_cast<juce::juce_wchar>(0xdc00 + static_cast<uint8_t>(bytes[i]));
            ++i;
        }
        else
        {
            name += static_cast<juce::juce_wchar>(codePoint);
            i += length;
        }
    }
    return name;
}

std::optional<std::string> encodeNativeName(const juce::String& name)
{
    std::string bytes;
    bytes.reserve(name.getNumBytesAsUTF8());
    bool carried = false;
    for (auto c = name.getCharPointer(); !c.isEmpty();)
    {
        const juce::juce_wchar codePoint = c.getAndAdvance();
        if (codePoint >= firstCarriedByte && codePoint <= lastCarriedByte)
        {
            bytes += static_cast<char>(codePoint - 0xdc00);
            carried = true;
        }
        else if ((codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
            return std::nullopt;
        else
            appendUtf8(bytes, static_cast<uint32_t>(codePoint));
    }
    // Carried bytes that line up into a UTF-8 sequence would be read back as
    // that sequence: the name stands for no bytes of its own.
    if (carried && decodeNativeName(bytes) != name)
        return std::nullopt;
    return bytes;
}

bool holdsUndecodedBytes(const juce::String& name)
{
    for (auto c = name.getCharPointer(); !c.isEmpty();)
        if (const juce::juce_wchar codePoint = c.getAndAdvance();
            codePoint >= firstCarriedByte && codePoint <= lastCarriedByte)
            return true;
    return false;
}

juce::String getNativeNameError(const juce::String& name)
{
    for (auto c = name.getCharPointer(); !c.isEmpty();)
        if (const juce::juce_wchar codePoint = c.getAndAdvance(); codePoint >= 0xd800 && codePoint <= 0xdfff)
            return "The file name \"" + getReadableName(name) + "\" holds a surrogate code point (U+"
                   + juce::String::toHexString(static_cast<int>(codePoint)).toUpperCase() + "), which names no file";
    return {};
}

std::string getNativePath(const juce::File& file)
{
    return encodeNativeName(file.getFullPathName()).value_or(std::string());
}

platform::FileKind getNativeKind(const juce::File& file)
{
    return platform::getFileKind(getNativePath(file), true);
}

bool nativeExists(const juce::File& file)
{
    return getNativeKind(file) != platform::FileKind::missing;
}

int64_t getNativeSize(const juce::File& file)
{
    std::error_code error;
    const auto path = nativePathOf(file);
    if (!std::filesystem::is_regular_file(path, error))
        return 0;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<int64_t>(size);
}

int64_t getNativeModificationTime(const juce::File& file)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(nativePathOf(file), error);
    if (error)
        return 0;
    // Whole seconds, as the framework reads them on Linux: the times already
    // stored stay comparable.
    const auto system = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(time));
    return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
}

bool moveNative(const juce::File& source, const juce::File& target)
{
    const auto from = nativePathOf(source);
    const auto to = nativePathOf(target);
    if (from.empty() || to.empty())
        return false;
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link || !std::filesystem::is_regular_file(from, error))
        return false;
    return copyNativeFile(source, target) && std::filesystem::remove(from, error);
}

bool copyNativeFile(const juce::File& source, const juce::File& target)
{
    const auto from = nativePathOf(source);
    const auto to = nativePathOf(target);
    std::error_code error;
    if (from.empty() || to.empty() || !std::filesystem::is_regular_file(from, error))
        return false;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) && !error;
}

bool deleteNative(const juce::File& file)
{
    const auto path = nativePathOf(file);
    if (path.empty())
        return false;
    std::error_code error;
    std::filesystem::remove(path, error);
    return !error;
}

bool createNativeDirectory(const juce::File& folder)
{
    return createNativeFolder(folder).isEmpty();
}

juce::String createNativeFolder(const juce::File& folder)
{
    const auto path = nativePathOf(folder);
    if (path.empty())
        return "The path stands for no name on disk";
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (std::filesystem::is_directory(path))
        return {};
    return juce::String(error ? error.message() : std::string("Not a directory"));
}

namespace
{
class NativeInputStream : public juce::InputStream
{
public:
    explicit NativeInputStream(std::FILE* f) : file(f)
    {
        if (std::fseek(file, 0, SEEK_END) == 0)
            length = std::ftell(file);
        std::rewind(file);
    }
    ~NativeInputStream() override { std::fclose(file); }
    NativeInputStream(const NativeInputStream&) = delete;
    NativeInputStream& operator=(const NativeInputStream&) = delete;

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return getPosition() >= length; }
    int read(void* destination, int size) override
    {
        if (size <= 0)
            return 0;
        return static_cast<int>(std::fread(destination, 1, static_cast<size_t>(size), file));
    }
    juce::int64 getPosition() override { return std::ftell(file); }
    bool setPosition(juce::int64 position) override
    {
        return std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
    }

private:
    std::FILE* file;
    juce::int64 length = -1;
};
} // namespace

std::unique_ptr<juce::InputStream> openNativeInput(const juce::File& file)
{
    const std::string path = getNativePath(file);
    if (path.empty() || platform::getFileKind(path, true) != platform::FileKind::regularFile)
        return nullptr;
    std::FILE* handle = std::fopen(path.c_str(), "rb");
    if (handle == nullptr)
        return nullptr;
    return std::make_unique<NativeInputStream>(handle);
}

juce::String getReadableName(const juce::String& name)
{
    juce::String shown;
    shown.preallocateBytes(name.getNumBytesAsUTF8());
    for (auto c = name.getCharPointer(); !c.isEmpty();)
    {
        juce::juce_wchar codePoint = c.getAndAdvance();
        if (codePoint >= 0xd800 && codePoint <= 0xdfff)
        {
            // A carried byte read as Latin-1; the C1 controls and any other
            // surrogate as the replacement character.
            const juce::juce_wchar byte = codePoint - 0xdc00;
            codePoint = byte >= 0xa0 && byte <= 0xff ? byte : 0xfffd;
        }
        shown += codePoint;
    }
    return shown;
}

juce::File getChildNamed(const juce::File& folder, const juce::String& name)
{
    const juce::String& folderPath = folder.getFullPathName();
    if (name.isEmpty() || name == "." || name == ".." || name.containsChar('/') || !folderPath.startsWithChar('/'))
        return {};
    // A full path joined with one plain name is already the path the
    // framework would make; it is not parsed again.
    return juce::File::createFileWithoutCheckingPath(folderPath.endsWithChar('/') ? folderPath + name
                                                                                  : folderPath + "/" + name);
}

juce::File getSiblingNamed(const juce::File& file, const juce::String& name)
{
    return getChildNamed(file.getParentDirectory(), name);
}

NativeFolderListing listNativeFolder(const juce::File& folder)
{
    NativeFolderListing listing;
    const juce::String folderPath = folder.getFullPathName();
    auto found = platform::listFolder(getNativePath(folder), true);
    std::sort(found.begin(), found.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
    listing.entries.reserve(found.size());
    for (const platform::FolderEntry& entry : found)
    {
        listing.entries.push_back({getChildNamed(folder, decodeNativeName(entry.name)), entry.kind});
    }
    return listing;
}
bool deleteRecursively(const juce::File& file)
{
    const std::string path = getNativePath(file);
    if (path.empty())
        return false;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error;
}
} // namespace qix
