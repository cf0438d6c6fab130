#include <KavelSDK/File/DataTreePaths.h>

namespace kavel
{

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
} // namespace kavel
