#pragma once

// The ray-traced module's drawing fixture: the layer plug-in with a sky map
// of the tests' own, frames of a renderable drawn under a camera into a
// float target with depth, and the camera's projections as the renderer
// receives them (mapped onto the window's unit square).

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <graphics/GLGraphicsContext.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace raytracedtest
{
// Answers the direction looked up, brought from [-1, 1] into [0, 1], with the
// scale of the lookup times 1000 as alpha.
class DirectionTestMap : public kavel::DirectionalMap
{
    QIX_CLASS(DirectionTestMap, DirectionalMap, .abstract = false,
              .attributes = {{"shaderSourceCode", "\"#include \\\"DirectionalMap.kglsl\\\"\n"
                                                  "struct DirectionTestMap : DirectionalMap {\n"
                                                  "  vec4 compute(vec3 direction, float scale) {\n"
                                                  "    return vec4(direction * 0.5 + 0.5, scale * 1000.0); } };\n\""}})
};

// The sky box's default generator, as the tests have it: its own direction
// map, or none.
class SkyTestMapGenerator : public kavel::DirectionalMapGenerator
{
public:
    SkyTestMapGenerator() { map.setOwner(this); }

    kavel::DirectionalMap* getDirectionalMap() override { return answersNone ? nullptr : &map; }

    DirectionTestMap map;
    bool answersNone = false;

    QIX_CLASS(SkyTestMapGenerator, DirectionalMapGenerator, .name = "SkyDirectionalMapGenerator")
};

class RayTracedTestClasses : public qix::Library
{
public:
    RayTracedTestClasses()
    {
        declare<DirectionTestMap>();
        declare<SkyTestMapGenerator>();
    }
    juce::String getName() const override { return "RayTracedTest"; }
};

inline glm::mat4 windowed(const glm::mat4& projection)
{
    return kavel::Frustum::getImageBiasMatrix() * projection;
}

inline glm::mat4 perspectiveProjection()
{
    return windowed(glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f));
}

inline glm::mat4 orthographicProjection()
{
    return windowed(glm::ortho(-2.0f, 2.0f, -2.0f, 2.0f, 0.1f, 100.0f));
}

// One frame of a camera.
struct Shot
{
    glm::mat4 projection = perspectiveProjection();
    glm::mat4 view{1.0f};
    int width = 64;
    int height = 64;
};

// What a frame shows, rows from the bottom, and its depth buffer (cleared to 1).
struct Frame
{
    std::vector<glm::vec4> pixels;
    std::vector<float> depths;
    int width = 0;

    glm::vec4 at(int x, int row) const { return pixels[static_cast<size_t>(row * width + x)]; }
    float depthAt(int x, int row) const { return depths[static_cast<size_t>(row * width + x)]; }
};

class RayTracedTest : public elementtest::ElementTest
{
public:
    static void TearDownTestSuite()
    {
        ElementTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new RayTracedTestClasses());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    template <class T>
    static qix::Ref<T> make(const juce::String& className)
    {
        qix::Class* c = qix::findClass(className);
        EXPECT_NE(c, nullptr) << className;
        return qix::Ref<T>(c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr);
    }

    // The renderables drawn in order under the camera by the pass, into a
    // transparent float target with a depth buffer.
    Frame draw(const std::vector<kavel::Renderable*>& renderables, const Shot& shot,
               kavel::LayerInterpreter& interpreter)
    {
        Frame frame;
        frame.width = shot.width;
        gpu().resetRenderState();
        frame.pixels = offscreentest::drawFrame(
            gpu(), shot.width, shot.height, glm::vec4(0.0f),
            [&](kavel::ConcreteGraphicsRenderer& renderer) {
                renderer.setCamera(shot.projection, shot.view, nullptr);
                for (kavel::Renderable* renderable : renderables)
                    renderable->render3d(renderer, interpreter);
            },
            graphics::PixelType::hdr32Bits, &frame.depths);
        return frame;
    }

    Frame draw(kavel::Renderable& renderable, const Shot& shot)
    {
        layertest::TestLayerInterpreter interpreter;
        return draw({&renderable}, shot, interpreter);
    }

    static int countDrawn(const Frame& frame)
    {
        int drawn = 0;
        for (const glm::vec4& p : frame.pixels)
            drawn += p.a > 0.0f ? 1 : 0;
        return drawn;
    }

    static int countDepthWritten(const Frame& frame)
    {
        int written = 0;
        for (float d : frame.depths)
            written += d < 1.0f ? 1 : 0;
        return written;
    }

    // The unit direction of the camera ray through the centre of the pixel
    // (x, row from the bottom), in world space.
    static glm::vec3 rayDirection(const Shot& shot, int x, int row)
    {
        const glm::vec2 window((x + 0.5f) / shot.width, 1.0f - (row + 0.5f) / shot.height);
        const glm::vec4 screen = glm::inverse(shot.projection) * glm::vec4(window, 0.0f, 1.0f);
        return glm::normalize(glm::vec3(glm::inverse(shot.view) * glm::vec4(glm::vec3(screen), 0.0f)));
    }

    static glm::vec3 cameraPosition(const Shot& shot) { return glm::vec3(glm::inverse(shot.view)[3]); }
};
} // namespace raytracedtest
