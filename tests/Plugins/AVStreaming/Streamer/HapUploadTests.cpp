#include "Plugins/AVStreaming/Streamer/HapTestSupport.h"
#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <graphics/TextureUploads.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

using namespace kavel;
using namespace haptest;

namespace
{
// Uploads each delivered buffer as a texture and reads it back as RGBA.
class UploadingCallback : public AudioVideoStreamCallback
{
public:
    explicit UploadingCallback(graphics::GLFunctions& functions) : gl(functions) {}

    void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& buffers, int64_t /*frameIndex*/) override
    {
        ASSERT_EQ(buffers.size(), 1u);
        const graphics::Color2dBuffer& buffer = *buffers[0];
        GLuint texture = 0;
        gl.genTextures(1, &texture);
        gl.getTextureBindings(graphics::GLFunctions::TextureTarget::texture2d).bindTexture(texture);
        EXPECT_TRUE(graphics::texImage2D(gl, 0, buffer));
        GLint compressed = 0;
        gl.getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_EQ(compressed, GL_TRUE);
        std::vector<uint8_t> pixels(static_cast<size_t>(buffer.getWidth()) * static_cast<size_t>(buffer.getHeight())
                                    * 4);
        const GLint before = gl.getPixelStore(graphics::GLFunctions::PixelStore::alignment, true);
        gl.pixelStore(graphics::GLFunctions::PixelStore::alignment, true, 1);
        gl.getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.pixelStore(graphics::GLFunctions::PixelStore::alignment, true, before);
        gl.deleteTextures(1, &texture);
        EXPECT_EQ(gl.getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        readBack.push_back(std::move(pixels));
    }

    graphics::GLFunctions& gl;
    std::vector<std::vector<uint8_t>> readBack;
};

} // namespace

class HapUpload : public graphicstest::CurrentWindowTest
{
};

// Decoded DXT1 and DXT5 frames go to the graphics card as compressed textures
// and come back as the pixels libsquish expands them to.
TEST_F(HapUpload, DecodedTexturesUploadCompressed)
{
    mediatest::MediaFolder media;
    constexpr int width = 128;
    constexpr int height = 96;
    const std::vector<uint8_t> picture = makeTestImage(width, height);
    for (const auto& [tag, format, channels] :
         {std::tuple{"Hap1", HapTextureFormat_RGB_DXT1, 3}, std::tuple{"Hap5", HapTextureFormat_RGBA_DXT5, 4}})
    {
        SCOPED_TRACE(tag);
        const std::vector<uint8_t> texture = compressTexture(picture, width, height, format);
        const juce::File movie = media.folder.getChildFile(juce::String(tag) + ".mov");
        writeHapMovie(movie, tag, width, height,
                      {encodeFrame({&texture, format, HapCompressorSnappy, 4}),
                       encodeFrame({&texture, format, HapCompressorNone, 1})});
        AudioVideoStreamParameters parameters = mediatest::makeParameters(movie, -1, 0);
        parameters.videoThreadCount = 2;
        FFMPEGAudioVideoStream stream(parameters);
        FileBlockReaderSource source(nullptr);
        juce::String error;
        ASSERT_TRUE(stream.open(source, error)) << error;
        UploadingCallback callback(*gl);
        mediatest::readToTheEnd(stream, callback);
        ASSERT_EQ(callback.readBack.size(), 2u);
        const std::vector<uint8_t> expected = decompressTexture(texture.data(), width, height, format);
        for (const std::vector<uint8_t>& pixels : callback.readBack)
        {
            std::array<int, 4> largest{};
            for (size_t p = 0; p < pixels.size(); p += 4)
                for (size_t c = 0; c < 4; ++c)
                    largest[c] = std::max(largest[c], std::abs(pixels[p + c] - expected[p + c]));
            // Colours within 1. llvmpipe interpolates DXT5's eight alpha levels
            // with a rounding of its own: up to 2 from libsquish's.
            for (int c = 0; c < channels; ++c)
            {
                EXPECT_LE(largest[static_cast<size_t>(c)], c == 3 ? 2 : 1) << "channel " << c;
            }
        }
    }
}
