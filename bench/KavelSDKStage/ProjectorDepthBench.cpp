// A video projector's depth map of a stage of 20 plane surfaces at
// 1920 × 1080, rendered anew every frame, in one run (under xvfb-run), on the
// tests' whole rendering start: each surface a plane of one quad, placed by
// its world matrix in a 5 × 4 grid across the projector's view 6 m ahead,
// drawn depth only in plain white into the projector's depth target (a
// 24-bit depth texture and no colour), then the driver's finish.
//
// Against it, on the same context and in the same run:
// - the OpenGL calls the depth renderer makes for those planes, issued by
//   hand: its depth target made as the renderer makes it, the colour mask
//   off, per surface the uniform-colour program bound, its matrix and colour
//   uniforms set, its vertex array bound and the depth state set, one quad
//   drawn (the baseline; goal: the depth map within 1.3 times it);
// - the 20 quads drawn depth only through one bare program with only the
//   matrix changing (reported beside it).

#include "KavelSDK/Engine/EngineTestSupport.h"
#include "KavelSDK/VideoProcessor/ContentMapTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/Stage/VideoProjector.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsContext.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int mapWidth = 1920;
constexpr int mapHeight = 1080;
constexpr int depthColumns = 5;
constexpr int depthRows = 4;
constexpr int numPlanes = depthColumns * depthRows;

// The world matrix of plane i: 1 m wide, standing up facing the projector
// at the origin, in a cell of a grid 6 m ahead.
glm::mat4 planeMatrix(int i)
{
    const float x = -2.0f + 1.0f * static_cast<float>(i % depthColumns);
    const float y = -1.2f + 0.8f * static_cast<float>(i / depthColumns);
    const glm::mat4 placed = glm::translate(glm::mat4(1.0f), glm::vec3(x, y, -6.0f - 0.1f * static_cast<float>(i)));
    return glm::rotate(placed, 1.5707963f, glm::vec3(1.0f, 0.0f, 0.0f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.9f));
}

// The share of the bound target's pixels nearer than the far plane: both
// sides of the comparison cover the same pixels.
double coveredShare(const graphics::GLEntryPoints& gl)
{
    std::vector<float> depths(static_cast<size_t>(mapWidth) * mapHeight, 1.0f);
    gl.ReadPixels(0, 0, mapWidth, mapHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    size_t covered = 0;
    for (const float depth : depths)
        covered += depth < 1.0f ? 1 : 0;
    return static_cast<double>(covered) / static_cast<double>(depths.size());
}

class ProjectorDepthBenchRoot : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> children;

    QIX_CLASS(ProjectorDepthBenchRoot, Element, .members = {{QIX_MEMBER(children)}})
};

class ProjectorDepthWorld : public sdktest::WholeStartTest
{
public:
    ProjectorDepthWorld()
    {
        SetUp();
        startFullServices();
        if (program != nullptr && program->rendering() != nullptr)
            context = program->rendering()->graphicsContext.get();
    }
    ~ProjectorDepthWorld() override
    {
        if (task)
            task->space.clearRootElement();
        root = nullptr;
        task.reset();
        TearDown();
    }

    ProjectorDepthWorld(const ProjectorDepthWorld&) = delete;
    ProjectorDepthWorld& operator=(const ProjectorDepthWorld&) = delete;

    void TestBody() override {}

    template <class T, class V>
    static T* append(V& vector)
    {
        auto* made = static_cast<T*>(T::getStaticClass()->createObject());
        vector.append(made, false);
        return made;
    }

    // The stage of planes and the projector, live; one frame stepped.
    bool makeStage()
    {
        task = std::make_unique<enginetest::TestTask>();
        root = new ProjectorDepthBenchRoot();
        auto* setup = append<kavel::Setup>(root->children);
        projector = append<kavel::VideoProjector>(setup->stage.elements);
        projector->processor.processor.resolution.setResolution(mapWidth, mapHeight);
        for (int i = 0; i < numPlanes; ++i)
        {
            auto* surface = append<kavel::Surface>(setup->stage.elements);
            surface->placement.set(nullptr, false);
            auto* plane = new kavel::PlaneNodeGenerator();
            plane->size.setSize(1.0, 1.0, true);
            if (auto* geometry = dynamic_cast<kavel::PlaneGeometry*>(plane->getGeometryObject(true)))
                geometry->precision.setPrecision(1, 1, true);
            surface->geometry.set(plane, false);
            surface->worldMatrix.setMatrix(planeMatrix(i));
        }
        if (!task->space.setRootElement(root.get(), nullptr, true))
        {
            std::fprintf(stderr, "the stage's tree could not be made live\n");
            return false;
        }
        // The surfaces keep the matrices given here: the walk leaves the
        // projector's alone and they have no placement.
        for (int i = 1; i <= 2; ++i)
            nextFrame();
        for (int i = 0; i < setup->stage.elements.size(); ++i)
            if (auto* surface = qix::Object::castTo<kavel::Surface>(setup->stage.elements[i]))
                surface->worldMatrix.setMatrix(planeMatrix(i - 1));
        return renderDepth();
    }

    void nextFrame()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        context->resetRenderState();
        root->callUpdate(frame);
    }

    // A new frame's depth map, then the driver's finish.
    bool renderDepth()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        context->resetRenderState();
        const bool made = projector->getDepthMap() != nullptr;
        context->finish();
        return made;
    }

    graphics::GraphicsContext* context = nullptr;
    std::unique_ptr<enginetest::TestTask> task;
    qix::Ref<ProjectorDepthBenchRoot> root;
    kavel::VideoProjector* projector = nullptr;

protected:
    class ProjectorDepthBenchClasses : public processorcompotest::ProcessorCompoTestClasses
    {
    public:
        ProjectorDepthBenchClasses()
        {
            declare<enginetest::TestTask>();
            declare<ProjectorDepthBenchRoot>();
        }
    };
    qix::Library* makeTestClassesFirst() override { return new ProjectorDepthBenchClasses(); }
};

void BM_ProjectorDepthMap(benchmark::State& state)
{
    ProjectorDepthWorld world;
    if (world.context == nullptr)
    {
        state.SkipWithError("no rendering start");
        return;
    }
    if (!world.makeStage())
    {
        state.SkipWithError("the projector gave no depth map");
        return;
    }
    for (int i = 0; i < 3; ++i)
        world.renderDepth();
    for (auto _ : state)
        if (!world.renderDepth())
        {
            state.SkipWithError("no depth map");
            break;
        }
    state.counters["planes"] = numPlanes;
    kavel::VideoProjectorDepthRenderer& depth = world.projector->getDepthRenderer();
    if (depth.frameBuffer != nullptr && depth.frameBuffer->bind())
    {
        state.counters["covered"] = coveredShare(graphics::getCurrentGLFunctions(*world.context).getEntryPoints());
        depth.frameBuffer->unbind();
    }
}
BENCHMARK(BM_ProjectorDepthMap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

const char* const depthVertexSource = "#version 330 core\n"
                                      "layout(location = 0) in vec3 position;\n"
                                      "uniform mat4 modelViewProjection;\n"
                                      "void main() { gl_Position = modelViewProjection * vec4(position, 1.0); }\n";
const char* const depthFragmentSource = "#version 330 core\n"
                                        "uniform vec4 colour;\n"
                                        "out vec4 color;\n"
                                        "void main() { color = colour; }\n";

// The 20 quads by hand into a depth target made as the depth renderer makes
// it; `asTheRenderer` sets each plane's program, state and uniforms again
// before its draw, as the stage's depth render does.
void planesByHand(benchmark::State& state, bool asTheRenderer)
{
    ProjectorDepthWorld world;
    if (world.context == nullptr || !world.makeStage())
    {
        state.SkipWithError("no rendering start");
        return;
    }
    auto& functions = graphics::getCurrentGLFunctions(*world.context);
    const graphics::GLEntryPoints& gl = functions.getEntryPoints();
    const GLuint program = gl.CreateProgram();
    const GLuint vertex = graphicsbench::compileShader(functions, GL_VERTEX_SHADER, depthVertexSource);
    const GLuint fragment = graphicsbench::compileShader(functions, GL_FRAGMENT_SHADER, depthFragmentSource);
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    if (!graphicsbench::isLinked(state, gl, program))
        return;

    // The plane of one quad: x-z from -0.5 to 0.5.
    const float vertices[] = {-0.5f, 0.0f, -0.5f, 0.5f, 0.0f, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f};
    const GLuint indices[] = {0, 2, 1, 1, 2, 3};
    GLuint array = 0, buffers[2] = {};
    gl.GenVertexArrays(1, &array);
    gl.GenBuffers(2, buffers);
    gl.BindVertexArray(array);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    gl.BindVertexArray(0);

    // The depth renderer's target: a 24-bit depth texture, no colour.
    GLuint depthTarget = 0, frameBuffer = 0;
    gl.GenTextures(1, &depthTarget);
    gl.BindTexture(GL_TEXTURE_2D, depthTarget);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, mapWidth, mapHeight, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                  nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.GenFramebuffers(1, &frameBuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTarget, 0);
    gl.DrawBuffer(GL_NONE);
    gl.ReadBuffer(GL_NONE);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

    const GLint matrixLocation = gl.GetUniformLocation(program, "modelViewProjection");
    const GLint colourLocation = gl.GetUniformLocation(program, "colour");
    // The projector's projection into clip space.
    const glm::mat4 fromImage = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, -2.0f, 1.0f))
                                * glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f, -0.5f, 0.0f));
    const glm::mat4 viewProjection =
        fromImage * world.projector->getProjectionMatrix() * world.projector->getViewMatrix();
    std::array<glm::mat4, numPlanes> matrices{};
    for (int i = 0; i < numPlanes; ++i)
        matrices[static_cast<size_t>(i)] = viewProjection * planeMatrix(i);

    const auto renderFrame = [&] {
        gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        gl.Viewport(0, 0, mapWidth, mapHeight);
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LESS);
        gl.UseProgram(program);
        gl.BindVertexArray(array);
        gl.Uniform4f(colourLocation, 1.0f, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < numPlanes; ++i)
        {
            if (asTheRenderer)
            {
                gl.UseProgram(program);
                gl.BindVertexArray(array);
                gl.Uniform4f(colourLocation, 1.0f, 1.0f, 1.0f, 1.0f);
                gl.Enable(GL_DEPTH_TEST);
                gl.DepthMask(GL_TRUE);
                gl.Enable(GL_CULL_FACE);
                gl.CullFace(GL_BACK);
            }
            gl.UniformMatrix4fv(matrixLocation, 1, GL_FALSE, glm::value_ptr(matrices[static_cast<size_t>(i)]));
            gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        }
        gl.Disable(GL_CULL_FACE);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.Disable(GL_DEPTH_TEST);
        gl.BindVertexArray(0);
        gl.UseProgram(0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    for (int i = 0; i < 3; ++i)
        renderFrame();
    for (auto _ : state)
        renderFrame();
    state.counters["planes"] = numPlanes;
    gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    state.counters["covered"] = coveredShare(gl);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

    gl.DeleteFramebuffers(1, &frameBuffer);
    gl.DeleteTextures(1, &depthTarget);
    gl.DeleteVertexArrays(1, &array);
    gl.DeleteBuffers(2, buffers);
    gl.DeleteProgram(program);
    world.context->resetRenderState();
}

void BM_PlanesByHandAsTheDepthRenderer(benchmark::State& state)
{
    planesByHand(state, true);
}
BENCHMARK(BM_PlanesByHandAsTheDepthRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PlanesByHandBareDepthOnly(benchmark::State& state)
{
    planesByHand(state, false);
}
BENCHMARK(BM_PlanesByHandBareDepthOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
