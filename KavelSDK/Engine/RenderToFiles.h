#pragma once

#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>

#include <qix/containers/NativeFile.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/StringObject.h>

#include <graphics/PixelFormat.h>

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace graphics
{
class Color2dBuffer;
}

namespace kavel
{
class Texture;

// The writer of one rendered output: begin, one call per frame, end.
class RenderToFilesEncoder : public qix::Object
{
public:
    qix::NativeFile outputFile;
    qix::ObjectOwnedPointer parameters;

    virtual bool begin(int width, int height, double frameRate, juce::String& errorText) = 0;
    virtual void end() = 0;
    virtual bool addFrame(Texture& texture, juce::String& errorText) = 0;

    // The folder of `outputFile`.
    juce::File getOutputDirectory() const;

    QIX_CLASS(RenderToFilesEncoder, Object, .abstract = true,
              .members = {{QIX_MEMBER(outputFile)}, {QIX_MEMBER(parameters)}})
};

// An encoder that reads each frame back to the CPU and hands the buffers to
// its subclass. Two pixel encoders take the frames in turn, so that one frame
// is in flight: frame k is written while frame k + 1 is added, its buffers
// still those of the encoder that frame k + 1 does not use. Runs on the
// rendering thread with the application's graphics context current.
class CPURenderToFilesEncoder : public RenderToFilesEncoder
{
public:
    CPURenderToFilesEncoder();
    ~CPURenderToFilesEncoder() override;

    // Makes the two pixel encoders for the subclass's pixel format at the
    // resolution, with the application's graphics context. Fails without an
    // output file.
    bool begin(int width, int height, double frameRate, juce::String& errorText) override;
    // Writes the pending frame and lets the pixel encoders go. A failure to
    // write it goes to the calling thread's execution context as an error.
    void end() override;
    // Reads the texture back and writes the frame before it. When the
    // texture cannot be read back the frame before it stays pending: the
    // next successful call, or `end`, writes it.
    bool addFrame(Texture& texture, juce::String& errorText) override;

    // Writes one frame, given as the buffers of its planes; empty when
    // `end` follows `begin` directly.
    virtual bool writeFrame(const std::vector<graphics::Color2dBuffer*>& buffers, juce::String& errorText) = 0;
    // The layout the frames are read back in, from the arguments of `begin`.
    virtual graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) = 0;

    bool hasPendingFrame() const noexcept { return !firstFrame && !pendingBuffers.empty(); }
    int getCurrentEncoderIndex() const noexcept { return currentEncoder; }
    TexturePixelEncoder* getPixelEncoder(int index) const;

protected:
    // One read-back through one of the pixel encoders: its buffers, or none
    // when the frame could not be read.
    virtual std::vector<graphics::Color2dBuffer*> readBack(TexturePixelEncoder& encoder, Texture& texture);

    // The buffers of the last frame read back, not written yet.
    std::vector<graphics::Color2dBuffer*> pendingBuffers;
    std::array<std::unique_ptr<TexturePixelEncoder>, 2> encoders;
    int currentEncoder = 0;
    bool firstFrame = false;
};

// Writes every frame as a numbered image file: the frames are numbered from
// 1 on, and the number takes the place of the run of "#" in the output
// file's name ("IMG_######.png": IMG_000001.png), or follows the name when
// it has none. The numbering goes on from one run to the next.
class ImageSequenceRenderToFilesEncoder : public CPURenderToFilesEncoder
{
public:
    // Then makes the output folder with its parents when it is missing.
    bool begin(int width, int height, double frameRate, juce::String& errorText) override;
    // The next frame number's file; the number advances also when it fails.
    bool writeFrame(const std::vector<graphics::Color2dBuffer*>& buffers, juce::String& errorText) override;

    // The file of frame n: never shorter than the run of "#", never cut.
    juce::File getFrameFile(int64_t frameNumber) const;
    // Encodes the image into memory, then puts the file in place in one
    // step: written beside it under a temporary name, then renamed over it,
    // so that the old file or the whole new one is there at every instant.
    // Nothing is touched when the image cannot be encoded. An encoding of
    // zero bytes leaves no file.
    bool writeImageFile(const std::vector<graphics::Color2dBuffer*>& buffers, const juce::File& file,
                        juce::String& errorText);
    // Encodes the buffers as one image file's bytes.
    virtual bool encodeImage(const std::vector<graphics::Color2dBuffer*>& buffers, juce::OutputStream& stream,
                             juce::String& errorText) = 0;

    int32_t getFrameCount() const noexcept { return frameCount; }
    const juce::MemoryBlock& getFileData() const noexcept { return fileData; }

protected:
    int32_t frameCount = 0;
    // The encoded image, reserved generously and reused from frame to frame.
    juce::MemoryBlock fileData;

    QIX_CLASS(ImageSequenceRenderToFilesEncoder, RenderToFilesEncoder, .abstract = true)
};

// A format the user can choose; each concrete format is a class whose class
// attributes name its encoder ("encoder"), the encoder's parameters
// ("encoderParameters"), the output's extension with its dot
// ("fileExtension") and whether it writes one file per frame in a folder of
// their own ("outputsMultipleFiles"), and has one instance in
// RenderToFilesFormats.
class RenderToFilesFormat : public qix::Object
{
public:
    // A new encoder of the format's encoder class, without owner, writing to
    // a copy of the output file with a clone of the parameters; none when the
    // format names no encoder class that can be made.
    qix::Ref<RenderToFilesEncoder> createEncoder(const qix::NativeFile& outputFile,
                                                 const qix::Object* parameters) const;
    qix::Class* getEncoderParametersClass() const;
    juce::String getFileExtension() const;
    bool outputsMultipleFiles() const;

    // The output for a name in a folder: the name made legal for a file
    // name (separators and the characters "#@,;:<>*^|?\ removed, cut to 128
    // characters keeping its extension), its spaces made "_"; then the file
    // name + extension in the folder, or for a multi-file format the pattern
    // "IMG_######" + extension in the folder of that name. A name that is
    // empty, "." or ".." once made legal gives no file (the empty path).
    juce::File makeOutputFile(const juce::File& folder, const juce::String& name) const;
    // Whether the output of the name is there: for a multi-file format, at
    // least one file "IMG_*" + extension in its folder; else its file.
    bool outputExists(const juce::File& folder, const juce::String& name) const;

    // The name made legal as above; empty for a name that names no file.
    static juce::String makeLegalOutputName(const juce::String& name);

    QIX_CLASS(RenderToFilesFormat, Object, .abstract = true)
};

// One instance of every concrete format class, in the order the classes
// initialise. The engine module's library hands the process-wide one to the
// class registry, which then owns it.
class RenderToFilesFormats : public qix::AutoDeclaredSingletons
{
public:
    static RenderToFilesFormats& getInstance();
    static RenderToFilesFormats* getInstanceIfExists();
    ~RenderToFilesFormats() override;

    RenderToFilesFormat* get(int index) const;
    // The first format whose friendly name is the text, or none.
    RenderToFilesFormat* findByFriendlyName(const juce::String& friendlyName) const;

private:
    RenderToFilesFormats() : AutoDeclaredSingletons("RenderToFilesFormat") {}
};

// A text naming a format by its friendly name.
class RenderToFilesFormatChoice : public qix::ConfigurableString
{
public:
    // The friendly names of all formats, in order.
    void getChoices(juce::StringArray& choices) const override;
    RenderToFilesFormat* getFormat() const;

    QIX_CLASS(RenderToFilesFormatChoice, ConfigurableString)
};
} // namespace kavel
