// One 1920 x 1080 UYVY frame per iteration, uploaded and drawn decoded into a
// 1920 x 1080 target: through the upload ring (its staging buffer to its GPU
// buffer) and the UYVY decoder in the dialect program, and straight to OpenGL
// (glTexSubImage2D from the same bytes, a hand-written program doing the same
// two texel fetches and matrix), in the same run (under xvfb-run). Each frame
// ends with glFinish; the ratio of the two is what counts.

#include "GraphicsBenchHost.h"

#include <KavelSDK/Graphics/PixelDecoder/DecoderTexture.h>
#include <KavelSDK/Graphics/PixelDecoder/MultiPixel2dBufferVector.h>
#include <KavelSDK/Graphics/PixelDecoder/PixelDecoderBinding.h>

#include <graphics/ColorBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Library.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int decoderFrameWidth = 1920;
constexpr int decoderFrameHeight = 1080;

class PixelDecoderBenchVertex : public qix::Object
{
    QIX_CLASS(PixelDecoderBenchVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"struct PixelDecoderBenchIn { vec2 position; vec4 color; };\n"
                              "struct PixelDecoderBenchOut { vec4 position; vec2 uv; };\n"
                              "struct PixelDecoderBenchVertex { PixelDecoderBenchOut kglslMain(PixelDecoderBenchIn v) "
                              "{\n"
                              "  PixelDecoderBenchOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

class PixelDecoderBenchStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Texture> texture;

    QIX_CLASS(PixelDecoderBenchStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"PixelDecoderBenchVertex.kglsl\\\"\n"
                              "#include \\\"Texture.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct PixelDecoderBenchStage { Texture texture;\n"
                              "  ColorFragmentOutputAttributes kglslMain(PixelDecoderBenchOut v) {\n"
                              "    mat3 c = mat3(vec3(dFdx(v.uv), 0.0), vec3(dFdy(v.uv), 0.0), vec3(v.uv, 1.0));\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = texture.compute(c);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(texture)}})
};

class PixelDecoderBenchLibrary : public qix::Library
{
public:
    PixelDecoderBenchLibrary()
    {
        declare<PixelDecoderBenchVertex>();
        declare<PixelDecoderBenchStage>();
    }
    juce::String getName() const override { return "PixelDecoderBench"; }
};

graphics::PixelFormat uyvyFormat()
{
    return graphics::PixelFormat(graphics::PixelColorSpace::yuvItu601, 0, graphics::PixelSubSampling::uyvy422,
                                 qix::BufferComponentType::int8, graphics::PixelCompression::none);
}

struct PixelDecoderBenchContext : graphicsbench::GraphicsBenchHost
{
    PixelDecoderBenchContext() : GraphicsBenchHost(new PixelDecoderBenchLibrary())
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        frame = std::make_unique<graphics::OwnedColor2dBuffer>(uyvyFormat(), decoderFrameWidth, decoderFrameHeight);
        uint8_t* bytes = frame->beginWrite();
        for (uint64_t i = 0; i < frame->getDataSize(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        frame->endWrite(bytes);
        ring = std::make_unique<kavel::MultiPixel2dBufferVector>(context.get(), 3, 0,
                                                                 kavel::MultiPixel2dBufferVector::mainMemory);
        ring->update({frame.get()});
        // The producer's copies, as a capture leaves them in the slots.
        for (uint64_t slot = 0; slot < ring->numSlots; ++slot)
            frame->copyTo(*ring->getColor2dBuffers(slot)[0], false);
        decoder = kavel::createPixelDecoder(uyvyFormat(), decoderFrameWidth, decoderFrameHeight);
        stage.texture.set(decoder.texture.get(), false);
        parameters = std::make_unique<graphics::FrameBufferParameters>(decoderFrameWidth, decoderFrameHeight);
        parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::PixelComponents::colorWithAlpha, graphics::PixelType::clamped8Bits,
                                         true, true, 0);
    }

    ~PixelDecoderBenchContext()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        stage.texture.set(nullptr, false);
        decoder.release();
        ring.reset();
    }

    std::unique_ptr<graphics::OwnedColor2dBuffer> frame;
    std::unique_ptr<kavel::MultiPixel2dBufferVector> ring;
    kavel::PixelDecoderBinding decoder;
    PixelDecoderBenchVertex vertex;
    PixelDecoderBenchStage stage;
    std::unique_ptr<graphics::FrameBufferParameters> parameters;
};

void BM_UyvyFrameThroughTheRingAndDecoder(benchmark::State& state)
{
    PixelDecoderBenchContext& d = graphicsbench::getHost<PixelDecoderBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    uint64_t frameIndex = 1, slot = 0;
    for (auto _ : state)
    {
        d.ring->upload(slot);
        d.decoder.bindBuffers(d.ring->getPixel2dBuffers(slot));
        slot = (slot + 1) % d.ring->numSlots;

        d.context->beginFrame({}, frameIndex++);
        graphics::GLFrameBuffer* target = d.context->createManagedFrameBuffer(*d.parameters, nullptr, "frame");
        target->bind();
        d.context->resetRenderState();
        bool changed = false;
        if (!d.context->bindShaderProgram(&d.vertex, nullptr, &d.stage, nullptr, nullptr, changed))
        {
            state.SkipWithError("the dialect program could not be bound");
            break;
        }
        d.context->drawArrays(&d.arrays, graphics::PrimitiveType::triangles, 0, 6);
        target->unbind();
        d.context->releaseManagedFrameBuffer(target);
        d.gl->finish();
    }
}

// The decoder written by hand: the pair's two texels fetched exactly (edges
// clamped), luma by the column's parity, the format's matrix.
const char* const uyvyDecoderSource = "#version 330 core\n"
                                      "uniform sampler2D frame; uniform vec2 size; uniform mat4 matrix;\n"
                                      "in vec2 uv; out vec4 color;\n"
                                      "vec4 fetch(int column, int row) {\n"
                                      "  ivec2 last = textureSize(frame, 0) - ivec2(1, 1);\n"
                                      "  return texelFetch(frame, clamp(ivec2(column, row), ivec2(0, 0), last), 0); }\n"
                                      "void main() {\n"
                                      "  float odd = floor(fract(uv.x * size.x * 0.5) * 2.0);\n"
                                      "  vec2 t = fract(uv);\n"
                                      "  int first = int(t.x * size.x - odd); int row = int(t.y * size.y);\n"
                                      "  vec4 a = fetch(first, row); vec4 b = fetch(first + 1, row);\n"
                                      "  color = matrix * vec4(odd == 1.0 ? b.g : a.g, a.r, b.r, 1.0); }\n";

void BM_UyvyFrameStraightToOpenGL(benchmark::State& state)
{
    PixelDecoderBenchContext& d = graphicsbench::getHost<PixelDecoderBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram("#version 330 core\n"
                                               "layout(location = 0) in vec2 position;\n"
                                               "out vec2 uv;\n"
                                               "void main() { uv = position * 0.5 + 0.5;\n"
                                               "  gl_Position = vec4(position, 0.0, 1.0); }\n",
                                               uyvyDecoderSource);
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const GLuint framebuffer =
        objects.makeColorTarget(decoderFrameWidth, decoderFrameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint array = objects.makeVertexArray(d.quad->getData(), d.quad->getDataSize(), 24, {{0, 2, 0}});
    // As the ring's GPU buffer stores the plane: RGBA texels from two
    // channels.
    const GLuint texture = objects.makeTexture();
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, decoderFrameWidth, decoderFrameHeight, 0, GL_RG, GL_UNSIGNED_BYTE,
                  nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    // What a default sampler of the decoder asks for.
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 16.0f);
    const glm::mat4 matrix = uyvyFormat().getColorMatrix();
    const uint8_t* bytes = d.frame->beginRead();
    for (auto _ : state)
    {
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, decoderFrameWidth, decoderFrameHeight, GL_RG, GL_UNSIGNED_BYTE, bytes);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, decoderFrameWidth, decoderFrameHeight);
        gl.UseProgram(program);
        gl.Uniform1i(gl.GetUniformLocation(program, "frame"), 0);
        gl.Uniform2f(gl.GetUniformLocation(program, "size"), float(decoderFrameWidth), float(decoderFrameHeight));
        gl.UniformMatrix4fv(gl.GetUniformLocation(program, "matrix"), 1, GL_FALSE, &matrix[0][0]);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    d.frame->endRead(bytes);
}

BENCHMARK(BM_UyvyFrameThroughTheRingAndDecoder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_UyvyFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
