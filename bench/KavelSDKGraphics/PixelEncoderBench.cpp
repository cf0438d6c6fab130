// One 1920 x 1080 RGBA texture per iteration encoded and read back into CPU
// memory: through the pixel encoder (its encoder shader on the frame-buffer
// renderer, the planes downloaded into its buffers), and the same pass
// written straight to OpenGL (a hand-written program, glReadPixels into
// client memory), in the same run (under xvfb-run), for packed UYVY 4:2:2
// and for planar 4:2:0 (the chroma planes halved by a linear blit). The
// ratio of each pair is what counts. Between them, the bare work of the
// encoder's own layout written by hand shows how much of the gap that
// layout alone costs.

#include "GraphicsBenchHost.h"

#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/Library.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <glm/matrix.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace
{
constexpr int encoderFrameWidth = 1920;
constexpr int encoderFrameHeight = 1080;

class PixelEncoderBenchService : public qix::Service
{
public:
    PixelEncoderBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(PixelEncoderBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

class PixelEncoderBenchLibrary : public qix::Library
{
public:
    PixelEncoderBenchLibrary() { declare<PixelEncoderBenchService>(); }
    juce::String getName() const override { return "PixelEncoderBench"; }
};

graphics::PixelFormat encoderUyvyFormat()
{
    return graphics::PixelFormat(graphics::PixelColorSpace::yuvItu601, 0, graphics::PixelSubSampling::uyvy422,
                                 qix::BufferComponentType::int8, graphics::PixelCompression::none);
}

graphics::PixelFormat encoderYuv420Format()
{
    return graphics::PixelFormat(graphics::PixelColorSpace::yuvItu601, graphics::PixelFormat::planarFlag,
                                 graphics::PixelSubSampling::yuv420, qix::BufferComponentType::int8,
                                 graphics::PixelCompression::none);
}

struct PixelEncoderBenchContext : graphicsbench::RenderingBenchHost<PixelEncoderBenchService>
{
    PixelEncoderBenchContext() : RenderingBenchHost(new PixelEncoderBenchLibrary(), "pixel encoder bench")
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        const graphics::PixelFormat rgba(graphics::PixelColorSpace::rgba, 0, graphics::PixelSubSampling::none,
                                         qix::BufferComponentType::int8, graphics::PixelCompression::none);
        frame = std::make_unique<graphics::OwnedColor2dBuffer>(rgba, encoderFrameWidth, encoderFrameHeight);
        uint8_t* bytes = frame->beginWrite();
        for (uint64_t i = 0; i < frame->getDataSize(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        frame->endWrite(bytes);
        pixels = context->createColorPixel2dBuffer(frame.get(), false);
        texture.setPixelBuffer(pixels.get());
    }

    ~PixelEncoderBenchContext()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        texture.setPixelBuffer(nullptr);
        pixels = nullptr;
    }

    std::unique_ptr<graphics::OwnedColor2dBuffer> frame;
    qix::Ref<graphics::Pixel2dBuffer> pixels;
    kavel::Sampler2dTexture texture;
};

void encodeThroughTheEncoder(benchmark::State& state, const graphics::PixelFormat& format)
{
    PixelEncoderBenchContext& d = graphicsbench::getHost<PixelEncoderBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    {
        const auto encoder =
            kavel::TexturePixelEncoder::create(d.context.get(), format, encoderFrameWidth, encoderFrameHeight);
        uint64_t frameIndex = 1;
        for (auto _ : state)
        {
            // A frame starts from the render state the engine sets at each
            // frame: without primitive restart the quad's strip would draw a
            // third triangle over half the target.
            d.context->beginFrame({}, frameIndex++);
            d.context->resetRenderState();
            const std::vector<graphics::Color2dBuffer*> planes = encoder->encode(d.texture);
            if (planes.empty())
            {
                state.SkipWithError("nothing encoded");
                break;
            }
            benchmark::DoNotOptimize(planes.front());
        }
    }
    d.gl->resetStateCache();
}

void BM_Uyvy422ThroughTheEncoder(benchmark::State& state)
{
    encodeThroughTheEncoder(state, encoderUyvyFormat());
}

void BM_Yuv420ThroughTheEncoder(benchmark::State& state)
{
    encodeThroughTheEncoder(state, encoderYuv420Format());
}

// The full-target pass by hand: the texture at the pixel, opaque over black,
// through the inverse matrix, flipped to top row first.
const char* const encoderBenchVertexSource = "#version 330 core\n"
                                             "layout(location = 0) in vec2 position;\n"
                                             "out vec2 uv;\n"
                                             "void main() { uv = position * 0.5 + 0.5;\n"
                                             "  gl_Position = vec4(position, 0.0, 1.0); }\n";

#define ENCODER_BENCH_COMMON                                                                                           \
    "#version 330 core\n"                                                                                              \
    "uniform sampler2D frame; uniform mat4 matrix; uniform vec2 size;\n"                                               \
    "in vec2 uv;\n"                                                                                                    \
    "vec4 encoded() { vec4 c = clamp(texture(frame, vec2(uv.x, 1.0 - uv.y)), 0.0, 1.0);\n"                             \
    "  return vec4((matrix * vec4(c.rgb * c.a, 1.0)).rgb, 1.0); }\n"

const char* const uyvyEncoderSource =
    ENCODER_BENCH_COMMON "out vec4 color;\n"
                         "void main() { float odd = floor(fract(uv.x * size.x * 0.5) * 2.0); vec4 e = encoded();\n"
                         "  color = odd > 0.5 ? vec4(e.b, e.r, 0.0, 0.0) : vec4(e.g, e.r, 0.0, 0.0); }\n";

const char* const planarEncoderSource =
    ENCODER_BENCH_COMMON "layout(location = 0) out float plane0; layout(location = 1) out float plane1;\n"
                         "layout(location = 2) out float plane2;\n"
                         "void main() { vec4 e = encoded(); plane0 = e.r; plane1 = e.g; plane2 = e.b; }\n";

// Targets of one 8-bit format in one frame buffer, attachment i for target i.
// The attachments from `firstRenderbuffer` on are render buffers (into
// `renderbuffers`), the others textures (into `textures`, when given).
GLuint makeEncoderTargets(graphicsbench::RawGLObjects& objects, int count, int width, int height, GLint internalFormat,
                          GLenum format, std::vector<GLuint>* textures = nullptr, int firstRenderbuffer = INT_MAX,
                          std::vector<GLuint>* renderbuffers = nullptr)
{
    const graphics::GLEntryPoints& gl = objects.gl;
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    std::vector<GLenum> attachments;
    for (int i = 0; i < count; ++i)
    {
        attachments.push_back(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i));
        if (i >= firstRenderbuffer && renderbuffers != nullptr)
        {
            GLuint renderbuffer = 0;
            gl.GenRenderbuffers(1, &renderbuffer);
            gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            gl.RenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(internalFormat), width, height);
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachments.back(), GL_RENDERBUFFER, renderbuffer);
            renderbuffers->push_back(renderbuffer);
            continue;
        }
        const GLuint texture = objects.makeTexture();
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, attachments.back(), GL_TEXTURE_2D, texture, 0);
        if (textures != nullptr)
            textures->push_back(texture);
    }
    gl.DrawBuffers(count, attachments.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return framebuffer;
}

// One colour attachment of `source` into one of `target`.
void blitAttachment(const graphics::GLEntryPoints& gl, GLuint source, int from, GLuint target, int to, int width,
                    int height, int targetWidth, int targetHeight, GLenum filter)
{
    const GLenum only = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + to);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    gl.ReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + from));
    gl.DrawBuffers(1, &only);
    gl.BlitFramebuffer(0, 0, width, height, 0, 0, targetWidth, targetHeight, GL_COLOR_BUFFER_BIT, filter);
}

// The encoding pass by hand, drawn full frame into a frame buffer: its
// program, the frame quad, the sampler the texture's defaults ask for and the
// format's inverse colour matrix.
struct RawEncoderPass
{
    RawEncoderPass(graphicsbench::RawGLObjects& objects, PixelEncoderBenchContext& d, bool planar)
        : gl(objects.gl),
          program(objects.makeProgram(encoderBenchVertexSource, planar ? planarEncoderSource : uyvyEncoderSource)),
          array(objects.makeVertexArray(d.quad->getData(), d.quad->getDataSize(), 24, {{0, 2, 0}})),
          sampler(objects.makeLinearClampSampler()),
          matrix(glm::inverse((planar ? encoderYuv420Format() : encoderUyvyFormat()).getColorMatrix())),
          textureName(d.pixels->getTextureId())
    {
        gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 16.0f);
    }

    void draw(GLuint framebuffer) const
    {
        graphicsbench::beginClearedFrame(gl, framebuffer, encoderFrameWidth, encoderFrameHeight);
        gl.UseProgram(program);
        gl.Uniform1i(gl.GetUniformLocation(program, "frame"), 0);
        gl.Uniform2f(gl.GetUniformLocation(program, "size"), float(encoderFrameWidth), float(encoderFrameHeight));
        gl.UniformMatrix4fv(gl.GetUniformLocation(program, "matrix"), 1, GL_FALSE, &matrix[0][0]);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, textureName);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    }

    const graphics::GLEntryPoints& gl;
    const GLuint program;
    const GLuint array;
    const GLuint sampler;
    const glm::mat4 matrix;
    const GLuint textureName;
};

void encodeStraightToOpenGL(benchmark::State& state, bool planar)
{
    PixelEncoderBenchContext& d = graphicsbench::getHost<PixelEncoderBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    {
        graphicsbench::RawGLObjects objects(*d.gl);
        const graphics::GLEntryPoints& gl = objects.gl;
        const RawEncoderPass pass(objects, d, planar);
        if (!graphicsbench::isLinked(state, gl, pass.program))
            return;
        constexpr int w = encoderFrameWidth, h = encoderFrameHeight;
        const GLuint main = planar ? makeEncoderTargets(objects, 3, w, h, GL_R8, GL_RED)
                                   : makeEncoderTargets(objects, 1, w, h, GL_RG8, GL_RG);
        const GLuint chroma = planar ? makeEncoderTargets(objects, 2, w / 2, h / 2, GL_R8, GL_RED) : 0;
        std::vector<uint8_t> luma(static_cast<size_t>(w * h * 2)), blue(static_cast<size_t>(w * h / 4)),
            red(static_cast<size_t>(w * h / 4));
        for (auto _ : state)
        {
            pass.draw(main);
            gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, main);
            gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
            gl.ReadPixels(0, 0, w, h, planar ? GL_RED : GL_RG, GL_UNSIGNED_BYTE, luma.data());
            if (planar)
            {
                gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, chroma);
                for (int i = 0; i < 2; ++i)
                {
                    const GLenum only = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
                    gl.ReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT1 + i));
                    gl.DrawBuffers(1, &only);
                    gl.BlitFramebuffer(0, 0, w, h, 0, 0, w / 2, h / 2, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                }
                gl.BindFramebuffer(GL_READ_FRAMEBUFFER, chroma);
                gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
                gl.ReadPixels(0, 0, w / 2, h / 2, GL_RED, GL_UNSIGNED_BYTE, blue.data());
                gl.ReadBuffer(GL_COLOR_ATTACHMENT1);
                gl.ReadPixels(0, 0, w / 2, h / 2, GL_RED, GL_UNSIGNED_BYTE, red.data());
            }
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            benchmark::DoNotOptimize(luma.data());
        }
        gl.DeleteFramebuffers(1, &main);
        if (chroma != 0)
            gl.DeleteFramebuffers(1, &chroma);
    }
}

// The work the encoder's layout itself asks for, by hand, with none of the
// encoder's own code: the pass drawn into the frame-buffer renderer's
// single-sample frame buffer, resolved attachment by attachment into the one
// that is read, the chroma halved from there, and the planes downloaded from
// their textures. UYVY 4:2:2 renders into an RGBA8 texture read back as RG.
// This is the floor under the encoder's figure.
void encodeTheEncodersBareWork(benchmark::State& state, bool planar)
{
    PixelEncoderBenchContext& d = graphicsbench::getHost<PixelEncoderBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    std::vector<GLuint> renderbuffers;
    {
        graphicsbench::RawGLObjects objects(*d.gl);
        const graphics::GLEntryPoints& gl = objects.gl;
        const RawEncoderPass pass(objects, d, planar);
        if (!graphicsbench::isLinked(state, gl, pass.program))
            return;
        constexpr int w = encoderFrameWidth, h = encoderFrameHeight;
        const int planes = planar ? 3 : 1;
        const GLint internalFormat = planar ? GL_R8 : GL_RGBA8;
        const GLenum format = planar ? GL_RED : GL_RGBA;
        // The chroma targets are render buffers in both frame buffers.
        const GLuint drawn =
            makeEncoderTargets(objects, planes, w, h, internalFormat, format, nullptr, 1, &renderbuffers);
        std::vector<GLuint> read;
        const GLuint resolved =
            makeEncoderTargets(objects, planes, w, h, internalFormat, format, &read, 1, &renderbuffers);
        const GLuint chroma = planar ? makeEncoderTargets(objects, 2, w / 2, h / 2, GL_R8, GL_RED, &read) : 0;
        std::vector<uint8_t> luma(static_cast<size_t>(w * h * 2)), blue(static_cast<size_t>(w * h / 4)),
            red(static_cast<size_t>(w * h / 4));
        for (auto _ : state)
        {
            pass.draw(drawn);
            for (int i = 0; i < planes; ++i)
                blitAttachment(gl, drawn, i, resolved, i, w, h, w, h, GL_NEAREST);
            for (int i = 0; planar && i < 2; ++i)
                blitAttachment(gl, resolved, 1 + i, chroma, i, w, h, w / 2, h / 2, GL_LINEAR);
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
            gl.BindTexture(GL_TEXTURE_2D, read[0]);
            gl.GetTexImage(GL_TEXTURE_2D, 0, planar ? GL_RED : GL_RG, GL_UNSIGNED_BYTE, luma.data());
            if (planar)
            {
                gl.BindTexture(GL_TEXTURE_2D, read[1]);
                gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, blue.data());
                gl.BindTexture(GL_TEXTURE_2D, read[2]);
                gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
            }
            benchmark::DoNotOptimize(luma.data());
        }
        for (const GLuint framebuffer : {drawn, resolved, chroma})
            if (framebuffer != 0)
                gl.DeleteFramebuffers(1, &framebuffer);
        for (const GLuint renderbuffer : renderbuffers)
            gl.DeleteRenderbuffers(1, &renderbuffer);
    }
}

void BM_Uyvy422BareWorkOfTheEncoder(benchmark::State& state)
{
    encodeTheEncodersBareWork(state, false);
}

void BM_Yuv420BareWorkOfTheEncoder(benchmark::State& state)
{
    encodeTheEncodersBareWork(state, true);
}

void BM_Uyvy422StraightToOpenGL(benchmark::State& state)
{
    encodeStraightToOpenGL(state, false);
}

void BM_Yuv420StraightToOpenGL(benchmark::State& state)
{
    encodeStraightToOpenGL(state, true);
}

BENCHMARK(BM_Uyvy422ThroughTheEncoder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Uyvy422BareWorkOfTheEncoder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Uyvy422StraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Yuv420ThroughTheEncoder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Yuv420BareWorkOfTheEncoder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Yuv420StraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
