#pragma once

// The effect module's drawing suites: the layer fixture with the layer
// plug-in, its layer placed on a square of the target, and the effects made
// through their classes with their declared defaults.

#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Effect/BorderLayerRendererEffect.h>
#include <Plugins/Layer/Effect/TextureLayerRendererEffects.h>
#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/Type/VectorMath.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace effecttest
{
using layertest::Rgba;

class EffectDrawing : public layertest::LayerTest
{
public:
    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
    }

    void SetUp() override
    {
        LayerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        placement = layertest::put<layertest::TreeTestPlacement>(single->placement);
        placeLayer(glm::mat3(1.0f));
    }

    // The layer's unit square onto the middle half of the target, turned by
    // the angle about its centre.
    static glm::mat3 middleSquare(float turn = 0.0f)
    {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f));
        m = glm::rotate(m, turn, glm::vec3(0.0f, 0.0f, 1.0f));
        m = glm::scale(m, glm::vec3(0.5f, 0.5f, 1.0f));
        m = glm::translate(m, glm::vec3(-0.5f, -0.5f, 0.0f));
        return kavel::mat4ToXYHomography(m);
    }

    void placeLayer(const glm::mat3& homography) { placement->homography.setMatrix(homography); }

    // An effect made through its class, with its declared defaults, as the
    // renderer's last effect.
    template <class T>
    T* addEffect()
    {
        qix::Object* made = T::getStaticClass()->createObject();
        T* effect = qix::Object::castTo<T>(made);
        if (effect == nullptr)
        {
            delete made;
            return nullptr;
        }
        single->effects.append(effect, true);
        return effect;
    }

    // One frame of side × side in float RGBA, rows from the top.
    std::vector<glm::vec4> renderFloatLayer()
    {
        const std::vector<glm::vec4> read = layertest::drawFrame(
            gpu(), side, side, glm::vec4(0.0f),
            [&](kavel::GraphicsRenderer& renderer) { layer->render3d(renderer, interpreter); },
            graphics::PixelType::hdr32Bits);
        std::vector<glm::vec4> pixels(read.size());
        for (size_t k = 0; k < read.size(); ++k)
            pixels[k] = read[(side - 1 - k / side) * side + k % side];
        return pixels;
    }

    layertest::TreeTestPlacement* placement = nullptr;
};
} // namespace effecttest
