#include <qix/containers/NativeFile.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

#include <atomic>

namespace qix
{
namespace
{
std::atomic<NativeFileChooser*> installedChooser{nullptr};
} // namespace

void setNativeFileChooser(NativeFileChooser* chooser)
{
    installedChooser.store(chooser);
}

NativeFileChooser& getNativeFileChooser()
{
    if (NativeFileChooser* chooser = installedChooser.load())
        return *chooser;
    return getPlatformFileChooser();
}

// --- native paths -------------------------------------------------------------------------------

void NativeFile::setValue(const juce::File& newFile, bool notify)
{
    if (newFile == file)
        return;
    file = newFile;
    if (notify)
        changed();
}

void NativeFile::copyTo(Object& target) const
{
    if (auto* f = dynamic_cast<NativeFile*>(&target))
        f->setValue(file, true);
}

bool NativeFile::equals(const Object& other) const
{
    const auto* f = dynamic_cast<const NativeFile*>(&other);
    return f != nullptr && f->file == file;
}

void NativeFile::save(ObjectExporter& exporter) const
{
    exporter.exportString(file.getFullPathName());
}

bool NativeFile::load(ObjectImporter& importer)
{
    juce::String path;
    if (!importer.readString(path))
        return false;
    setValue(pathToFile(path), true);
    return true;
}

bool NativeFile::browse()
{
    juce::File chosen;
    if (!getNativeFileChooser().chooseFileToOpen("Select a file", file, chosen))
        return false;
    setValue(chosen, true);
    return true;
}

bool NativeDirectory::browse()
{
    juce::File chosen;
    if (!getNativeFileChooser().chooseDirectory("Select a directory", getValue(), chosen))
        return false;
    setValue(chosen, true);
    return true;
}

// --- file operations ---------------------------------------------------------------------------------

juce::File pathToFile(const juce::String& path)
{
    if (path.isEmpty())
        return {};
    // The framework asserts on relative paths; resolve them the way it would.
    if (!juce::File::isAbsolutePath(path))
        return juce::File::getCurrentWorkingDirectory().getChildFile(path);
    return juce::File(path);
}

void createDirectoryWithParents(const juce::File& file)
{
    if (file == juce::File() || file.exists())
        return;
    const juce::File parent = file.getParentDirectory();
    if (parent != file)
        createDirectoryWithParents(parent);
    file.createDirectory();
}

bool canWriteFile(const juce::File& file)
{
    if (!file.existsAsFile() || !file.hasWriteAccess())
        return false;
    // Opens for appending, so that the test leaves the content as it was.
    juce::FileOutputStream stream(file);
    return stream.openedOk();
}

juce::String loadFileAsText(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.existsAsFile() || !file.loadFileAsData(bytes))
        return {};
    const auto* data = static_cast<const char*>(bytes.getData());
    size_t length = 0;
    while (length < bytes.getSize() && data[length] != 0)
        ++length;
    return juce::String::fromUTF8(data, static_cast<int>(length));
}

juce::String getExtension(const juce::String& path)
{
    const int dot = path.lastIndexOfChar('.');
    if (dot < 0 || dot < path.lastIndexOfChar('\\') || dot < path.lastIndexOfChar('/'))
        return {};
    return path.substring(dot + 1);
}

juce::String getFileExtension(const juce::File& file)
{
    return getExtension(file.getFileName());
}
} // namespace qix
