#include "Plugins/AVStreaming/Streamer/HapTestSupport.h"
#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <graphics/GLFrameBuffer.h>
#include <graphics/TextureUploads.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kavel;
using namespace haptest;

namespace
{
// Uploads each delivered buffer as a texture of its own and keeps it.
class UploadingCallback : public AudioVideoStreamCallback
{
public:
    explicit UploadingCallback(graphics::GLFunctions& functions) : gl(functions) {}

    ~UploadingCallback() override
    {
        // Unbound through the binding cache first: a later texture may get
        // the same name, and the cache must not take it as bound.
        for (const GLuint texture : textures)
            gl.getTextureBindings(graphics::GLFunctions::TextureTarget::texture2d).unbindTexture(texture);
        if (!textures.empty())
            gl.deleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    }

    void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& buffers, int64_t /*frameIndex*/) override
    {
        ASSERT_EQ(buffers.size(), 1u);
        const graphics::Color2dBuffer& buffer = *buffers[0];
        GLuint texture = 0;
        gl.genTextures(1, &texture);
        textures.push_back(texture);
        gl.getTextureBindings(graphics::GLFunctions::TextureTarget::texture2d).bindTexture(texture);
        EXPECT_TRUE(graphics::texImage2D(gl, 0, buffer));
        GLint compressed = 0;
        gl.getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_EQ(compressed, GL_TRUE);
        EXPECT_EQ(gl.getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    graphics::GLFunctions& gl;
    std::vector<GLuint> textures;
};

} // namespace

class HapUpload : public graphicstest::GLContextTest
{
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // One texel per pixel: the quad covers the viewport and each pixel's
        // centre is the centre of the texel at its column and row.
        const GLuint vertex = compile(*gl, GL_VERTEX_SHADER,
                                      "#version 330 core\n"
                                      "layout(location = 0) in vec2 position;\n"
                                      "out vec2 coordinates;\n"
                                      "void main() { coordinates = position * 0.5 + 0.5;"
                                      " gl_Position = vec4(position, 0.0, 1.0); }\n");
        const GLuint fragment = compile(*gl, GL_FRAGMENT_SHADER,
                                        "#version 330 core\n"
                                        "uniform sampler2D picture;\n"
                                        "in vec2 coordinates;\n"
                                        "out vec4 fragmentColor;\n"
                                        "void main() { fragmentColor = texture(picture, coordinates); }\n");
        ASSERT_NE(vertex, 0u);
        ASSERT_NE(fragment, 0u);
        texturing = gl->createProgram();
        gl->attachShader(texturing, vertex);
        gl->attachShader(texturing, fragment);
        gl->linkProgram(texturing);
        gl->deleteShader(vertex);
        gl->deleteShader(fragment);
        GLint linked = 0;
        gl->getProgramiv(texturing, GL_LINK_STATUS, &linked);
        ASSERT_NE(linked, 0);
        std::vector<float> values;
        addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
        quad = std::make_unique<Geometry>(values);
    }

    void TearDown() override
    {
        if (context != nullptr && quad != nullptr)
        {
            context->releaseBufferArray(&quad->arrays);
            context->releaseBuffer(quad->buffer.get());
        }
        quad.reset();
        if (gl != nullptr && texturing != 0)
        {
            gl->useProgram(0);
            gl->deleteProgram(texturing);
        }
        GLContextTest::TearDown();
    }

    // The texture drawn with nearest filtering over an 8-bit RGBA frame
    // buffer of its size, read back as r, g, b, a bytes, rows in the
    // texture's order.
    std::vector<uint8_t> drawAndRead(GLuint texture, int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        graphics::GLFrameBuffer* target =
            context->createManagedFrameBuffer(*colorTarget(width, height), nullptr, "hap upload target");
        EXPECT_NE(target, nullptr) << reports.joinIntoString("\n");
        if (target == nullptr)
            return pixels;
        EXPECT_TRUE(target->bind());
        context->resetRenderState();
        context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        gl->viewport(0, 0, width, height);
        gl->activeTexture(GL_TEXTURE0);
        gl->getTextureBindings(graphics::GLFunctions::TextureTarget::texture2d).bindTexture(texture);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->useProgram(texturing);
        gl->uniform1i(gl->getUniformLocation(texturing, "picture"), 0);
        EXPECT_TRUE(context->drawArrays(&quad->arrays, graphics::PrimitiveType::triangles, 0, quad->getNumVertices()));
        const GLint alignment = gl->getPixelStore(graphics::GLFunctions::PixelStore::alignment, true);
        gl->pixelStore(graphics::GLFunctions::PixelStore::alignment, true, 1);
        gl->readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl->pixelStore(graphics::GLFunctions::PixelStore::alignment, true, alignment);
        gl->useProgram(0);
        target->unbind();
        context->releaseManagedFrameBuffer(target);
        EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }

    GLuint texturing = 0;
    std::unique_ptr<Geometry> quad;
};

// Decoded DXT1 and DXT5 frames go to the graphics card as compressed textures
// and are drawn as the pixels libsquish expands them to.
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
        ASSERT_EQ(callback.textures.size(), 2u);
        const std::vector<uint8_t> expected = decompressTexture(texture.data(), width, height, format);
        for (const GLuint uploaded : callback.textures)
        {
            const std::vector<uint8_t> pixels = drawAndRead(uploaded, width, height);
            std::array<int, 4> largest{};
            for (size_t p = 0; p < pixels.size(); p += 4)
                for (size_t c = 0; c < 4; ++c)
                    largest[c] = std::max(largest[c], std::abs(pixels[p + c] - expected[p + c]));
            // Colours within 1. DXT5's interpolated alpha levels within 2:
            // libsquish truncates ((7 - i) a0 + i a1) / 7 (and the /5 of the
            // six-level form) towards 0, while llvmpipe's sampler steps from
            // a0 by floor((a1 - a0) w / 256) with w = (i * 2331) >> 6 (2331 =
            // 255 * 64 / 7; 3264 for fifths), a weight short by 255/256 and
            // truncated. The two land on opposite sides of the exact level,
            // up to 2 apart: a0 = 214, a1 = 5 at 6/7 is 34.86, 34 by
            // libsquish and 36 drawn.
            for (int c = 0; c < channels; ++c)
            {
                EXPECT_LE(largest[static_cast<size_t>(c)], c == 3 ? 2 : 1) << "channel " << c;
            }
        }
    }
}
