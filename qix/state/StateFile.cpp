#include <qix/state/StateFile.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>
#include <qix/core/StateTextWriter.h>
#include <qix/state/NativeFolder.h>
#include <qix/state/StateTextBuffer.h>

#include <platform/FileReplacement.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qix
{
namespace
{
std::atomic<SaveStepHook> saveStepHook{nullptr};

// True when the step may go ahead.
bool ask(SaveStep step)
{
    const auto hook = saveStepHook.load();
    return hook == nullptr || hook(step) == SaveStepAction::proceed;
}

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

std::string pathOf(const juce::File& file)
{
    return getNativePath(file);
}

platform::FileIdentity identityOf(const juce::File& file)
{
    return platform::getFileIdentity(pathOf(file));
}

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
        const auto candidate = getChildNamed(directory, temporaryName(random, targetName));
        if (auto* f = std::fopen(pathOf(candidate).c_str(), "wbx"))
        {
            created = candidate;
            return f;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

// A temporary name that no file has yet.
juce::File freeTemporaryName(const juce::File& directory, const juce::String& targetName)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = getChildNamed(directory, temporaryName(random, targetName));
        if (!identityOf(candidate).exists)
            return candidate;
    }
    return {};
}

// True when the name is one that a save of the given target draws: "temp_",
// one to eight lowercase hexadecimal digits, ".", the target's name.
bool isTemporaryNameOf(const juce::String& fileName, const juce::String& targetName)
{
    if (!fileName.startsWith("temp_") || !fileName.endsWith("." + targetName))
        return false;
    const auto digits = fileName.substring(5, fileName.length() - targetName.length() - 1);
    return digits.isNotEmpty() && digits.length() <= 8 && digits.containsOnly("0123456789abcdef");
}

// "temp_<hex>.<target name>", whatever the target.
bool isTemporaryName(const juce::String& fileName)
{
    const auto target = fileName.fromFirstOccurrenceOf(".", false, false);
    return target.isNotEmpty() && isTemporaryNameOf(fileName, target);
}

bool renameOver(const juce::File& source, const juce::File& target)
{
    std::error_code error;
    std::filesystem::rename(pathOf(source), pathOf(target), error);
    return !error;
}

bool linkFile(const juce::File& existing, const juce::File& link)
{
    std::error_code error;
    std::filesystem::create_hard_link(pathOf(existing), pathOf(link), error);
    return !error;
}

// Removes a file, not a folder; a missing file counts as removed.
bool removeFile(const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(pathOf(file), error);
    if (error || !std::filesystem::exists(status))
        return true;
    if (std::filesystem::is_directory(status))
        return false;
    return std::filesystem::remove(pathOf(file), error) && !error;
}

//==============================================================================
// What a save records beside the document while it replaces its files.
struct SaveIntent
{
    // Names in the document's folder. No side temporary: the new version has
    // no side file.
    juce::String textTemporary;
    platform::FileIdentity newText;
    juce::String sideTemporary;
    platform::FileIdentity newSide;
    // False when the files in place when the save began were no document (an
    // earlier interrupted save had mixed them): they are never read as one.
    bool previousKnown = true;
    // A missing file has the identity of none.
    platform::FileIdentity oldText;
    platform::FileIdentity oldSide;
    // A second name of the old side file, so that it can be put back.
    juce::String sideBackup;

    std::set<juce::String> names() const
    {
        std::set<juce::String> result;
        for (auto* name : {&textTemporary, &sideTemporary, &sideBackup})
            if (name->isNotEmpty())
                result.insert(*name);
        return result;
    }
};

juce::String identityText(const platform::FileIdentity& identity)
{
    if (!identity.exists)
        return "none";
    return juce::String(identity.device) + " " + juce::String(identity.inode) + " " + juce::String(identity.size) + " "
           + juce::String(identity.modified);
}

std::optional<platform::FileIdentity> parseIdentity(const juce::String& text)
{
    if (text == "none")
        return platform::FileIdentity{};
    const std::string bytes = text.toStdString();
    const char* at = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    auto field = [&](auto& value, bool last) {
        const auto result = std::from_chars(at, end, value);
        if (result.ec != std::errc())
            return false;
        at = result.ptr;
        if (last)
            return at == end;
        if (at == end || *at != ' ')
            return false;
        ++at;
        return true;
    };
    platform::FileIdentity identity;
    identity.exists = true;
    if (!field(identity.device, false) || !field(identity.inode, false) || !field(identity.size, false)
        || !field(identity.modified, true))
        return std::nullopt;
    return identity;
}

juce::String intentText(const SaveIntent& intent)
{
    StatePtr state = new State();
    state->addVariable("text", new State(intent.textTemporary));
    state->addVariable("textFile", new State(identityText(intent.newText)));
    state->addVariable("side", new State(intent.sideTemporary));
    state->addVariable("sideFile", new State(identityText(intent.newSide)));
    state->addVariable("previous", new State(intent.previousKnown));
    state->addVariable("oldText", new State(identityText(intent.oldText)));
    state->addVariable("oldSide", new State(identityText(intent.oldSide)));
    state->addVariable("sideBackup", new State(intent.sideBackup));
    return state->toText();
}

// The intent of a save of the given file, or none when there is no intent
// file or it is not one that a save of this file wrote.
std::optional<SaveIntent> readIntent(const juce::File& intentFile, const juce::String& targetName)
{
    // Intents are a few hundred bytes; anything much larger was not written by a save.
    static constexpr int64_t largestIntent = 65536;
    if (!(getNativeKind(intentFile) == platform::FileKind::regularFile) || getNativeSize(intentFile) > largestIntent)
        return std::nullopt;
    const std::unique_ptr<juce::InputStream> input = openNativeInput(intentFile);
    if (input == nullptr)
        return std::nullopt;
    juce::MemoryBlock content;
    input->readIntoMemoryBlock(content, largestIntent);

    ExecutionContext silent;
    StateTextParser parser(decodeStateText(content.getData(), content.getSize()), intentFile.getFullPathName(), silent);
    const StatePtr state = parser.parseState(true);
    if (state == nullptr || state->getKind() != State::Kind::Variables)
        return std::nullopt;

    auto text = [&](const char* name) -> std::optional<juce::String> {
        const auto value = state->findVariable(name);
        if (value == nullptr || value->getKind() != State::Kind::String)
            return std::nullopt;
        return value->getString();
    };
    auto identity = [&](const char* name) -> std::optional<platform::FileIdentity> {
        const auto value = text(name);
        return value ? parseIdentity(*value) : std::nullopt;
    };

    const auto previous = state->findVariable("previous");
    const auto textTemporary = text("text"), sideTemporary = text("side"), sideBackup = text("sideBackup");
    const auto newText = identity("textFile"), newSide = identity("sideFile");
    const auto oldText = identity("oldText"), oldSide = identity("oldSide");
    if (previous == nullptr || previous->getKind() != State::Kind::Boolean || !textTemporary || !sideTemporary
        || !sideBackup || !newText || !newSide || !oldText || !oldSide)
        return std::nullopt;

    // The names come from a file: only temporaries of this document may be
    // moved over it.
    const auto sideName = targetName + ".bin";
    if (!isTemporaryNameOf(*textTemporary, targetName) || !newText->exists
        || (sideTemporary->isNotEmpty() && (!isTemporaryNameOf(*sideTemporary, sideName) || !newSide->exists))
        || (sideBackup->isNotEmpty() && !isTemporaryNameOf(*sideBackup, sideName)))
        return std::nullopt;

    SaveIntent intent;
    intent.textTemporary = *textTemporary;
    intent.newText = *newText;
    intent.sideTemporary = *sideTemporary;
    intent.newSide = sideTemporary->isNotEmpty() ? *newSide : platform::FileIdentity{};
    intent.previousKnown = previous->getBoolean();
    intent.oldText = *oldText;
    intent.oldSide = *oldSide;
    intent.sideBackup = *sideBackup;
    return intent;
}

//==============================================================================
// Which whole version of a document its files hold, given the intent of a
// save that did not finish.
struct Resolution
{
    enum Kind
    {
        // The state file and its side file belong together.
        inPlace,
        newVersion,
        oldVersion,
        unknown
    };
    Kind kind = unknown;
    juce::File text;
    // None: the version has no side file.
    juce::File side;
};

Resolution resolve(const SaveIntent& intent, const juce::File& file)
{
    const auto directory = file.getParentDirectory();
    const auto sideFile = getSiblingNamed(file, file.getFileName() + ".bin");
    const auto liveText = identityOf(file);
    const auto liveSide = identityOf(sideFile);
    const bool hasNewSide = intent.sideTemporary.isNotEmpty();

    const bool textIsNew = liveText.exists && liveText == intent.newText;
    const bool sideIsNew = hasNewSide ? liveSide.exists && liveSide == intent.newSide : !liveSide.exists;
    const bool textIsOld = intent.previousKnown && liveText == intent.oldText;
    const bool sideIsOld = intent.previousKnown && liveSide == intent.oldSide;
    if ((textIsNew && sideIsNew) || (textIsOld && sideIsOld))
        return {Resolution::inPlace, file, sideFile};

    auto found = [&](const juce::String& name, const platform::FileIdentity& identity) {
        const auto candidate = getChildNamed(directory, name);
        return name.isNotEmpty() && identity.exists && identityOf(candidate) == identity ? candidate : juce::File();
    };

    const juce::File newText = textIsNew ? file : found(intent.textTemporary, intent.newText);
    const juce::File newSide = !hasNewSide ? juce::File()
                               : sideIsNew ? sideFile
                                           : found(intent.sideTemporary, intent.newSide);
    if (newText != juce::File() && (!hasNewSide || newSide != juce::File()))
        return {Resolution::newVersion, newText, newSide};

    if (textIsOld)
    {
        if (!intent.oldSide.exists)
            return {Resolution::oldVersion, file, {}};
        if (const auto backup = found(intent.sideBackup, intent.oldSide); backup != juce::File())
            return {Resolution::oldVersion, file, backup};
    }
    return {};
}

//==============================================================================
// The files of one version of a document, opened. Once open they stay the
// same bytes whatever a save does to the names afterwards.
struct OpenedDocument
{
    std::unique_ptr<juce::InputStream> text;
    std::unique_ptr<juce::InputStream> side;
};

bool openDocument(ExecutionContext& context, const juce::File& file, const juce::File& textSource,
                  const std::optional<juce::File>& sideSource, OpenedDocument& opened)
{
    if (!nativeExists(textSource))
    {
        context.error("File " + file.getFullPathName() + " does not exist");
        return false;
    }
    opened.text = openNativeInput(textSource);
    if (opened.text == nullptr)
    {
        context.error("File " + textSource.getFileName() + " cannot be opened for reading");
        return false;
    }
    if (sideSource && nativeExists(*sideSource))
    {
        opened.side = openNativeInput(*sideSource);
        if (opened.side == nullptr)
        {
            context.error("File " + sideSource->getFileName() + " cannot be opened for reading");
            return false;
        }
    }
    return true;
}

// Picks the files of a whole version of the document and opens them.
bool openStateFile(ExecutionContext& context, const juce::File& file, OpenedDocument& opened)
{
    const auto path = file.getFullPathName();
    const auto sideFile = getSiblingNamed(file, file.getFileName() + ".bin");
    const auto intentFile = getSaveIntentFile(file);
    if (!identityOf(intentFile).exists)
        return openDocument(context, file, file, sideFile, opened);

    const auto intent = readIntent(intentFile, file.getFileName());
    const auto resolution = intent ? resolve(*intent, file) : Resolution{};
    switch (resolution.kind)
    {
        case Resolution::inPlace: return openDocument(context, file, file, sideFile, opened);
        case Resolution::newVersion:
        case Resolution::oldVersion:
            context.warning("File " + path + " was left incomplete by an interrupted save: reading "
                            + (resolution.kind == Resolution::newVersion ? "the version that save was writing"
                                                                         : "the version from before that save"));
            return openDocument(
                context, file, resolution.text,
                resolution.side != juce::File() ? std::optional<juce::File>(resolution.side) : std::nullopt, opened);
        case Resolution::unknown: break;
    }
    context.error("File " + path + " was left incomplete by an interrupted save and cannot be read");
    return false;
}

//==============================================================================
// Moves the files that an interrupted save left to the version a load reads
// from them, then removes its intent. False when that cannot be done: the
// intent stays until a save replaces it.
bool finishInterruptedSave(const SaveIntent& intent, const juce::File& file, const juce::File& intentFile,
                           platform::DirectoryLock& lock)
{
    const auto sideFile = getSiblingNamed(file, file.getFileName() + ".bin");
    const auto resolution = resolve(intent, file);
    switch (resolution.kind)
    {
        case Resolution::unknown: return false;
        case Resolution::inPlace: break;
        case Resolution::newVersion:
        case Resolution::oldVersion:
            // The side file of the version kept goes in place first, then
            // (for the new version) its text.
            if (resolution.side != juce::File() && resolution.side != sideFile
                && (!ask(SaveStep::settleSide) || !renameOver(resolution.side, sideFile)))
                return false;
            if (resolution.side == juce::File() && identityOf(sideFile).exists
                && (!ask(SaveStep::settleRemoveSide) || !removeFile(sideFile)))
                return false;
            if (resolution.kind == Resolution::newVersion && resolution.text != file
                && (!ask(SaveStep::settleText) || !renameOver(resolution.text, file)))
                return false;
            break;
    }
    // The intent goes only once the files it tells apart are settled on the
    // disk; otherwise a power cut could bring back the old names without it.
    if (!ask(SaveStep::settleSyncFolder) || !lock.sync())
        return false;
    return ask(SaveStep::settleRemoveIntent) && removeFile(intentFile);
}

// Temporaries, backups and intents of earlier saves of this file that were
// stopped before they could remove them. A save holds the folder's lock, so
// none of them belongs to a save still running.
void removeStaleFiles(const juce::File& file, const std::set<juce::String>& keep)
{
    const auto name = file.getFileName();
    for (const auto& [child, kind] : listNativeFolder(file.getParentDirectory()).entries)
    {
        const auto childName = child.getFileName();
        if (kind != platform::FileKind::regularFile || !childName.startsWith("temp_") || keep.count(childName) != 0)
            continue;
        if (isTemporaryNameOf(childName, name) || isTemporaryNameOf(childName, name + ".bin")
            || isTemporaryNameOf(childName, name + ".saving"))
            if (ask(SaveStep::removeStaleFile))
                removeFile(child);
    }
}

// Writes the bytes next to the target's final name and renames them into
// place; the steps, when given, are asked before the bytes are written and
// before the rename.
// Writes the bytes to a new temporary beside the target and syncs it; no
// file when that failed.
juce::File writeTemporary(const juce::File& target, const void* data, size_t size, bool ownerOnly,
                          std::optional<SaveStep> writeStep)
{
    juce::File temporary;
    auto* handle = createTemporaryFile(target.getParentDirectory(), target.getFileName(), temporary);
    if (handle == nullptr)
        return {};
    bool written = true;
    if (ownerOnly)
    {
        // Before any byte is written, so that no one else can open it meanwhile.
        std::error_code error;
        std::filesystem::permissions(pathOf(temporary),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, error);
        written = !error;
    }
    {
        CreatedFileOutputStream stream(handle);
        written = written && (!writeStep || ask(*writeStep)) && stream.write(data, size);
        written = stream.close() && written;
    }
    if (written && platform::syncFile(pathOf(temporary)))
        return temporary;
    removeFile(temporary);
    return {};
}

bool writeReplacing(const juce::File& target, const void* data, size_t size, bool ownerOnly,
                    std::optional<SaveStep> writeStep = std::nullopt, std::optional<SaveStep> renameStep = std::nullopt)
{
    const juce::File temporary = writeTemporary(target, data, size, ownerOnly, writeStep);
    if (temporary == juce::File())
        return false;
    if ((!renameStep || ask(*renameStep)) && renameOver(temporary, target))
        return true;
    removeFile(temporary);
    return false;
}

// The intent file is always whole.
bool writeIntent(const SaveIntent& intent, const juce::File& intentFile)
{
    const auto text = intentText(intent);
    return writeReplacing(intentFile, text.toRawUTF8(), text.getNumBytesAsUTF8(), false, SaveStep::writeIntent,
                          SaveStep::renameIntent);
}
} // namespace

bool replaceFileContent(const juce::File& target, const void* data, size_t size, bool ownerOnly)
{
    // Leftovers are cleared under the folder's exclusive lock: the temporary
    // of a write in progress is not one.
    const platform::DirectoryLock lock(pathOf(target.getParentDirectory()), platform::DirectoryLock::Mode::shared);
    return writeReplacing(target, data, size, ownerOnly);
}

bool createFileContent(const juce::File& target, const void* data, size_t size, bool ownerOnly)
{
    const platform::DirectoryLock lock(pathOf(target.getParentDirectory()), platform::DirectoryLock::Mode::shared);
    const juce::File temporary = writeTemporary(target, data, size, ownerOnly, std::nullopt);
    if (temporary == juce::File())
        return false;
    // A link is made only where no entry has the name, whoever else is
    // making one at the same time.
    const bool made = linkFile(temporary, target);
    removeFile(temporary);
    return made;
}

juce::File getSaveIntentFile(const juce::File& stateFile)
{
    return getSiblingNamed(stateFile, stateFile.getFileName() + ".saving");
}

bool isSaveLeftoverName(const juce::String& fileName)
{
    if (fileName.endsWith(".saving") && fileName.length() > 7)
        return true;
    return isTemporaryName(fileName);
}

const char* getSaveStepName(SaveStep step)
{
    switch (step)
    {
        case SaveStep::settleSide: return "settle side";
        case SaveStep::settleRemoveSide: return "settle: remove side";
        case SaveStep::settleText: return "settle text";
        case SaveStep::settleSyncFolder: return "settle: sync folder";
        case SaveStep::settleRemoveIntent: return "settle: remove intent";
        case SaveStep::removeStaleFile: return "remove stale file";
        case SaveStep::createTextTemporary: return "create text temporary";
        case SaveStep::createSideTemporary: return "create side temporary";
        case SaveStep::writeTextTemporary: return "write text temporary";
        case SaveStep::writeSideTemporary: return "write side temporary";
        case SaveStep::writeIntent: return "write intent";
        case SaveStep::renameIntent: return "rename intent";
        case SaveStep::syncIntent: return "sync intent";
        case SaveStep::linkBackup: return "link backup";
        case SaveStep::renameSide: return "rename side";
        case SaveStep::renameText: return "rename text";
        case SaveStep::restoreSide: return "restore side";
        case SaveStep::removeOldSide: return "remove old side";
        case SaveStep::syncFolder: return "sync folder";
        case SaveStep::removeBackup: return "remove backup";
        case SaveStep::removeIntent: return "remove intent";
    }
    return "";
}

void setSaveStepHook(SaveStepHook hook)
{
    saveStepHook.store(hook);
}

//==============================================================================
// Windows-1252 differs from Latin-1 only in 0x80-0x9f; its five unassigned
// bytes keep their own code points.
namespace
{
juce::juce_wchar fromWindows1252(uint8_t byte)
{
    static const juce::juce_wchar high[32] = {0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                              0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
                                              0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                              0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};
    return byte >= 0x80 && byte < 0xa0 ? high[byte - 0x80] : static_cast<juce::juce_wchar>(byte);
}

// UTF-16 after its byte-order mark, up to the first zero unit. Surrogate pairs
// join into one character; a lone surrogate becomes U+FFFD.
std::string fromUtf16(const uint8_t* bytes, size_t size, bool bigEndian)
{
    std::string text;
    text.reserve(size + size / 2);
    const size_t units = size / 2;
    auto unitAt = [&](size_t i) {
        const uint16_t first = bytes[2 * i], second = bytes[2 * i + 1];
        return static_cast<uint16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    for (size_t i = 0; i < units; ++i)
    {
        const uint16_t unit = unitAt(i);
        if (unit == 0)
            break;
        if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < units)
        {
            const uint16_t low = unitAt(i + 1);
            if (low >= 0xdc00 && low < 0xe000)
            {
                appendUtf8(text, 0x10000 + ((uint32_t(unit) - 0xd800) << 10) + (uint32_t(low) - 0xdc00));
                ++i;
                continue;
            }
        }
        appendUtf8(text, unit >= 0xd800 && unit < 0xe000 ? 0xfffd : unit);
    }
    return text;
}

// Everything left in the stream, in one string of the size the stream gives
// (and more when the file grew meanwhile).
std::string readWholeStream(juce::InputStream& input)
{
    std::string bytes;
    const int64_t total = input.getTotalLength() - input.getPosition();
    bytes.resize(total > 0 ? static_cast<size_t>(total) : 0);
    size_t used = 0;
    while (used < bytes.size())
    {
        const int read =
            input.read(bytes.data() + used, static_cast<int>(std::min<size_t>(bytes.size() - used, 1 << 30)));
        if (read <= 0)
            break;
        used += static_cast<size_t>(read);
    }
    bytes.resize(used);
    for (char more[65536];;)
    {
        const int read = input.read(more, static_cast<int>(sizeof(more)));
        if (read <= 0)
            break;
        bytes.append(more, static_cast<size_t>(read));
    }
    return bytes;
}

} // namespace

std::string decodeStateText(const void* data, size_t size)
{
    return decodeStateText(std::string(static_cast<const char*>(data), size));
}

std::string decodeStateText(std::string text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return fromUtf16(bytes + 2, size - 2, bytes[0] == 0xfe);

    // UTF-8, by far the most common, is read where it lies.
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        text.erase(0, 3);
    if (auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    // A text that is not strict UTF-8 is taken for Windows-1252, as on the
    // system that wrote the older files.
    if (isValidUtf8(text))
        return text;

    std::string decoded;
    decoded.reserve(text.size() * 2);
    for (char c : text)
        appendUtf8(decoded, static_cast<uint32_t>(fromWindows1252(static_cast<uint8_t>(c))));
    return decoded;
}

//==============================================================================
bool State::saveToFile(ExecutionContext& context, const juce::File& file,
                       const juce::File& /*temporaryDirectory*/) const
{
    const auto name = file.getFileName();
    if ((getNativeKind(file) == platform::FileKind::directory))
    {
        context.error(name + " is a directory.");
        return false;
    }

    // Temporary files live next to their targets: on the same file system the
    // final rename replaces the old file in one step.
    const auto directory = file.getParentDirectory();
    const auto sideName = name + ".bin";
    const auto sideFile = getChildNamed(directory, sideName);
    const auto intentFile = getSaveIntentFile(file);

    // Where the folder cannot be locked, the save goes on as the only one.
    platform::DirectoryLock lock(pathOf(directory), platform::DirectoryLock::Mode::exclusive);

    // What an interrupted save left is settled before anything new is written.
    bool previousKnown = true;
    std::set<juce::String> keep;
    std::set<juce::String> superseded;
    if (identityOf(intentFile).exists)
    {
        const auto stale = readIntent(intentFile, name);
        if (!stale || !finishInterruptedSave(*stale, file, intentFile, lock))
        {
            // The files in place may be mixed: until this save's own intent
            // replaces the old one, a load still reads what the old intent names.
            previousKnown = false;
            if (stale)
                superseded = stale->names();
            keep.insert(superseded.begin(), superseded.end());
        }
    }
    removeStaleFiles(file, keep);

    juce::File textTemporary, sideTemporary;
    auto* textHandle =
        ask(SaveStep::createTextTemporary) ? createTemporaryFile(directory, name, textTemporary) : nullptr;
    if (textHandle == nullptr)
    {
        context.error("Could not create output stream for file " + name);
        return false;
    }
    auto* sideHandle =
        ask(SaveStep::createSideTemporary) ? createTemporaryFile(directory, sideName, sideTemporary) : nullptr;
    if (sideHandle == nullptr)
    {
        std::fclose(textHandle);
        removeFile(textTemporary);
        context.error("Could not create binary output stream for file " + name);
        return false;
    }

    CreatedFileOutputStream textStream(textHandle), sideStream(sideHandle);
    const bool textAllowed = ask(SaveStep::writeTextTemporary);
    StateTextWriter writer(textStream, &sideStream);
    writer.write(*this);
    const bool feedWritten = textStream.write("\n", 1);
    const bool hasSideBytes = writer.getBinaryPosition() > 0;
    const bool textWritten = textAllowed && writer.textSucceeded() && !writer.wasTooDeep()
                             && !writer.heldNonCharacters() && feedWritten && textStream.close()
                             && platform::syncFile(pathOf(textTemporary));
    const bool sideAllowed = ask(SaveStep::writeSideTemporary);
    const bool sideWritten = sideAllowed && writer.binarySucceeded() && sideStream.close()
                             && (!hasSideBytes || platform::syncFile(pathOf(sideTemporary)));

    auto discardTemporaries = [&] {
        textStream.close();
        sideStream.close();
        removeFile(textTemporary);
        removeFile(sideTemporary);
    };

    if (!textWritten || !sideWritten)
    {
        discardTemporaries();
        if (writer.wasTooDeep())
            context.error("Could not write file " + name + ": values are nested deeper than "
                          + juce::String(StateTextWriter::maximumNesting) + " levels");
        else if (writer.heldNonCharacters())
            context.error("Could not write file " + name
                          + ": a text holds a code point that is no character (a surrogate, or beyond U+10FFFF)");
        else
            context.error(textWritten ? "Could not write binary file " + sideName : "Could not write file " + name);
        return false;
    }
    if (!hasSideBytes)
        removeFile(sideTemporary);

    auto giveUp = [&](const juce::String& message) {
        context.error(message);
        return false;
    };
    // Until the folder is synced the renames may not outlast a power cut.
    const auto notSynced = "Could not sync the folder of file " + name;

    SaveIntent intent;
    intent.textTemporary = textTemporary.getFileName();
    intent.newText = identityOf(textTemporary);
    if (hasSideBytes)
    {
        intent.sideTemporary = sideTemporary.getFileName();
        intent.newSide = identityOf(sideTemporary);
    }
    intent.previousKnown = previousKnown;
    intent.oldText = identityOf(file);
    intent.oldSide = identityOf(sideFile);

    // A document without side bytes before and after is replaced by one rename.
    if (previousKnown && !hasSideBytes && !intent.oldSide.exists)
    {
        if (!ask(SaveStep::renameText) || !renameOver(textTemporary, file))
        {
            removeFile(textTemporary);
            return giveUp("Could not overwrite file " + name);
        }
        if (!ask(SaveStep::syncFolder) || !lock.sync())
            return giveUp(notSynced);
        return true;
    }

    juce::File backup;
    if (hasSideBytes && intent.oldSide.exists)
    {
        backup = freeTemporaryName(directory, sideName);
        intent.sideBackup = backup.getFileName();
    }

    if (!writeIntent(intent, intentFile))
    {
        // The intent in place, if any, is the superseded one and keeps its meaning.
        discardTemporaries();
        return giveUp("Could not write file " + intentFile.getFileName());
    }
    // The intent is on the disk before any file of the document is replaced:
    // after a power cut it is there to tell which files belong together.
    if (!ask(SaveStep::syncIntent) || !lock.sync())
    {
        // Nothing of the document has been replaced. Where the files in place
        // were no document, the new intent and its temporaries stay: they are
        // the only version a load can read.
        if (previousKnown)
        {
            discardTemporaries();
            removeFile(intentFile);
        }
        return giveUp(notSynced);
    }
    for (auto& stale : superseded)
        if (ask(SaveStep::removeStaleFile))
            removeFile(getChildNamed(directory, stale));

    // Without a backup (a file system without hard links) the save goes on:
    // the new version can still be read from the intent's files if it stops.
    const bool backupLinked = backup != juce::File() && ask(SaveStep::linkBackup) && linkFile(sideFile, backup);

    // After a failed rename the intent stays when it is still needed to tell
    // which files belong together; otherwise everything is put back.
    if (hasSideBytes && (!ask(SaveStep::renameSide) || !renameOver(sideTemporary, sideFile)))
    {
        if (previousKnown)
        {
            discardTemporaries();
            if (backupLinked)
                removeFile(backup);
            removeFile(intentFile);
        }
        return giveUp("Could not overwrite binary file " + sideName);
    }

    if (!ask(SaveStep::renameText) || !renameOver(textTemporary, file))
    {
        if (previousKnown)
        {
            // The old text is still in place: put the old side file back.
            const bool restored =
                !hasSideBytes
                || (intent.oldSide.exists ? backupLinked && ask(SaveStep::restoreSide) && renameOver(backup, sideFile)
                                          : ask(SaveStep::restoreSide) && removeFile(sideFile));
            if (restored)
            {
                removeFile(textTemporary);
                // Once the old side file is back on the disk, nothing is
                // left for the intent to tell.
                if (lock.sync())
                    removeFile(intentFile);
            }
        }
        return giveUp("Could not overwrite file " + name);
    }

    if (!hasSideBytes && identityOf(sideFile).exists)
    {
        // The new text refers to no side bytes, so the older side file is
        // stale. Until it is gone the intent tells a load to ignore it.
        if (!ask(SaveStep::removeOldSide) || !removeFile(sideFile))
            return giveUp("Could not delete file " + sideFile.getFullPathName());
    }

    // The new files are on the disk before the intent goes; an intent that
    // outlives a power cut only names files that are all in place. When the
    // sync fails the intent stays for the same reason.
    if (!ask(SaveStep::syncFolder) || !lock.sync())
        return giveUp(notSynced);
    if (backupLinked && ask(SaveStep::removeBackup))
        removeFile(backup);
    if (ask(SaveStep::removeIntent))
        removeFile(intentFile);
    return true;
}

StatePtr loadStateFile(ExecutionContext& context, const juce::File& file)
{
    bool sideDataMissing = false;
    return loadStateFile(context, file, sideDataMissing);
}

namespace
{
// Every buffer of the tree read empty, as records without their bytes are.
void emptyBuffers(State& root)
{
    std::vector<State*> pending{&root};
    while (!pending.empty())
    {
        State* state = pending.back();
        pending.pop_back();
        switch (state->getKind())
        {
            case State::Kind::Buffer: state->setBuffer(0, nullptr, false); break;
            case State::Kind::OwnedPointer:
                if (State* pointed = state->getPointedState().get())
                    pending.push_back(pointed);
                break;
            case State::Kind::Variables:
                for (int i = 0; i < state->getNumVariables(); ++i)
                    if (State* variable = state->getVariableEntry(i).state.get())
                        pending.push_back(variable);
                break;
            default: break;
        }
    }
}
} // namespace

StatePtr loadStateFile(ExecutionContext& context, const juce::File& file, bool& sideDataMissing)
{
    sideDataMissing = false;
    ExecutionContextScope scope(context, "Load " + file.getFullPathName());
    if ((getNativeKind(file) == platform::FileKind::directory))
    {
        context.error("File " + file.getFullPathName() + " is a directory");
        return nullptr;
    }

    OpenedDocument opened;
    {
        // Saves of other threads and processes replace files in this folder
        // only while no load holds the lock; the files are read after it is
        // released, through the handles opened under it.
        platform::DirectoryLock lock(pathOf(file.getParentDirectory()), platform::DirectoryLock::Mode::shared);
        if (!openStateFile(context, file, opened))
            return nullptr;
    }

    // A document is in memory at most once while it is parsed: a large UTF-8
    // text is read where the buffer keeps it, leaving memory behind the
    // parser; any other goes straight into the text the parser owns.
    StateTextBuffer buffer;
    std::optional<StateTextParser> reader;
    if (buffer.read(*opened.text))
        reader.emplace(buffer.text(), buffer, file.getFullPathName(), context, opened.side.get());
    else
    {
        std::string bytes = buffer.takeBytes();
        std::string rest = readWholeStream(*opened.text);
        if (bytes.empty())
            bytes = std::move(rest);
        else
            bytes += rest;
        reader.emplace(decodeStateText(std::move(bytes)), file.getFullPathName(), context, opened.side.get());
    }
    StateTextParser& parser = *reader;
    StatePtr state = parser.parseState(true);
    if (state == nullptr)
        return state;
    const auto sideName = file.getFileName() + ".bin";
    if (parser.isSideDataMissing())
    {
        sideDataMissing = true;
        context.warning("Side file " + sideName
                        + (opened.side == nullptr ? " is missing" : " is shorter than the document needs"));
    }
    // A side file holds the bytes of the records and nothing else: bytes
    // beyond them say it was written with another text (an older save, a copy
    // made by hand), whose records its bytes are. None of them is read.
    else if (opened.side != nullptr && opened.side->getTotalLength() > parser.getSideDataEnd())
    {
        sideDataMissing = true;
        context.warning("Side file " + sideName + " is longer than the document needs");
        emptyBuffers(*state);
    }
    return state;
}

namespace
{
// A side file without its document that shares its bytes with another name.
bool isMovedAwaySide(const juce::File& file)
{
    const auto name = file.getFileName();
    if (!name.endsWith(".bin") || name.length() <= 4)
        return false;
    if (identityOf(getSiblingNamed(file, name.dropLastCharacters(4))).exists)
        return false;
    std::error_code error;
    const auto links = std::filesystem::hard_link_count(pathOf(file), error);
    return !error && links > 1;
}
} // namespace

juce::File createCopyingFolder(const juce::File& destination)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = getSiblingNamed(destination, "." + destination.getFileName() + ".copying-"
                                                                + toLowerHex(static_cast<uint32_t>(random.nextInt())));
        std::error_code error;
        if (candidate != juce::File() && std::filesystem::create_directory(pathOf(candidate), error))
            return candidate;
        if (error)
            return {};
    }
    return {};
}

bool isCopyingFolderName(const juce::String& fileName)
{
    const int marker = fileName.lastIndexOf(".copying-");
    if (!fileName.startsWithChar('.') || marker < 2)
        return false;
    const auto digits = fileName.substring(marker + 9);
    return digits.isNotEmpty() && digits.length() <= 8 && digits.containsOnly("0123456789abcdef");
}

juce::File getReplacedAsideFile(const juce::File& destination)
{
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = getSiblingNamed(destination, "." + destination.getFileName() + ".replaced-"
                                                                + toLowerHex(static_cast<uint32_t>(random.nextInt())));
        if (candidate != juce::File() && !identityOf(candidate).exists)
            return candidate;
    }
    return {};
}

bool isReplacedAsideName(const juce::String& fileName)
{
    // Earlier names carried up to sixteen digits.
    const int marker = fileName.lastIndexOf(".replaced-");
    if (!fileName.startsWithChar('.') || marker < 2)
        return false;
    const auto digits = fileName.substring(marker + 10);
    return digits.isNotEmpty() && digits.length() <= 16 && digits.containsOnly("0123456789abcdef");
}

namespace
{
// True when the destination of a replacement holds a whole document: a
// state file is published only whole, a folder document once its content
// is in it.
bool holdsWholeReplacement(const juce::File& destination)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(pathOf(destination), error);
    if (error)
        return false;
    if (std::filesystem::is_regular_file(status))
        return true;
    return std::filesystem::is_directory(status)
           && std::filesystem::is_regular_file(
               std::filesystem::symlink_status(pathOf(destination.getChildFile(".content")), error));
}

// True for a folder that holds nothing but what a stopped save left.
bool holdsOnlySaveLeftovers(const juce::File& folder)
{
    const auto listing = listNativeFolder(folder);
    for (const auto& [child, kind] : listing.entries)
        if (kind != platform::FileKind::regularFile || !isSaveLeftoverName(child.getFileName()))
            return false;
    return true;
}

// What a replacement stopped between setting the destination aside and
// removing it left: see removeSaveLeftovers.
void settleReplacedAside(const juce::File& aside)
{
    const auto asideName = aside.getFileName();
    const auto destination = getSiblingNamed(aside, asideName.substring(1, asideName.lastIndexOf(".replaced-")));
    if (destination == juce::File())
        return;
    if (holdsWholeReplacement(destination))
    {
        deleteRecursively(aside);
        return;
    }
    if (identityOf(destination).exists)
    {
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(pathOf(destination), error))
            || !holdsOnlySaveLeftovers(destination) || !deleteRecursively(destination))
            return;
    }
    renameOver(aside, destination);
}
} // namespace

void removeSaveLeftovers(const juce::File& folder)
{
    auto listFiles = [&folder] {
        std::vector<juce::File> files;
        for (const auto& [child, kind] : listNativeFolder(folder).entries)
            if (kind == platform::FileKind::regularFile)
                files.push_back(child);
        return files;
    };
    auto listCopyingFolders = [&folder] {
        std::vector<juce::File> folders;
        for (const auto& [child, kind] : listNativeFolder(folder).entries)
            if (kind == platform::FileKind::directory && isCopyingFolderName(child.getFileName()))
                folders.push_back(child);
        return folders;
    };
    auto listAsides = [&folder] {
        std::vector<juce::File> asides;
        for (const auto& [child, kind] : listNativeFolder(folder).entries)
            if (isReplacedAsideName(child.getFileName()))
                asides.push_back(child);
        return asides;
    };
    bool any = !listCopyingFolders().empty() || !listAsides().empty();
    for (auto& child : listFiles())
        if (!any && (isSaveLeftoverName(child.getFileName()) || isMovedAwaySide(child)))
            any = true;
    if (!any)
        return;

    platform::DirectoryLock lock(pathOf(folder), platform::DirectoryLock::Mode::exclusive);
    // A copy in progress holds the folder's shared lock: under the exclusive
    // one, a copying folder is what a stopped copy left.
    for (const auto& copying : listCopyingFolders())
        deleteRecursively(copying);
    const auto children = listFiles();
    std::set<juce::String> keep;
    for (auto& child : children)
    {
        const auto intentName = child.getFileName();
        if (!intentName.endsWith(".saving") || intentName.length() <= 7 || isTemporaryName(intentName))
            continue;
        const auto file = getChildNamed(folder, intentName.dropLastCharacters(7));
        const auto intent = readIntent(child, file.getFileName());
        if (!identityOf(file).exists)
        {
            // A first save that never put its document in place: nothing of
            // it was published, its side file included.
            const auto sideFile = getSiblingNamed(file, file.getFileName() + ".bin");
            if (intent && intent->newSide.exists && identityOf(sideFile) == intent->newSide)
                removeFile(sideFile);
            removeFile(child);
            continue;
        }
        if (intent && finishInterruptedSave(*intent, file, child, lock))
            continue;
        keep.insert(intentName);
        if (intent)
            for (auto& name : intent->names())
                keep.insert(name);
    }
    for (auto& child : listFiles())
    {
        const auto name = child.getFileName();
        if (keep.count(name) != 0)
            continue;
        if (isTemporaryName(name) || isMovedAwaySide(child))
            removeFile(child);
    }
    // Once the saves are settled: a save that never put its file in place
    // has left no intent or side file that the name given back would take
    // for its own.
    for (const auto& aside : listAsides())
        settleReplacedAside(aside);
    lock.sync();
}
} // namespace qix
