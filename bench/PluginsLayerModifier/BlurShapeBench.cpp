// The star and hexagonal blur shapes' passes over a 480 x 270 picture (a
// 1920 x 1080 canvas at the blur's default quarter resolution), 15 steps 4
// canvas pixels apart, into 8-bit targets, against hand-written OpenGL
// programs taking the same taps, in the same run (run under xvfb-run):
//
// - the star: eight fading branches of 16 taps and the pixel, bright taps
//   favoured, in one pass; its parameters (scale, rotation, the highlights'
//   power and amount, the eight branch weights) are uniforms on both sides,
//   not constants the compiler could fold;
// - the hexagonal blur: a first pass of two one-sided 16-tap blurs into two
//   targets at once, then a second pass of two more one-sided blurs over
//   them.
//
// The picture has straight alpha, as the down-sampling pass hands it over.
// Both sides read it and the passes' pictures linearly, clamped, without
// anisotropic filtering, and start every frame from the engine's reset
// render state; the raw sides come six times: reading plainly, with
// explicit gradients (the pixel's own), with those and the weights read
// from a texture buffer, with the gradients and the kernel's length from a
// uniform (a loop the compiler cannot unroll), as the SDK's shared texture
// read chooses its gradients (the caller's when both are given, else the
// tap position's own) with the weights from a texture buffer, and wholly as
// the shared read takes a tap: in the shapes' coordinates, whose y runs down
// the picture, turned over for the bottom-to-top picture before the read.
// Only the last does all of the shared read's work: where the tap position
// is read as given, Mesa's compiler makes the choice of gradients almost
// free; with the position turned over, as the read turns it, the choice
// costs what it costs the shapes. The step programs are made for the
// kernel's length, as the raw sides' loops are. Once, outside the timings,
// every raw side's picture is checked against the shape's. No side's first
// draw is timed. Every frame ends with glFinish; the ratios within one run
// are what count.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter='Star|Hexagonal'

#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>
#include <Plugins/Layer/Modifier/Blur/BlurTextures.h>

#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <graphics/ColorBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/PixelFormat.h>
#include <graphics/SamplingParameters.h>

#include <qix/core/ClassRegistry.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int passWidth = 480;
constexpr int passHeight = 270;
constexpr float distanceX = 4.0f / 1920.0f;
constexpr float distanceY = 4.0f / 1080.0f;

// The picture the shapes blur, as the down-sampling pass would hand it over.
struct ShapeBenchPicture
{
    explicit ShapeBenchPicture(graphics::GraphicsContext& context)
    {
        graphics::PixelFormat format = graphics::PixelFormat::createStandard(true);
        format.flags.setValue(format.getFlags() & ~graphics::PixelFormat::premultipliedFlag, false);
        image = std::make_unique<graphics::OwnedColor2dBuffer>(format, passWidth, passHeight);
        uint8_t* bytes = image->beginWrite();
        for (int64_t i = 0; i < int64_t(passWidth) * passHeight * 4; ++i)
            bytes[i] = (i % 4) == 3 ? 255 : static_cast<uint8_t>((i * 7) ^ (i / 1920));
        image->endWrite(bytes);
        pixels = context.createColorPixel2dBuffer(image.get(), false);
        texture.sampler.samplingParameters.anisotropy.setValue(1, false);
        texture.setPixelBuffer(pixels.get());
    }

    ~ShapeBenchPicture()
    {
        texture.setPixelBuffer(nullptr);
        pixels = nullptr;
    }

    std::unique_ptr<graphics::OwnedColor2dBuffer> image;
    qix::Ref<graphics::Pixel2dBuffer> pixels;
    kavel::Sampler2dTexture texture;
};

// The pass's picture as it stands in the frame buffer bound, RGBA8 row by row
// from the bottom.
std::vector<uint8_t> readPassPicture(const graphics::GLEntryPoints& gl)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(passWidth) * passHeight * 4, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, passWidth, passHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// The shape's frames, timed; or, with `lastFrame`, one frame drawn after the
// untimed first and read back, outside the state's timing loop.
void shapeThroughTheSdk(benchmark::State& state, const char* shapeClass, std::vector<uint8_t>* lastFrame = nullptr)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphics::GraphicsContext* context = d.context.get();
    ShapeBenchPicture picture(*context);
    qix::Class* c = qix::findClass(shapeClass);
    const qix::Ref<qix::Object> made(c != nullptr ? c->createObject() : nullptr);
    auto* shape = dynamic_cast<kavel::BlurShape*>(made.get());
    if (shape == nullptr)
    {
        state.SkipWithError("no shape");
        return;
    }
    graphics::SamplingParameters linear;
    linear.anisotropy.setValue(1, false);
    if (auto* onePass = dynamic_cast<kavel::BlurShape1d*>(shape))
    {
        onePass->getRenderer().initialize(context, onePass, "bench blur", false);
        onePass->getRenderer().setSamplingParameters(linear);
    }
    else if (auto* twoPasses = dynamic_cast<kavel::BlurShape2d*>(shape))
    {
        twoPasses->getFirstPassRenderer().initialize(context, twoPasses, "bench Blur-X", false);
        twoPasses->getSecondPassRenderer().initialize(context, twoPasses, "bench Blur-Y", false);
        twoPasses->getFirstPassRenderer().setSamplingParameters(linear);
        twoPasses->getSecondPassRenderer().setSamplingParameters(linear);
    }
    graphics::FrameBufferParameters parameters(passWidth, passHeight);
    parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                    graphics::PixelComponents::colorWithAlpha, graphics::PixelType::clamped8Bits, false,
                                    true, graphics::CubeFace::positiveX);
    qix::Float32Buffer kernel;
    kernel.resize(16, false);
    if (!shape->computeKernel(kernel))
    {
        state.SkipWithError("no kernel");
        return;
    }
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    const auto drawFrame = [&] {
        context->resetRenderState();
        kavel::Texture* blurred = shape->applyBlur(parameters, &picture.texture, kernel, {distanceX, distanceY});
        gl.Finish();
        return blurred != nullptr;
    };
    // The programs' first draw, generated and compiled, is not timed.
    if (!drawFrame())
    {
        state.SkipWithError("no frame buffer");
        return;
    }
    if (lastFrame != nullptr)
    {
        // The picture of the shape's last pass.
        kavel::FrameBufferRenderer& last = dynamic_cast<kavel::BlurShape2d*>(shape) != nullptr
                                               ? dynamic_cast<kavel::BlurShape2d*>(shape)->getSecondPassRenderer()
                                               : dynamic_cast<kavel::BlurShape1d*>(shape)->getRenderer();
        if (drawFrame() && last.bindFrameBuffer())
        {
            *lastFrame = readPassPicture(gl);
            last.endRender(-1);
        }
        d.gl->resetStateCache();
        shape->onUnload();
        return;
    }
    for (auto _ : state)
        if (!drawFrame())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
    shape->onUnload();
    state.counters["taps"] = std::string(shapeClass) == "StarBlurShape" ? 8 * 16 + 1 : 4 * 16;
}

void BM_StarBlurShapeThroughTheSdk(benchmark::State& state)
{
    shapeThroughTheSdk(state, "StarBlurShape");
}

void BM_HexagonalBlurShapeThroughTheSdk(benchmark::State& state)
{
    shapeThroughTheSdk(state, "HexagonalBlurShape");
}

const char* const shapeBenchVertexSource =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); "
    "}\n";

// How a raw side reads: plainly, with explicit gradients, with those and the
// weights from a texture buffer, with those and the kernel's length from a
// uniform, or as the SDK's shared texture read does with the weights from a
// texture buffer, as the step shaders read theirs.
enum class ShapeBenchRead
{
    plain,
    withGradients,
    withGradientsAndKernelBuffer,
    withGradientsAndUniformLength,
    asTheSharedRead,
    asTheSharedReadInTheShapesCoordinates
};

bool readsInTheShapesCoordinates(ShapeBenchRead read)
{
    return read == ShapeBenchRead::asTheSharedReadInTheShapesCoordinates;
}

bool readsTheKernelBuffer(ShapeBenchRead read)
{
    return read == ShapeBenchRead::withGradientsAndKernelBuffer || read == ShapeBenchRead::asTheSharedRead
           || read == ShapeBenchRead::asTheSharedReadInTheShapesCoordinates;
}

// `here()` is the pixel's position in the coordinates the taps are taken in,
// `at` reads a tap given there.
std::string shapeBenchSample(ShapeBenchRead read)
{
    std::string at;
    if (read == ShapeBenchRead::plain)
        at = "vec4 at(sampler2D s, vec2 p) { return texture(s, p); }\n";
    else if (read == ShapeBenchRead::asTheSharedRead)
        at = "vec4 at(sampler2D s, vec2 p) {\n"
             "  vec2 x = dFdx(uv), y = dFdy(uv);\n"
             "  bool given = x != vec2(0.0) && y != vec2(0.0);\n"
             "  return textureGrad(s, p, given ? x : dFdx(p), given ? y : dFdy(p));\n"
             "}\n";
    else if (read == ShapeBenchRead::asTheSharedReadInTheShapesCoordinates)
        // As the shared read takes a tap: the caller's gradients of the
        // shapes' coordinates (the second one negated, as the fragment's
        // coordinates hold it), the picture's y turned over, the gradients
        // given or else the tap's own.
        at = "vec4 at(sampler2D s, vec2 q) {\n"
             "  vec2 x = dFdx(here()), y = -dFdy(here());\n"
             "  x.y = -x.y;\n"
             "  y.y = -y.y;\n"
             "  vec2 p = vec2(q.x, 1.0 - q.y);\n"
             "  bool given = x != vec2(0.0) && y != vec2(0.0);\n"
             "  return textureGrad(s, p, given ? x : dFdx(p), given ? y : dFdy(p));\n"
             "}\n";
    else
        at = "vec4 at(sampler2D s, vec2 p) { return textureGrad(s, p, dFdx(uv), dFdy(uv)); }\n";
    at = (readsInTheShapesCoordinates(read) ? "vec2 here() { return vec2(uv.x, 1.0 - uv.y); }\n"
                                            : "vec2 here() { return uv; }\n")
         + at;
    if (readsTheKernelBuffer(read))
        return at
               + "uniform samplerBuffer kernel;\n"
                 "int entries() { return 16; }\n"
                 "float weight(int i) { return texelFetch(kernel, i).x; }\n";
    if (read == ShapeBenchRead::withGradientsAndUniformLength)
        return at
               + "uniform int entryCount;\n"
                 "int entries() { return entryCount; }\n"
                 "float weight(int i) { return 1.0 / 16.0; }\n";
    return at
           + "int entries() { return 16; }\n"
             "float weight(int i) { return 1.0 / 16.0; }\n";
}

std::string starSource(ShapeBenchRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform vec2 size;\n"
           "uniform float scale, rotation, highlights, amount;\n"
           "uniform float branches[8];\n"
           "out vec4 result;\n"
           + shapeBenchSample(read)
           + "void main() {\n"
             "  vec4 sum = at(picture, here()), count = vec4(1.0);\n"
             "  const float h = 0.70710678;\n"
             "  vec2 directions[8] = vec2[8](vec2(0.0, -1.0), vec2(h, -h), vec2(1.0, 0.0), vec2(h, h),\n"
             "                               vec2(0.0, 1.0), vec2(-h, h), vec2(-1.0, 0.0), vec2(-h, -h));\n"
             "  mat2 turn = mat2(cos(rotation), -sin(rotation), sin(rotation), cos(rotation));\n"
             "  for (int b = 0; b < 8; ++b) {\n"
             "    vec2 step = -branches[b] * (scale * size * (directions[b] * turn));\n"
             "    int n = entries();\n"
             "    for (int i = 0; i < n; ++i) {\n"
             "      float coefficient = 1.0 - float(i) / float(n - 1);\n"
             "      vec4 color = at(picture, here() + float(i) * step);\n"
             "      vec4 weight = mix(vec4(1.0), vec4(pow(color.rgb, vec3(highlights)), 1.0), amount);\n"
             "      sum += coefficient * weight * color;\n"
             "      count += coefficient * weight;\n"
             "    }\n"
             "  }\n"
             "  result = sum / count;\n"
             "}\n";
}

std::string hexagonalFirstSource(ShapeBenchRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform vec2 size;\n"
           "layout(location = 0) out vec4 color0;\n"
           "layout(location = 1) out vec4 color1;\n"
           + shapeBenchSample(read)
           + "vec4 blur(vec2 direction) {\n"
             "  vec4 sum = vec4(0.0);\n"
             "  for (int i = 0; i < entries(); ++i) sum += weight(i) * at(picture, here() + float(i) * direction);\n"
             "  return sum;\n"
             "}\n"
             "void main() {\n"
             "  vec4 first = blur(vec2(0.0, size.y));\n"
             "  vec4 second = blur(vec2(0.8660254 * size.x, -0.5 * size.y));\n"
             "  color0 = first;\n"
             "  color1 = (first + second) / 2.0;\n"
             "}\n";
}

std::string hexagonalSecondSource(ShapeBenchRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D first, second;\n"
           "uniform vec2 size;\n"
           "out vec4 result;\n"
           + shapeBenchSample(read)
           + "void main() {\n"
             "  vec4 a = vec4(0.0), b = vec4(0.0);\n"
             "  for (int i = 0; i < entries(); ++i) {\n"
             "    a += weight(i) * at(first, here() + float(i) * vec2(0.8660254 * size.x, -0.5 * size.y));\n"
             "    b += weight(i) * at(second, here() + float(i) * vec2(-0.8660254 * size.x, -0.5 * size.y));\n"
             "  }\n"
             "  result = (a + 2.0 * b) / 3.0;\n"
             "}\n";
}

void shapeStraightToOpenGL(benchmark::State& state, bool hexagonal, ShapeBenchRead read,
                           std::vector<uint8_t>* lastFrame = nullptr)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const std::string firstSource = hexagonal ? hexagonalFirstSource(read) : starSource(read);
    const GLuint first = objects.makeProgram(shapeBenchVertexSource, firstSource.c_str());
    const std::string secondSource = hexagonalSecondSource(read);
    const GLuint second = hexagonal ? objects.makeProgram(shapeBenchVertexSource, secondSource.c_str()) : 0;
    if (!graphicsbench::isLinked(state, gl, first) || (hexagonal && !graphicsbench::isLinked(state, gl, second)))
        return;
    const auto target = objects.makeColorTarget(passWidth, passHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const auto result = objects.makeColorTarget(passWidth, passHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // The hexagonal first pass's second picture, on the same frame buffer.
    const GLuint other = objects.makeTexture();
    if (hexagonal)
    {
        gl.BindTexture(GL_TEXTURE_2D, other);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, passWidth, passHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, other, 0);
        const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        gl.DrawBuffers(2, both);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    const GLuint picture = objects.makeTexture();
    {
        ShapeBenchPicture pixels(*d.context);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        const uint8_t* bytes = pixels.image->beginRead();
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, passWidth, passHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes);
        pixels.image->endRead(bytes);
    }
    const GLuint sampler = objects.makeLinearClampSampler();
    // The kernel the shape computes, in a texture buffer on unit 2.
    qix::Float32Buffer kernel;
    kernel.resize(16, false);
    if (hexagonal)
        kavel::fillUniformKernel(kernel);
    else
        kavel::fillGaussianKernel(kernel);
    const GLuint kernelBuffer = objects.makeBuffer();
    gl.BindBuffer(GL_TEXTURE_BUFFER, kernelBuffer);
    gl.BufferData(GL_TEXTURE_BUFFER, 16 * sizeof(float), kernel.getData(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_TEXTURE_BUFFER, 0);
    const GLuint kernelTexture = objects.makeTexture();
    gl.BindTexture(GL_TEXTURE_BUFFER, kernelTexture);
    gl.TexBuffer(GL_TEXTURE_BUFFER, GL_R32F, kernelBuffer);
    gl.BindTexture(GL_TEXTURE_BUFFER, 0);
    const bool kernelRead = readsTheKernelBuffer(read);
    // The step's y runs down the picture in the shapes' texture coordinates
    // and up it in the raw programs' own.
    const float stepY = readsInTheShapesCoordinates(read) ? distanceY : -distanceY;
    const auto bindKernel = [&](GLuint program) {
        if (read == ShapeBenchRead::withGradientsAndUniformLength)
            gl.Uniform1i(gl.GetUniformLocation(program, "entryCount"), 16);
        if (!kernelRead)
            return;
        gl.Uniform1i(gl.GetUniformLocation(program, "kernel"), 2);
        gl.ActiveTexture(GL_TEXTURE2);
        gl.BindTexture(GL_TEXTURE_BUFFER, kernelTexture);
    };
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    const auto bind = [&](int unit, GLuint texture) {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(static_cast<GLuint>(unit), sampler);
    };
    const auto drawFrame = [&] {
        graphicsbench::beginClearedFrame(gl, target.framebuffer, passWidth, passHeight);
        gl.UseProgram(first);
        gl.Uniform1i(gl.GetUniformLocation(first, "picture"), 0);
        gl.Uniform2f(gl.GetUniformLocation(first, "size"), distanceX, stepY);
        bindKernel(first);
        if (!hexagonal)
        {
            // The shape's defaults.
            gl.Uniform1f(gl.GetUniformLocation(first, "scale"), 1.0f);
            gl.Uniform1f(gl.GetUniformLocation(first, "rotation"), 0.0f);
            gl.Uniform1f(gl.GetUniformLocation(first, "highlights"), 5.0f);
            gl.Uniform1f(gl.GetUniformLocation(first, "amount"), 0.95f);
            for (int b = 0; b < 8; ++b)
                gl.Uniform1f(gl.GetUniformLocation(first, ("branches[" + std::to_string(b) + "]").c_str()), 1.0f);
        }
        bind(0, picture);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        if (hexagonal)
        {
            graphicsbench::beginClearedFrame(gl, result.framebuffer, passWidth, passHeight);
            gl.UseProgram(second);
            gl.Uniform1i(gl.GetUniformLocation(second, "first"), 0);
            gl.Uniform1i(gl.GetUniformLocation(second, "second"), 1);
            gl.Uniform2f(gl.GetUniformLocation(second, "size"), distanceX, stepY);
            bindKernel(second);
            bind(0, target.texture);
            bind(1, other);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
            gl.BindSampler(1, 0);
            gl.ActiveTexture(GL_TEXTURE0);
        }
        if (kernelRead)
        {
            gl.ActiveTexture(GL_TEXTURE2);
            gl.BindTexture(GL_TEXTURE_BUFFER, 0);
            gl.ActiveTexture(GL_TEXTURE0);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    // The programs' first draw, compiled by the driver, is not timed.
    drawFrame();
    if (lastFrame != nullptr)
    {
        drawFrame();
        gl.BindFramebuffer(GL_FRAMEBUFFER, hexagonal ? result.framebuffer : target.framebuffer);
        *lastFrame = readPassPicture(gl);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    for (auto _ : state)
        drawFrame();
    state.counters["taps"] = hexagonal ? 4 * 16 : 8 * 16 + 1;
}

void BM_StarBlurStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, false, ShapeBenchRead::plain);
}

void BM_StarBlurWithGradientsStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, false, ShapeBenchRead::withGradients);
}

void BM_StarBlurWithGradientsAndKernelBufferStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, false, ShapeBenchRead::withGradientsAndKernelBuffer);
}

void BM_StarBlurWithGradientsAndUniformLengthStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, false, ShapeBenchRead::withGradientsAndUniformLength);
}

void BM_StarBlurAsTheSharedReadStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, false, ShapeBenchRead::asTheSharedRead);
}

void BM_StarBlurAsTheSharedReadInTheShapesCoordinatesStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, false, ShapeBenchRead::asTheSharedReadInTheShapesCoordinates);
}

void BM_HexagonalBlurStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, true, ShapeBenchRead::plain);
}

void BM_HexagonalBlurWithGradientsStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, true, ShapeBenchRead::withGradients);
}

void BM_HexagonalBlurWithGradientsAndKernelBufferStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, true, ShapeBenchRead::withGradientsAndKernelBuffer);
}

void BM_HexagonalBlurWithGradientsAndUniformLengthStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, true, ShapeBenchRead::withGradientsAndUniformLength);
}

void BM_HexagonalBlurAsTheSharedReadStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, true, ShapeBenchRead::asTheSharedRead);
}

void BM_HexagonalBlurAsTheSharedReadInTheShapesCoordinatesStraightToOpenGL(benchmark::State& state)
{
    shapeStraightToOpenGL(state, true, ShapeBenchRead::asTheSharedReadInTheShapesCoordinates);
}

// Once, outside the timings: every raw side's picture is the shape's, within
// one step of rounding.
void shapeFramesAgree(benchmark::State& state, const char* shapeClass, bool hexagonal)
{
    std::vector<uint8_t> byTheShape;
    shapeThroughTheSdk(state, shapeClass, &byTheShape);
    for (const ShapeBenchRead read :
         {ShapeBenchRead::plain, ShapeBenchRead::withGradients, ShapeBenchRead::withGradientsAndKernelBuffer,
          ShapeBenchRead::withGradientsAndUniformLength, ShapeBenchRead::asTheSharedRead,
          ShapeBenchRead::asTheSharedReadInTheShapesCoordinates})
    {
        std::vector<uint8_t> byHand;
        shapeStraightToOpenGL(state, hexagonal, read, &byHand);
        if (!graphicsbench::framesAgree(state, byTheShape, byHand, 0.0, "the shape's"))
            return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(byTheShape.data());
}

void BM_StarBlurFramesAgree(benchmark::State& state)
{
    shapeFramesAgree(state, "StarBlurShape", false);
}

void BM_HexagonalBlurFramesAgree(benchmark::State& state)
{
    shapeFramesAgree(state, "HexagonalBlurShape", true);
}

BENCHMARK(BM_StarBlurShapeThroughTheSdk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StarBlurStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StarBlurWithGradientsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StarBlurWithGradientsAndKernelBufferStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_StarBlurWithGradientsAndUniformLengthStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_StarBlurAsTheSharedReadStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StarBlurAsTheSharedReadInTheShapesCoordinatesStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_HexagonalBlurShapeThroughTheSdk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HexagonalBlurStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HexagonalBlurWithGradientsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HexagonalBlurWithGradientsAndKernelBufferStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_HexagonalBlurWithGradientsAndUniformLengthStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_HexagonalBlurAsTheSharedReadStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HexagonalBlurAsTheSharedReadInTheShapesCoordinatesStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_StarBlurFramesAgree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_HexagonalBlurFramesAgree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace
