#pragma once

#include <qix/Object.h>
#include <qix/ObjectOwnedVector.h>

namespace qix
{
// Asks the user for a path. The program's chooser opens the platform's
// dialogs; tests put their own in its place.
class NativeFileChooser
{
public:
    virtual ~NativeFileChooser() = default;
    // True with the chosen path when the user confirms, false when they cancel.
    virtual bool chooseFileToOpen(const juce::String& title, const juce::File& start, juce::File& chosen) = 0;
    virtual bool chooseDirectory(const juce::String& title, const juce::File& start, juce::File& chosen) = 0;
};

// The chooser that browse uses; none gives back the platform's. Not owned.
void setNativeFileChooser(NativeFileChooser* chooser);
NativeFileChooser& getNativeFileChooser();

// A file-system path to a file.
class NativeFile : public Object
{
public:
    NativeFile() = default;
    explicit NativeFile(const juce::File& f) : file(f) {}

    const juce::File& getValue() const noexcept { return file; }
    void setValue(const juce::File& newFile, bool notify = true);

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override { return file.getFullPathName(); }
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

    // Lets the user choose an existing file, starting at the current path.
    virtual bool browse();

private:
    juce::File file;

    QIX_CLASS(NativeFile, Object)
};

// A file-system path to a directory.
class NativeDirectory : public NativeFile
{
public:
    NativeDirectory() = default;
    explicit NativeDirectory(const juce::File& f) : NativeFile(f) {}

    bool browse() override;

    QIX_CLASS(NativeDirectory, NativeFile)
};

// A list of directories.
class NativeDirectoryVector : public OwnedVector<NativeDirectory>
{
    QIX_CLASS(NativeDirectoryVector, OwnedVector<NativeDirectory>)
};

// A path text as a file, relative texts taken from the current directory.
juce::File pathToFile(const juce::String& path);
void createDirectoryWithParents(const juce::File& file);
bool canWriteFile(const juce::File& file);
// The file's bytes up to the first zero byte; empty when it cannot be read.
juce::String loadFileAsText(const juce::File& file);
// The text after the last "." when it follows the last "\" and "/".
juce::String getExtension(const juce::String& path);
juce::String getFileExtension(const juce::File& file);
} // namespace qix
