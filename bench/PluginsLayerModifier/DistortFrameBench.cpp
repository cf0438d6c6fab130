// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) through a distort modifier at its
// defaults in its generator's stack (polar coordinates; swirl with its sine
// function), drawn through Layer::render3d into a 1920 x 1080 frame buffer,
// against one raw OpenGL program per modifier doing the same mapping, mask
// mix (a white mask texture's red) and repeat wrapping on the same picture
// with the same sampler (trilinear, no anisotropy), in the same run (run
// under xvfb-run). Each raw program reads three ways: with the implicit
// derivatives of a plain lookup; with the transform's own derivative
// columns as explicit gradients; and through a copy of the modifier's
// shared texture read (explicit gradients, every wrap mode folded), which
// is the side the modifier is held to, once with the wrap modes as constants
// the compiler folds and once as a uniform, as the modifier gives them. The
// swirl has one more shared-read side with uniform wrap modes whose function
// too takes its settings and the strength as uniforms and evaluates them as
// the parametric function's sources do, where the others fold a sine of
// fixed bounds: it does the modifier's work. Every frame starts from the
// engine's reset render state (the modifier's side) or a blended frame set
// up by hand (the raw sides) and ends with glFinish; the ratios within one
// run are what count.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter=Distort

#include "ModifierFrameBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::makeModifier;
using modifierbench::ModifierFrameBenchContext;
using modifierbench::uploadBenchPicture;

void drawDistortedImageLayerFrames(benchmark::State& state, const char* className,
                                   std::vector<uint8_t>* lastFrame = nullptr)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifierbench::ImageLayerFrame scene(d);
    if (scene.problem.isNotEmpty())
    {
        state.SkipWithError(scene.problem.toRawUTF8());
        return;
    }
    const qix::Ref<kavel::LayerModifier> modifier = makeModifier(className, "{}");
    if (modifier.get() == nullptr)
    {
        state.SkipWithError("the modifier could not be made");
        return;
    }
    scene.getGenerator().modifiers.append(modifier.get(), false);
    for (auto _ : state)
    {
        if (!scene.drawFrame())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
    }
    if (lastFrame != nullptr)
        *lastFrame = scene.readFrame();
}

void BM_DistortImageLayerThroughPolarCoordinates(benchmark::State& state)
{
    drawDistortedImageLayerFrames(state, "PolarCoordinatesLayerModifier");
}

void BM_DistortImageLayerThroughSwirl(benchmark::State& state)
{
    drawDistortedImageLayerFrames(state, "SwirlLayerModifier");
}

// The mappings by hand, in the texture space of the layer's chain (y runs
// down): each answers the read point and its derivatives along the window
// axes.
const char* const polarMapping = "vec3 polar(vec3 c) {\n"
                                 "  vec2 p = c.xy / c.z * 2.0 - 1.0;\n"
                                 "  float l = length(p);\n"
                                 "  return vec3(atan(p.y, p.x) / 6.28318530718 + 0.5, l, 1.0);\n"
                                 "}\n"
                                 "void mapping(vec3 c, vec3 dx, vec3 dy, out vec2 p, out vec2 gx, out vec2 gy) {\n"
                                 "  vec3 q = polar(c);\n"
                                 "  gx = ((polar(c + 0.001 * dx) - q) / 0.001).xy;\n"
                                 "  gy = ((polar(c + 0.001 * dy) - q) / 0.001).xy;\n"
                                 "  p = q.xy;\n"
                                 "}\n";

// A swirl by hand: the read point turned about the centre of the ellipse's
// frame by the strength times the function of the distance, and its
// derivatives; `declarations` come first, `evaluation` sets the function's
// value and derivative at the distance x.
std::string swirlMappingWith(const char* declarations, const char* evaluation)
{
    return std::string("uniform mat3 ellipse;\n") + declarations
           + "void mapping(vec3 c, vec3 dx, vec3 dy, out vec2 p, out vec2 gx, out vec2 gy) {\n"
             "  vec3 ldx = ellipse * dx;\n"
             "  vec3 ldy = ellipse * dy;\n"
             "  vec3 l = ellipse * c;\n"
             "  float x = length(l.xy / l.z);\n"
             "  float value;\n"
             "  float derivative;\n"
           + evaluation
           + "  float a = value * strength;\n"
             "  float ad = derivative * strength;\n"
             "  float co = cos(a);\n"
             "  float si = sin(a);\n"
             "  mat3 back = inverse(ellipse);\n"
             "  vec3 r = back * vec3(co * l.x - si * l.y, si * l.x + co * l.y, l.z);\n"
             "  gx = (back * vec3(co * ad * ldx.x, -si * ad * ldx.y, 0.0)).xy;\n"
             "  gy = (back * vec3(si * ad * ldy.x, co * ad * ldy.y, 0.0)).xy;\n"
             "  p = r.xy / r.z;\n"
             "}\n";
}

// The default swirl: 5 degrees times a sine from -1 to 1 over the distance
// in the frame of a centred circle of size 0.75 on the 16:9 canvas.
const std::string swirlMapping = swirlMappingWith("const float strength = 0.0872664626;\n",
                                                  "  x = clamp(x, 0.0, 1.0);\n"
                                                  "  float shape = (1.0 - cos(6.28318530718 * x)) * 0.5;\n"
                                                  "  value = mix(-1.0, 1.0, shape);\n"
                                                  "  derivative = 2.0 * sin(6.28318530718 * x) * 3.14159265359;\n");

// The same swirl with its function evaluated as the modifier's chain does:
// the parametric function's settings (period, offset, phase, repetitions,
// wrap mode, bounds and inversion) and the strength as uniforms, each step
// of the function (input wrapped and phased, the sine shape, the output
// rescaled) as its sources write it.
const std::string swirlMappingWithUniformFunction = swirlMappingWith(
    "uniform float strength;\n"
    "uniform float functionPhase;\n"
    "uniform float functionOffset;\n"
    "uniform float functionPeriod;\n"
    "uniform int functionWrapMode;\n"
    "uniform int functionRepetitions;\n"
    "uniform float functionMinimum;\n"
    "uniform float functionMaximum;\n"
    "uniform bool functionInverse;\n"
    "float applyFunctionWrapMode(float f) {\n"
    "  if (functionWrapMode == 1) return f - floor(f);\n"
    "  if (functionWrapMode == 2) {\n"
    "    float h = f * 0.5;\n"
    "    float m = (h - floor(h)) * 2.0;\n"
    "    return m <= 1.0 ? m : 2.0 - m;\n"
    "  }\n"
    "  return clamp(f, 0.0, 1.0);\n"
    "}\n"
    "float computeShapeInput(float x) {\n"
    "  if (abs(functionPeriod) < 0.001) return 0.0;\n"
    "  float f = applyFunctionWrapMode(float(functionRepetitions) * x / functionPeriod + functionOffset);\n"
    "  if (functionPhase != 0.5) {\n"
    "    if (f < functionPhase) f = f * 0.5 / functionPhase;\n"
    "    else if (functionPhase != 1.0) f = 1.0 - (1.0 - f) * 0.5 / (1.0 - functionPhase);\n"
    "  }\n"
    "  return f;\n"
    "}\n"
    "void computeScalarAndDerivative(float x, out float y, out float derivative) {\n"
    "  float f = computeShapeInput(x);\n"
    "  float shapeValue = (1.0 - cos(6.283185482 * f)) / 2.0;\n"
    "  float shapeDerivative = sin(6.283185482 * f) * 3.14159265359;\n"
    "  y = mix(functionMinimum, functionMaximum, functionInverse ? 1.0 - shapeValue : shapeValue);\n"
    "  derivative = (shapeValue < 0.0 || shapeValue > 1.0 ? 0.0 : functionMaximum - functionMinimum) * "
    "shapeDerivative;\n"
    "}\n",
    "  computeScalarAndDerivative(x, value, derivative);\n");

// One raw program: the mapping mixed with the unmoved position by the
// mask's red, repeated on every side, read plainly or with the mapping's
// gradients.
enum class Read
{
    plain,
    withGradients,
    asTheSharedRead,
    asTheSharedReadWithUniformWrapModes
};

// The shared texture read of the modifier's chain, by hand: the window
// derivatives as explicit gradients when the transform gives none, and
// every wrap mode folded (repeat, mirror, hold, blur and the constants),
// as the position modifier's input read does. The picture's rows run from
// the top here, so the read's flip of y is left out.
const char* const sharedRead =
    "vec4 sampleAt(mat3 c) {\n"
    "  bool given = c[0] != vec3(0.0, 0.0, 0.0) && c[1] != vec3(0.0, 0.0, 0.0);\n"
    "  vec2 gradientX = given ? c[0].xy : dFdx(c[2].xy);\n"
    "  vec2 gradientY = given ? c[1].xy : dFdy(c[2].xy);\n"
    "  return textureGrad(picture, c[2].xy, gradientX, gradientY);\n"
    "}\n"
    "vec4 constantColor(int wrapMode) {\n"
    "  if (wrapMode == 0) return vec4(0.0, 0.0, 0.0, 0.0);\n"
    "  if (wrapMode == 1) return vec4(0.0, 0.0, 0.0, 1.0);\n"
    "  return vec4(1.0, 1.0, 1.0, 1.0);\n"
    "}\n"
    "vec4 readWithWrapModes(mat3 coordinates, ivec4 wrapModes) {\n"
    "  vec2 p = coordinates[2].xy / coordinates[2].z;\n"
    "  bvec2 low = lessThan(p, vec2(0.0, 0.0));\n"
    "  bvec2 outside = bvec2(low.x || p.x > 1.0, low.y || p.y > 1.0);\n"
    "  ivec2 mode = ivec2(low.x ? wrapModes.z : wrapModes.w, low.y ? wrapModes.x : wrapModes.y);\n"
    "  vec2 v = mix(p, 1.0 - p, low);\n"
    "  vec2 whole = floor(v);\n"
    "  vec2 part = v - whole;\n"
    "  vec2 mirrored = mix(part, 1.0 - part, notEqual(mod(whole, 2.0), vec2(0.0, 0.0)));\n"
    "  vec2 held = min(vec2(1.0, 1.0), v);\n"
    "  bvec2 repeats = equal(mode, ivec2(3, 3));\n"
    "  bvec2 mirrors = equal(mode, ivec2(4, 4));\n"
    "  bvec2 holds = bvec2((mode.x == 5 || mode.x == 6), (mode.y == 5 || mode.y == 6));\n"
    "  vec2 folded = mix(mix(mix(v, held, holds), mirrored, mirrors), part, repeats);\n"
    "  folded = mix(folded, 1.0 - folded, low);\n"
    "  vec2 moved = mix(p, folded, outside);\n"
    "  bvec2 blurs = bvec2(outside.x && mode.x == 6, outside.y && mode.y == 6);\n"
    "  vec3 s = vec3(mix(vec2(1.0, 1.0), pow(vec2(10.0, 10.0), 2.0 * v - 0.5), blurs), 1.0);\n"
    "  vec4 color = sampleAt(mat3(coordinates[0] * s, coordinates[1] * s, vec3(moved, 1.0)));\n"
    "  bool constantY = outside.y && mode.y < 3;\n"
    "  bool constantX = outside.x && mode.x < 3;\n"
    "  if (constantY || constantX) color = constantColor(constantY ? mode.y : mode.x);\n"
    "  return color;\n"
    "}\n";

void drawMappingByHand(benchmark::State& state, const char* mapping, Read read, const glm::mat3& ellipse,
                       std::vector<uint8_t>* lastFrame = nullptr)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const std::string fragment =
        std::string("#version 330 core\n"
                    "in vec2 uv;\n"
                    "uniform sampler2D picture;\n"
                    "uniform sampler2D mask;\n"
                    "out vec4 result;\n")
        + mapping + (read == Read::plain || read == Read::withGradients ? "" : sharedRead)
        + (read == Read::asTheSharedReadWithUniformWrapModes ? "uniform ivec4 wrapModes;\n" : "")
        + "void main() {\n"
          "  vec3 c = vec3(uv.x, 1.0 - uv.y, 1.0);\n"
          "  vec3 dx = vec3(dFdx(c.xy), 0.0);\n"
          "  vec3 dy = vec3(dFdy(c.xy), 0.0);\n"
          "  vec2 p, gx, gy;\n"
          "  mapping(c, dx, dy, p, gx, gy);\n"
          "  float m = texture(mask, uv).r;\n"
        + (read == Read::plain           ? "  result = texture(picture, fract(mix(c.xy, p, m)));\n"
           : read == Read::withGradients ? "  result = textureGrad(picture, fract(mix(c.xy, p, m)), gx, gy);\n"
                                         : std::string("  result = readWithWrapModes(mat3(mix(dx, vec3(gx, 0.0), m), "
                                                       "mix(dy, vec3(gy, 0.0), m), vec3(mix(c.xy, p, m), 1.0)), ")
                                               + (read == Read::asTheSharedRead ? "ivec4(3)" : "wrapModes") + ");\n")
        + "}\n";
    const GLuint program =
        objects.makeProgram("#version 330 core\n"
                            "layout(location = 0) in vec2 position;\n"
                            "out vec2 uv;\n"
                            "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n",
                            fragment.c_str());
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint texture = uploadBenchPicture(objects);
    const GLuint maskTexture = objects.makeTexture();
    {
        const uint8_t white[4] = {255, 255, 255, 255};
        gl.BindTexture(GL_TEXTURE_2D, maskTexture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint maskSampler = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program, "mask"), 1);
    const GLint ellipseAt = gl.GetUniformLocation(program, "ellipse");
    // Repeat on every side, as the modifier's wrap modes are set, but given
    // as the modifier gives them: a uniform the compiler cannot fold.
    gl.Uniform4i(gl.GetUniformLocation(program, "wrapModes"), 3, 3, 3, 3);
    // The default swirl's strength (5 degrees) and function settings, for
    // the mapping that takes them as uniforms.
    gl.Uniform1f(gl.GetUniformLocation(program, "strength"), 0.0872664626f);
    gl.Uniform1f(gl.GetUniformLocation(program, "functionPhase"), 0.5f);
    gl.Uniform1f(gl.GetUniformLocation(program, "functionOffset"), 0.0f);
    gl.Uniform1f(gl.GetUniformLocation(program, "functionPeriod"), 1.0f);
    gl.Uniform1i(gl.GetUniformLocation(program, "functionWrapMode"), 1);
    gl.Uniform1i(gl.GetUniformLocation(program, "functionRepetitions"), 1);
    gl.Uniform1f(gl.GetUniformLocation(program, "functionMinimum"), -1.0f);
    gl.Uniform1f(gl.GetUniformLocation(program, "functionMaximum"), 1.0f);
    gl.Uniform1i(gl.GetUniformLocation(program, "functionInverse"), 0);
    const auto draw = [&] {
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        if (ellipseAt >= 0)
            gl.UniformMatrix3fv(ellipseAt, 1, GL_FALSE, &ellipse[0][0]);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(0, sampler);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, maskTexture);
        gl.BindSampler(1, maskSampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    // A frame to compare is drawn once, outside the state's timing loop.
    if (lastFrame != nullptr)
    {
        draw();
        *lastFrame = modifierbench::readRawFrame(gl, framebuffer);
        return;
    }
    for (auto _ : state)
        draw();
}

// Into the frame of the default swirl's circle on the 16:9 canvas: centre
// (0.5, 0.5), size 0.75, y flipped as the ellipse's own transform does.
glm::mat3 defaultSwirlEllipse()
{
    const glm::mat3 forward(glm::vec3(0.75f, 0.0f, 0.0f), glm::vec3(0.0f, -0.75f, 0.0f), glm::vec3(0.5f, 0.5f, 1.0f));
    return glm::inverse(forward);
}

void BM_DistortPolarCoordinatesStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, polarMapping, Read::plain, glm::mat3(1.0f));
}

void BM_DistortPolarCoordinatesWithGradientsStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, polarMapping, Read::withGradients, glm::mat3(1.0f));
}

void BM_DistortPolarCoordinatesAsTheSharedReadStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, polarMapping, Read::asTheSharedRead, glm::mat3(1.0f));
}

void BM_DistortPolarCoordinatesAsTheSharedReadWithUniformWrapModesStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, polarMapping, Read::asTheSharedReadWithUniformWrapModes, glm::mat3(1.0f));
}

void BM_DistortSwirlStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, swirlMapping.c_str(), Read::plain, defaultSwirlEllipse());
}

void BM_DistortSwirlWithGradientsStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, swirlMapping.c_str(), Read::withGradients, defaultSwirlEllipse());
}

void BM_DistortSwirlAsTheSharedReadStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, swirlMapping.c_str(), Read::asTheSharedRead, defaultSwirlEllipse());
}

void BM_DistortSwirlAsTheSharedReadWithUniformWrapModesStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, swirlMapping.c_str(), Read::asTheSharedReadWithUniformWrapModes, defaultSwirlEllipse());
}

void BM_DistortSwirlWithUniformFunctionAsTheSharedReadWithUniformWrapModesStraightToOpenGL(benchmark::State& state)
{
    drawMappingByHand(state, swirlMappingWithUniformFunction.c_str(), Read::asTheSharedReadWithUniformWrapModes,
                      defaultSwirlEllipse());
}

// Once, outside the timings: the hand-drawn frame with gradients is the
// modifier's but for the pixels where a mapping jumps (the polar angle's
// seam, the repeat's edges), whose reads may land on either side. A second
// mapping, when given, is read with uniform wrap modes.
void drawFramesAgreeing(benchmark::State& state, const char* className, const char* mapping, const glm::mat3& ellipse,
                        const char* mappingWithUniforms = nullptr)
{
    std::vector<uint8_t> byTheModifier;
    drawDistortedImageLayerFrames(state, className, &byTheModifier);
    struct Side
    {
        const char* mapping;
        Read read;
    };
    std::vector<Side> sides = {{mapping, Read::asTheSharedRead}, {mapping, Read::asTheSharedReadWithUniformWrapModes}};
    if (mappingWithUniforms != nullptr)
        sides.push_back({mappingWithUniforms, Read::asTheSharedReadWithUniformWrapModes});
    for (const Side& side : sides)
    {
        std::vector<uint8_t> byHand;
        drawMappingByHand(state, side.mapping, side.read, ellipse, &byHand);
        if (!modifierbench::agrees(state, byTheModifier, byHand, 0.01))
            return;
    }
}

void BM_DistortPolarCoordinatesFramesAgree(benchmark::State& state)
{
    drawFramesAgreeing(state, "PolarCoordinatesLayerModifier", polarMapping, glm::mat3(1.0f));
}

void BM_DistortSwirlFramesAgree(benchmark::State& state)
{
    drawFramesAgreeing(state, "SwirlLayerModifier", swirlMapping.c_str(), defaultSwirlEllipse(),
                       swirlMappingWithUniformFunction.c_str());
}

BENCHMARK(BM_DistortImageLayerThroughPolarCoordinates)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortPolarCoordinatesStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortPolarCoordinatesWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_DistortPolarCoordinatesAsTheSharedReadStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_DistortPolarCoordinatesAsTheSharedReadWithUniformWrapModesStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_DistortImageLayerThroughSwirl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortSwirlStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortSwirlWithGradientsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortSwirlAsTheSharedReadStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortSwirlAsTheSharedReadWithUniformWrapModesStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_DistortSwirlWithUniformFunctionAsTheSharedReadWithUniformWrapModesStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_DistortPolarCoordinatesFramesAgree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DistortSwirlFramesAgree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace
