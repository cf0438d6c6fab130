#include <KavelSDK/File/DataTreePaths.h>

#include <qix/core/ExecutionContext.h>

namespace kavel
{
namespace
{
File* getMediaDirectories(const qix::Object* root)
{
    return dynamic_cast<File*>(getDataRootPart(root, "mediaDirectories"));
}

juce::String withForwardSlashes(const juce::String& path)
{
    return path.replaceCharacter('\\', '/');
}

// Whether the file is the directory or lies below it in the owner tree.
bool isFileOrOwnedBy(const File& file, const File& directory)
{
    for (const qix::Object* o = &file; o != nullptr; o = o->getOwner())
        if (o == &directory)
            return true;
    return false;
}
} // namespace

bool isNativePath(const juce::String& path)
{
    if (path.isEmpty())
        return false;
    const juce::juce_wchar first = path[0];
    return first == '/' || first == '\\' || (path.length() > 1 && path[1] == ':');
}

juce::File toNativeFile(const juce::String& path)
{
    if (!path.startsWithChar('/'))
        return {};
    return normaliseNativeFile(juce::File(path));
}

juce::File normaliseNativeFile(const juce::File& file)
{
    const juce::String full = file.getFullPathName();
    if (!full.startsWithChar('/'))
        return file;
    juce::StringArray parts;
    parts.addTokens(full, "/", "");
    juce::StringArray kept;
    for (const juce::String& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
        {
            if (!kept.isEmpty())
                kept.remove(kept.size() - 1);
            continue;
        }
        kept.add(part);
    }
    return juce::File("/" + kept.joinIntoString("/"));
}

bool isStrictlyInside(const juce::File& file, const juce::File& directory)
{
    if (file.getFullPathName().isEmpty() || directory.getFullPathName().isEmpty())
        return false;
    return normaliseNativeFile(file).isAChildOf(normaliseNativeFile(directory));
}

File* getEnclosingFileOf(const qix::Object* object)
{
    for (const qix::Object* o = object; o != nullptr; o = o->getOwner())
        if (auto* file = dynamic_cast<const File*>(o))
            return const_cast<File*>(file);
    return nullptr;
}

File* findFileInDataTree(const qix::Object* root, const juce::String& path, const qix::Object* start)
{
    if (isNativePath(path))
    {
        const juce::File native = toNativeFile(path);
        return native.getFullPathName().isNotEmpty() ? findFileInDataTreeByNativeFile(root, native) : nullptr;
    }
    for (File* current = getEnclosingFileOf(start); current != nullptr; current = current->getEnclosingFile())
        if (File* found = File::findChildByPath(current, path))
            return found;
    File* mediaDirectories = getMediaDirectories(root);
    return mediaDirectories != nullptr ? File::findChildByPath(mediaDirectories, path) : nullptr;
}

File* findFileInDataTreeByNativeFile(const qix::Object* root, const juce::File& file)
{
    File* mediaDirectories = getMediaDirectories(root);
    if (mediaDirectories == nullptr || file.getFullPathName().isEmpty())
        return nullptr;
    const juce::File native = normaliseNativeFile(file);
    for (int i = 0; i < mediaDirectories->getNumChildren(); ++i)
    {
        File* mediaDirectory = mediaDirectories->getChild(i);
        if (mediaDirectory == nullptr)
            continue;
        const juce::File directory = normaliseNativeFile(mediaDirectory->nativeFile.getValue());
        if (!isStrictlyInside(native, directory))
            continue;
        // The first media directory that holds the file answers, even with none.
        return File::findChildByPath(mediaDirectory, withForwardSlashes(native.getRelativePathFrom(directory)));
    }
    return nullptr;
}

juce::String getRelativePathInDataTree(const File& file, const qix::Object* object)
{
    for (const File* current = getEnclosingFileOf(object); current != nullptr; current = current->getEnclosingFile())
    {
        // A file is stored relative to a directory that holds it; the
        // directory itself by its name in the one above.
        if (current == &file || !isFileOrOwnedBy(file, *current))
            continue;
        const juce::File directory = normaliseNativeFile(current->nativeFile.getValue());
        if (directory.getFullPathName().isEmpty() || !directory.isDirectory())
            continue;
        const juce::File native = normaliseNativeFile(file.nativeFile.getValue());
        if (!isStrictlyInside(native, directory))
            continue;
        return withForwardSlashes(native.getRelativePathFrom(directory));
    }
    return file.getPath();
}

juce::String getRelativePathOfNativeFileInDataTree(const qix::Object* root, const juce::File& file,
                                                   const qix::Object* object)
{
    for (const File* current = getEnclosingFileOf(object); current != nullptr; current = current->getEnclosingFile())
    {
        const juce::File directory = normaliseNativeFile(current->nativeFile.getValue());
        if (directory.getFullPathName().isEmpty() || !directory.isDirectory() || !isStrictlyInside(file, directory))
            continue;
        return withForwardSlashes(normaliseNativeFile(file).getRelativePathFrom(directory));
    }
    if (const File* found = findFileInDataTreeByNativeFile(root, file))
        return found->getPath();
    return file.getFullPathName();
}

juce::File resolveNativeFileInDataTree(const qix::Object* root, const juce::String& path)
{
    if (isNativePath(path))
        return toNativeFile(path);
    File* current = getMediaDirectories(root);
    if (current == nullptr)
        return {};
    juce::StringArray parts;
    parts.addTokens(path, "\\/", "");
    for (int i = 0; i + 1 < parts.size(); ++i)
    {
        current->checkIsUpToDate();
        File* child = current->findChild(parts[i]);
        if (child == nullptr)
        {
            qix::getCurrentExecutionContext().error("Could not find " + parts[i] + " in " + current->getPath());
            return {};
        }
        current = child;
    }
    return parts.isEmpty() ? juce::File() : current->getNativeChildFile(parts[parts.size() - 1]);
}
} // namespace kavel
