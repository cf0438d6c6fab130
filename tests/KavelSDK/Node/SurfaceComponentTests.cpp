// Surface components with test component shaders: the mask each one hands
// its shader, the texture or directional map it feeds it, the hosted shader
// members reached through the component, and the resolution its map renders
// at inside a node renderer.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Node/NodeGeneratorTestSupport.h"
#include "KavelSDK/Node/NodeRendererTestSupport.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/ResolutionSource.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/SurfaceComponent.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Accepts every geometry.
class AnyTestMask : public kavel::VertexMask
{
    QIX_CLASS(AnyTestMask, VertexMask)
};

// Accepts only geometries with particle ages.
class AgesTestMask : public kavel::VertexMask
{
    QIX_CLASS(AgesTestMask, VertexMask, .attributes = {{"geometryRequirement", "\"ages\""}})
};

// A picture of its own, or none; it notes the resolution it measures
// against when asked for it.
class TexelsTestGenerator : public kavel::LayerGenerator
{
public:
    TexelsTestGenerator() { picture.setOwner(this); }

    kavel::Texture* getTexture() override
    {
        juce::String name;
        const kavel::Canvas* source = kavel::findResolutionSource(this, name);
        seenResolution = source != nullptr ? source->getResolution() : glm::vec2(0.0f);
        return answersNone ? nullptr : &picture;
    }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return seenResolution; }

    kavel::OwnedImageTexture picture;
    bool answersNone = false;
    glm::vec2 seenResolution{0.0f};

    QIX_CLASS(TexelsTestGenerator, LayerGenerator)
};

class MapTestDirectional : public kavel::DirectionalMap
{
    QIX_CLASS(MapTestDirectional, DirectionalMap, .abstract = false,
              .attributes = {{"shaderSourceCode", "\"#include \\\"DirectionalMap.kglsl\\\"\n"
                                                  "struct MapTestDirectional : DirectionalMap {\n"
                                                  "  vec4 compute(vec3 direction, float scale) { return vec4(1.0); "
                                                  "} };\n\""}})
};

// A map of its own, or none.
class MapTestGenerator : public kavel::DirectionalMapGenerator
{
public:
    MapTestGenerator() { map.setOwner(this); }

    kavel::DirectionalMap* getDirectionalMap() override { return answersNone ? nullptr : &map; }

    MapTestDirectional map;
    bool answersNone = false;

    QIX_CLASS(MapTestGenerator, DirectionalMapGenerator)
};

class ComponentTestLibrary : public renderertest::RendererTestLibrary
{
public:
    ComponentTestLibrary()
    {
        declare<AnyTestMask>();
        declare<AgesTestMask>();
        declare<TexelsTestGenerator>();
        declare<MapTestDirectional>();
        declare<MapTestGenerator>();
    }
    juce::String getName() const override { return "SurfaceComponentTest"; }
};

class SurfaceComponents : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new ComponentTestLibrary()); }

    template <class T>
    static qix::Ref<T> make(const juce::String& className)
    {
        qix::Class* c = qix::findClass(className);
        EXPECT_NE(c, nullptr) << className;
        return qix::Ref<T>(c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr);
    }

    static kavel::VertexMask* addMask(kavel::SurfaceComponent& component, const char* className, bool active)
    {
        auto* mask = qix::Object::castTo<kavel::VertexMask>(qix::findClass(className)->createObject());
        mask->activation.setValue(active ? qix::ActivationState::active : qix::ActivationState::inactive);
        component.masks.append(mask, false);
        return mask;
    }

    // The composite's masks by class, in order.
    static juce::StringArray compositeClasses(const kavel::SurfaceComponent& component)
    {
        juce::StringArray names;
        const auto& selection = component.getCompositeMask().masks;
        for (int i = 0; i < selection.getHeldCount(); ++i)
            names.add(selection.getHeldTarget(i)->getClass()->getName());
        return names;
    }

    kavel::DummyGraphicsRenderer renderer;
    generatortest::ChainTestGeometry geometry;
};

TEST_F(SurfaceComponents, MaskTheirShaderByTheActiveMasksThatAcceptTheGeometryAtTheirLevel)
{
    struct MaskCase
    {
        const char* className;
        bool active;
    };
    struct Case
    {
        const char* name;
        std::vector<MaskCase> masks;
        double level;
        juce::StringArray composite;
        double opacity;
    };
    const Case cases[] = {
        {"no mask: the full mask at the level", {}, 0.5, {"FullVertexMask"}, 0.5},
        {"only disabled masks: the full mask",
         {{"AnyTestMask", false}, {"AnyTestMask", false}},
         1.0,
         {"FullVertexMask"},
         1.0},
        {"a level of 1.5 contributes 1", {}, 1.5, {"FullVertexMask"}, 1.0},
        {"a mask refusing the geometry is left out",
         {{"AgesTestMask", true}, {"AnyTestMask", true}},
         0.25,
         {"AnyTestMask"},
         0.25},
        {"only refusing masks: the full mask", {{"AgesTestMask", true}}, 1.0, {"FullVertexMask"}, 1.0},
        {"the accepted active masks in order",
         {{"AnyTestMask", true}, {"AgesTestMask", false}, {"AnyTestMask", true}},
         0.75,
         {"AnyTestMask", "AnyTestMask"},
         0.75},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto component = make<kavel::SurfaceComponent>("SurfaceComponent(PlainTestComponentShader)");
        ASSERT_NE(component.get(), nullptr);
        for (const MaskCase& m : c.masks)
            addMask(*component, m.className, m.active);
        component->level.setValue(c.level, false);
        kavel::SurfaceComponentShader* shader = component->getShader(renderer, geometry);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->mask.get(), &component->getCompositeMask());
        EXPECT_EQ(compositeClasses(*component), c.composite);
        EXPECT_DOUBLE_EQ(component->getCompositeMask().opacity.getValue(), c.opacity);
        if (c.composite[0] == "FullVertexMask")
        {
            ASSERT_NE(component->getFullMask(), nullptr);
            EXPECT_EQ(component->getFullMask()->getOwner(), nullptr);
            EXPECT_DOUBLE_EQ(component->getFullMask()->opacity.getValue(), 1.0);
        }
    }
}

TEST_F(SurfaceComponents, MakeTheirShaderAndFullMaskOnceAndChangeTheSelectionOnlyWhenItDiffers)
{
    const auto component = make<kavel::SurfaceComponent>("SurfaceComponent(PlainTestComponentShader)");
    ASSERT_NE(component.get(), nullptr);
    kavel::SurfaceComponentShader* first = component->getShader(renderer, geometry);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getClass()->getName(), "PlainTestComponentShader");
    EXPECT_EQ(first->getOwner(), component.get());
    const kavel::VertexMask* full = component->getFullMask();
    const uint64_t changes = component->getCompositeMask().masks.getNumChanges();
    EXPECT_EQ(component->getShader(renderer, geometry), first);
    EXPECT_EQ(component->getFullMask(), full);
    EXPECT_EQ(component->getCompositeMask().masks.getNumChanges(), changes) << "the same selection, untouched";
    kavel::VertexMask* mask = addMask(*component, "AnyTestMask", true);
    EXPECT_EQ(component->getShader(renderer, geometry), first);
    EXPECT_EQ(component->getCompositeMask().masks.getHeldTarget(0), mask);
    EXPECT_EQ(component->getFullMask(), full) << "kept for later";
    EXPECT_EQ(component->getIntensityVariable(), &component->level);
}

TEST_F(SurfaceComponents, ALayerBasedComponentNeedsAMapAndItsTextureThisFrame)
{
    const auto component =
        make<kavel::LayerBasedSurfaceComponent>("LayerBasedSurfaceComponent(DiffuseTestComponentShader)");
    ASSERT_NE(component.get(), nullptr);
    auto* generator = new TexelsTestGenerator();
    component->map.set(generator, false);
    EXPECT_EQ(component->getContentElement(), generator);

    generator->answersNone = true;
    EXPECT_EQ(component->getShader(renderer, geometry), nullptr) << "no texture this frame";
    generator->answersNone = false;
    auto* shader =
        qix::Object::castTo<renderertest::DiffuseTestComponentShader>(component->getShader(renderer, geometry));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->texture.get(), generator->getOutputTexture());
    EXPECT_EQ(shader->mask.get(), &component->getCompositeMask());

    component->map.set(nullptr, false);
    EXPECT_EQ(component->getShader(renderer, geometry), nullptr) << "no map";
    EXPECT_EQ(component->getContentElement(), nullptr);
}

TEST_F(SurfaceComponents, ADirectionalMapComponentNeedsAMapGeneratorThatGivesAMap)
{
    const auto component =
        make<kavel::DirectionalMapBasedSurfaceComponent>("DirectionalMapBasedSurfaceComponent(MapTestComponentShader)");
    ASSERT_NE(component.get(), nullptr);
    component->map.set(nullptr, false);
    EXPECT_EQ(component->getShader(renderer, geometry), nullptr) << "no map";
    auto* generator = qix::Object::castTo<MapTestGenerator>(qix::findClass("MapTestGenerator")->createObject());
    ASSERT_NE(generator, nullptr);
    component->map.set(generator, false);
    generator->answersNone = true;
    EXPECT_EQ(component->getShader(renderer, geometry), nullptr) << "the generator gives none";
    generator->answersNone = false;
    auto* shader =
        qix::Object::castTo<kavel::DirectionalMapBasedSurfaceComponentShader>(component->getShader(renderer, geometry));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->map.get(), &generator->map);
    EXPECT_EQ(shader->mask.get(), &component->getCompositeMask());
}

TEST_F(SurfaceComponents, ScaleAndWrapModesLiveInTheShaderObjectAndAreSavedThroughTheComponent)
{
    const auto component =
        make<kavel::LayerBasedSurfaceComponent>("LayerBasedSurfaceComponent(DiffuseTestComponentShader)");
    ASSERT_NE(component.get(), nullptr);
    auto* scale = dynamic_cast<kavel::Size2d*>(component->getVariableByName("scale"));
    ASSERT_NE(scale, nullptr);
    auto* shader = qix::Object::castTo<kavel::LayerBasedSurfaceComponentShader>(component->getShaderIfMade());
    ASSERT_NE(shader, nullptr) << "reaching the member makes the shader object";
    EXPECT_EQ(scale, &shader->scale);
    EXPECT_EQ(scale->getOwner(), component.get()) << "its changes reach the component";
    EXPECT_EQ(component->getVariableByName("wrapModes"), &shader->wrapModes);
    EXPECT_EQ(shader->wrapModes.top.getValue(), kavel::FrameWrapMode::repeat);
    EXPECT_DOUBLE_EQ(scale->getWidthValue(), 1.0);

    scale->linked.setValue(false, true);
    scale->setSize(2.0, 3.0, true);
    shader->wrapModes.setAll(kavel::FrameWrapMode::mirroredRepeat);
    const qix::StatePtr saved = component->exportToState(false);
    ASSERT_NE(saved, nullptr);
    qix::testing::RecordingContext recorder;
    const auto loaded =
        make<kavel::LayerBasedSurfaceComponent>("LayerBasedSurfaceComponent(DiffuseTestComponentShader)");
    ASSERT_TRUE(loaded->loadFromState(recorder.context, *saved));
    auto* loadedShader = qix::Object::castTo<kavel::LayerBasedSurfaceComponentShader>(loaded->getShaderIfMade());
    ASSERT_NE(loadedShader, nullptr);
    EXPECT_DOUBLE_EQ(loadedShader->scale.getWidthValue(), 2.0);
    EXPECT_DOUBLE_EQ(loadedShader->scale.getHeightValue(), 3.0);
    EXPECT_EQ(loadedShader->wrapModes.left.getValue(), kavel::FrameWrapMode::mirroredRepeat);
}

TEST_F(SurfaceComponents, AMapInsideARendererRendersAtTheRenderersDefaultMapResolution)
{
    const qix::Ref<renderertest::ComponentsTestRenderer> nodeRenderer(
        qix::Object::castTo<renderertest::ComponentsTestRenderer>(
            qix::findClass("ComponentsTestRenderer")->createObject()));
    auto* component = qix::Object::castTo<kavel::LayerBasedSurfaceComponent>(
        qix::findClass("LayerBasedSurfaceComponent(DiffuseTestComponentShader)")->createObject());
    nodeRenderer->components.append(component, false);
    auto* generator = new TexelsTestGenerator();
    component->map.set(generator, false);

    ASSERT_NE(component->getShader(renderer, geometry), nullptr);
    EXPECT_EQ(generator->seenResolution, glm::vec2(1024.0f, 1024.0f));
    nodeRenderer->defaultMapResolution.setSize(256, 128, true);
    ASSERT_NE(component->getShader(renderer, geometry), nullptr);
    EXPECT_EQ(generator->seenResolution, glm::vec2(256.0f, 128.0f));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
