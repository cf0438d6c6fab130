#include <qix/state/NativeFolder.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qix
{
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
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        int extra;
        uint32_t codePoint, minimum;
        if ((lead & 0xe0) == 0xc0)
            extra = 1, codePoint = lead & 0x1f, minimum = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, codePoint = lead & 0x0f, minimum = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, codePoint = lead & 0x07, minimum = 0x10000;
        else
            return false;
        if (text.size() - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

juce::String readNameAsLatin1(std::string_view bytes)
{
    juce::String shown;
    shown.preallocateBytes(bytes.size() * 2);
    for (const char c : bytes)
    {
        const auto byte = static_cast<uint8_t>(c);
        shown +=
            byte >= 0x80 && byte < 0xa0 ? static_cast<juce::juce_wchar>(0xfffd) : static_cast<juce::juce_wchar>(byte);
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
    auto found = platform::listFolder(folderPath.toStdString(), true);
    std::sort(found.begin(), found.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
    listing.entries.reserve(found.size());
    for (const platform::FolderEntry& entry : found)
    {
        if (isValidUtf8(entry.name))
            listing.entries.push_back(
                {getChildNamed(folder, juce::String::fromUTF8(entry.name.data(), static_cast<int>(entry.name.size()))),
                 entry.kind});
        else
            listing.namesNotUtf8.add(readNameAsLatin1(entry.name));
    }
    return listing;
}
bool deleteRecursively(const juce::File& file)
{
    const juce::String path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    std::error_code error;
    std::filesystem::remove_all(path.toStdString(), error);
    return !error;
}
} // namespace qix
