#include <Plugins/Node/FileFormat/CubeMapFileFormat.h>

#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ExecutionContext.h>

#include <algorithm>
#include <memory>

namespace kavel
{
qix::OwnedPointer<graphics::Color2dBuffer>& CubeMapColor2dBuffers::getFace(int index)
{
    switch (index)
    {
        case 0: return positiveXFace;
        case 1: return negativeXFace;
        case 2: return positiveYFace;
        case 3: return negativeYFace;
        case 4: return positiveZFace;
        default: return negativeZFace;
    }
}

int CubeMapFileFormat::getFaceIndex(const juce::String& fileName)
{
    const bool negative = fileName.contains("neg");
    if (!negative && !fileName.contains("pos"))
        return -1;
    int axis = -1;
    if (fileName.contains("x."))
        axis = 0;
    else if (fileName.contains("y."))
        axis = 1;
    else if (fileName.contains("z."))
        axis = 2;
    if (axis < 0)
        return -1;
    return 2 * axis + (negative ? 1 : 0);
}

std::array<juce::String, 6> CubeMapFileFormat::chooseFaceNames(juce::StringArray names)
{
    // The listing's order is the file system's: names decide instead.
    std::sort(names.begin(), names.end(), [](const juce::String& a, const juce::String& b) { return a < b; });
    std::array<juce::String, 6> faces;
    for (const juce::String& name : names)
        if (const int index = getFaceIndex(name); index >= 0)
            faces[static_cast<size_t>(index)] = name;
    return faces;
}

CubeMapFileFormat::FacePaths CubeMapFileFormat::findFaceFiles(const juce::File& directory)
{
    juce::StringArray names;
    for (const juce::File& file :
         directory.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes))
        names.add(file.getFileName());
    const std::array<juce::String, 6> chosen = chooseFaceNames(names);
    FacePaths faces;
    for (size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i].isNotEmpty())
            faces[i] = directory.getChildFile(chosen[i]);
    return faces;
}

bool CubeMapFileFormat::canRead(FileFormatInput& input) const
{
    if (!isDirectory(input.nativeFile))
        return false;
    for (const juce::File& face : findFaceFiles(input.nativeFile))
        if (face == juce::File() || !isRegularFile(face))
            return false;
    return true;
}

qix::Object* CubeMapFileFormat::read(FileFormatInput& input) const
{
    qix::ExecutionContext& context = input.getExecutionContext();
    if (!isDirectory(input.nativeFile))
    {
        context.error(input.nativeFile.getFullPathName() + " is not a directory");
        return nullptr;
    }
    const FacePaths paths = findFaceFiles(input.nativeFile);
    auto cubeMap = std::make_unique<CubeMapColor2dBuffers>();
    for (int i = 0; i < 6; ++i)
    {
        const juce::File& path = paths[static_cast<size_t>(i)];
        graphics::Color2dBuffer* image = nullptr;
        if (path != juce::File())
        {
            // A file of its own, outside the data tree, for the image formats.
            const std::unique_ptr<File> faceFile(createFileForNativeFile(path));
            qix::OwnedPointer<graphics::Color2dBuffer> read;
            if (faceFile != nullptr)
                if (const qix::ObjectConverter* converter =
                        qix::ObjectConverters::getInstance().findConverter(*faceFile, read.getClass()))
                    if (converter->convert(context, *faceFile, read))
                        image = read.take();
        }
        if (image == nullptr)
        {
            context.error("Could not load face number " + juce::String(i + 1));
            return nullptr;
        }
        cubeMap->getFace(i).set(image, true);
    }
    return cubeMap.release();
}
} // namespace kavel
