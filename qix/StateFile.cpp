#include <qix/State.h>

#include <qix/ExecutionContext.h>
#include <qix/StateTextParser.h>
#include <qix/StateTextWriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace qix
{
namespace
{
// An output stream over a file that this process created itself.
class CreatedFileOutputStream : public juce::OutputStream
{
public:
    explicit CreatedFileOutputStream(std::FILE* f) : file(f) { std::setvbuf(file, nullptr, _IOFBF, 32768); }

    ~CreatedFileOutputStream() override { close(); }

    bool write(const void* data, size_t numBytes) override
    {
        if (file == nullptr || failed)
            return false;
        if (numBytes > 0 && std::fwrite(data, 1, numBytes, file) != numBytes)
        {
            failed = true;
            return false;
        }
        position += static_cast<juce::int64>(numBytes);
        return true;
    }

    void flush() override
    {
        if (file != nullptr && std::fflush(file) != 0)
            failed = true;
    }

    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64) override { return false; }

    // True when every byte reached the file.
    bool close()
    {
        if (file == nullptr)
            return !failed;
        if (std::fflush(file) != 0)
            failed = true;
        if (std::fclose(file) != 0)
            failed = true;
        file = nullptr;
        return !failed;
    }

private:
    std::FILE* file = nullptr;
    juce::int64 position = 0;
    bool failed = false;
};

juce::String temporaryName(juce::Random& random, const juce::String& targetName)
{
    return "temp_" + toLowerHex(static_cast<uint32_t>(random.nextInt())) + "." + targetName;
}

// Draws "temp_<random hex>.<target name>" in the given directory and creates
// it exclusively, so that no other file or link of that name can be written
// through.
std::FILE* createTemporaryFile(const juce::File& directory, const juce::String& targetName, juce::File& created)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = directory.getChildFile(temporaryName(random, targetName));
        if (auto* f = std::fopen(candidate.getFullPathName().toRawUTF8(), "wbx"))
        {
            created = candidate;
            return f;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

// The C library gives no way to the descriptor behind its FILE, so the bytes
// are forced to the disk through a second handle on the same file before a
// rename makes them the file.
bool syncToDisk(const juce::File& file)
{
    juce::FileOutputStream stream(file);
    if (!stream.openedOk())
        return false;
    stream.flush();
    return stream.getStatus().wasOk();
}

std::filesystem::path pathOf(const juce::File& file)
{
    return std::filesystem::path(file.getFullPathName().toStdString());
}

bool renameOver(const juce::File& source, const juce::File& target)
{
    std::error_code error;
    std::filesystem::rename(pathOf(source), pathOf(target), error);
    return !error;
}

// A second name for the old side file, so that it can be put back when the
// new state file cannot be moved into place after the new side file was.
juce::File linkBackup(const juce::File& file)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = file.getSiblingFile(temporaryName(random, file.getFileName()));
        std::error_code error;
        std::filesystem::create_hard_link(pathOf(file), pathOf(candidate), error);
        if (!error)
            return candidate;
        if (error != std::errc::file_exists)
            return {};
    }
    return {};
}

// Windows-1252 differs from Latin-1 only in 0x80-0x9f; its five unassigned
// bytes keep their own code points.
juce::juce_wchar fromWindows1252(uint8_t byte)
{
    static const juce::juce_wchar high[32] = {0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                              0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
                                              0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                              0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};
    return byte >= 0x80 && byte < 0xa0 ? high[byte - 0x80] : static_cast<juce::juce_wchar>(byte);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF. A
// text that has any of them is taken for Windows-1252, as on the system that
// wrote the older files.
bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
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
} // namespace

std::string decodeStateText(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return juce::String::createStringFromData(
                   bytes, static_cast<int>(std::min<size_t>(size, std::numeric_limits<int>::max())))
            .toStdString();

    std::string text(reinterpret_cast<const char*>(bytes), size);
    if (text.size() >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        text.erase(0, 3);
    if (auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    if (isValidUtf8(text))
        return text;

    juce::String decoded;
    decoded.preallocateBytes(text.size() * 2);
    for (char c : text)
        decoded += juce::String::charToString(fromWindows1252(static_cast<uint8_t>(c)));
    return decoded.toStdString();
}

namespace
{
StatePtr readStateFile(ExecutionContext& context, const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (file.isDirectory())
    {
        context.error("File " + path + " is a directory");
        return nullptr;
    }
    if (!file.exists())
    {
        context.error("File " + path + " does not exist");
        return nullptr;
    }

    juce::FileInputStream input(file);
    if (!input.openedOk())
    {
        context.error("File " + file.getFileName() + " cannot be opened for reading");
        return nullptr;
    }

    const auto sideFile = file.getSiblingFile(file.getFileName() + ".bin");
    std::unique_ptr<juce::FileInputStream> side;
    if (sideFile.exists())
    {
        if (sideFile.existsAsFile())
            side = std::make_unique<juce::FileInputStream>(sideFile);
        if (side == nullptr || !side->openedOk())
        {
            context.error("File " + sideFile.getFileName() + " cannot be opened for reading");
            return nullptr;
        }
    }

    juce::MemoryBlock content;
    input.readIntoMemoryBlock(content);
    StateTextParser parser(decodeStateText(content.getData(), content.getSize()), path, context, side.get());
    return parser.parseState(true);
}
} // namespace

bool State::saveToFile(ExecutionContext& context, const juce::File& file,
                       const juce::File& /*temporaryDirectory*/) const
{
    const auto name = file.getFileName();
    if (file.isDirectory())
    {
        context.error(name + " is a directory.");
        return false;
    }

    // Temporary files live next to their targets: on the same file system the
    // final rename replaces the old file in one step, so a failed or
    // interrupted save leaves the old files in place.
    const auto directory = file.getParentDirectory();
    const auto sideName = name + ".bin";
    const auto sideFile = directory.getChildFile(sideName);

    juce::File textTemporary, sideTemporary;
    auto* textHandle = createTemporaryFile(directory, name, textTemporary);
    if (textHandle == nullptr)
    {
        context.error("Could not create output stream for file " + name);
        return false;
    }
    auto* sideHandle = createTemporaryFile(directory, sideName, sideTemporary);
    if (sideHandle == nullptr)
    {
        std::fclose(textHandle);
        textTemporary.deleteFile();
        context.error("Could not create binary output stream for file " + name);
        return false;
    }

    CreatedFileOutputStream textStream(textHandle), sideStream(sideHandle);
    StateTextWriter writer(textStream, &sideStream);
    writer.write(*this);
    const bool feedWritten = textStream.write("\n", 1);
    const bool hasSideBytes = writer.getBinaryPosition() > 0;
    const bool textWritten = writer.textSucceeded() && feedWritten && textStream.close() && syncToDisk(textTemporary);
    const bool sideWritten =
        writer.binarySucceeded() && sideStream.close() && (!hasSideBytes || syncToDisk(sideTemporary));

    auto discardTemporaries = [&] {
        textTemporary.deleteFile();
        sideTemporary.deleteFile();
    };

    if (!textWritten || !sideWritten)
    {
        discardTemporaries();
        context.error(textWritten ? "Could not write binary file " + sideName : "Could not write file " + name);
        return false;
    }

    juce::File backup;
    const bool hadSideFile = sideFile.existsAsFile();
    if (hasSideBytes)
    {
        if (hadSideFile)
            backup = linkBackup(sideFile);
        if (!renameOver(sideTemporary, sideFile))
        {
            discardTemporaries();
            if (backup != juce::File())
                backup.deleteFile();
            context.error("Could not overwrite binary file " + sideName);
            return false;
        }
    }
    else
    {
        sideTemporary.deleteFile();
    }

    if (!renameOver(textTemporary, file))
    {
        textTemporary.deleteFile();
        if (backup != juce::File())
            renameOver(backup, sideFile);
        else if (hasSideBytes && !hadSideFile)
            sideFile.deleteFile();
        context.error("Could not overwrite file " + name);
        return false;
    }
    if (backup != juce::File())
        backup.deleteFile();

    // The new text refers to no side bytes, so an older side file is stale.
    if (!hasSideBytes && sideFile.existsAsFile() && !sideFile.deleteFile())
    {
        context.error("Could not delete file " + sideFile.getFullPathName());
        return false;
    }
    return true;
}

StatePtr loadStateFile(ExecutionContext& context, const juce::File& file)
{
    ExecutionContextScope scope(context, "Load " + file.getFullPathName());
    return readStateFile(context, file);
}
} // namespace qix
