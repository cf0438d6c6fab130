#include <KavelSDK/File/TextureImageFile.h>

#include <memory>

namespace kavel
{
namespace
{
// A format object of its own for each call: the framework's shared ones
// would let one thread's quality setting reach another's write.
std::unique_ptr<juce::ImageFileFormat> makeFormatFor(const juce::File& file)
{
    std::unique_ptr<juce::ImageFileFormat> formats[] = {std::make_unique<juce::PNGImageFormat>(),
                                                        std::make_unique<juce::JPEGImageFormat>(),
                                                        std::make_unique<juce::GIFImageFormat>()};
    for (auto& format : formats)
        if (format->usesFileExtension(file))
            return std::move(format);
    return nullptr;
}
} // namespace

bool saveTextureToImageFile(const juce::Image& image, const juce::File& file, juce::String& error)
{
    std::unique_ptr<juce::ImageFileFormat> format = makeFormatFor(file);
    if (format == nullptr)
    {
        error = "Could not find image file format for file " + file.getFullPathName();
        return false;
    }
    if (auto* jpeg = dynamic_cast<juce::JPEGImageFormat*>(format.get()))
        jpeg->setQuality(0.75f);

    // Written beside the old file and renamed over it, so that a failed write
    // leaves the old picture as it was.
    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream stream(temporary.getFile(), 32768);
        if (stream.failedToOpen())
        {
            error = "Could not open file " + file.getFullPathName();
            return false;
        }
        if (!format->writeImageToStream(image, stream))
        {
            error = "Could not write file " + file.getFullPathName();
            return false;
        }
        stream.flush();
        if (stream.getStatus().failed())
        {
            error = "Could not write file " + file.getFullPathName();
            return false;
        }
    }
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        error = "Could not open file " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace kavel
