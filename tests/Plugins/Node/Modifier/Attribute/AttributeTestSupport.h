#pragma once

// The attribute modifiers on Mesa: the vertex-mask suites' whole start (tool
// functions, layer and node plug-ins), a test mask answering each vertex's
// horizontal texture coordinate, a test gradient, and the probe run through
// a node modifier's own mask-applying modifier between two test modifiers
// that carry scale and rotation in and out of the captured record.

#include "Plugins/Node/Mask/NodeMaskTestSupport.h"

#include <Plugins/Node/Modifier/Attribute/ColorModifiers.h>
#include <Plugins/Node/Modifier/Attribute/PointModifiers.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Tool/Function/ColorFunction.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace attributetest
{
using sdkshadertest::shaderSourceLiteral;
using vertexprobetest::ProbeVertex;

// The vertex's horizontal texture coordinate, unclamped.
class HorizontalTestVertexMask : public kavel::VertexMask
{
    QIX_CLASS(HorizontalTestVertexMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct HorizontalTestVertexMask : VertexMask
{
    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return vec3(attributes.texCoord.x, 0.0, 0.0);
    }
};
)")}})
};

// (x, 1 - x, 0, 1).
class TwoToneTestGradient : public kavel::ColorFunction
{
public:
    glm::vec4 computeColor(double x) const override
    {
        return {static_cast<float>(x), static_cast<float>(1.0 - x), 0.0f, 1.0f};
    }
    void fillKeyframes(kavel::KeyframeFunction& /*target*/) const override {}

    QIX_CLASS(TwoToneTestGradient, ColorFunction, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "ColorFunction.kglsl"
struct TwoToneTestGradient : ColorFunction
{
    vec4 computeColor(float x, float seed)
    {
        return vec4(x, 1.0 - x, 0.0, 1.0);
    }
};
)")}})
};

// Gives each vertex its bitangent as its scale and its tangent as its
// rotation, so that a probed vertex brings both in.
class AttributesInTestModifier : public kavel::VertexModifier
{
    QIX_CLASS(AttributesInTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct AttributesInTestModifier : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.scale = attributes.bitangent;
        attributes.rotation = attributes.tangent;
    }
};
)")}})
};

// Writes the scale into the normal and the rotation into the tangent, which
// the capture keeps.
class AttributesOutTestModifier : public kavel::VertexModifier
{
    QIX_CLASS(AttributesOutTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct AttributesOutTestModifier : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.normal = attributes.scale;
        attributes.tangent = attributes.rotation;
    }
};
)")}})
};

class AttributeTestClasses : public qix::Library
{
public:
    AttributeTestClasses()
    {
        declare<HorizontalTestVertexMask>();
        declare<TwoToneTestGradient>();
        declare<AttributesInTestModifier>();
        declare<AttributesOutTestModifier>();
    }
    ~AttributeTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "NodeModifierAttributeTest"; }
};

// What a vertex carries in and out of the probe.
struct AttributeVertex
{
    glm::vec4 color{1.0f};
    glm::vec2 texCoord{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 position{0.0f};
};

// blend(mode, T, S, w) of the blending modes on the CPU, per component.
template <class V>
V blendOnCpu(int mode, const V& target, const V& source, float w)
{
    switch (mode)
    {
        case 0: return target + w * source;
        case 1: return target - w * source;
        case 2: return target * glm::mix(V(1.0f), source, w);
        case 3: return glm::mix(target, source, w);
        default: return target;
    }
}

inline float blendOnCpu(int mode, float target, float source, float w)
{
    return blendOnCpu(mode, glm::vec1(target), glm::vec1(source), w).x;
}

class AttributeOnMesa : public nodemasktest::NodeMaskTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        NodeMaskTest::addLibraries(top);
        top.addSubLibrary(new AttributeTestClasses());
    }

    void TearDown() override
    {
        if (shape)
            shape->releaseGraphicsResources(gpu());
        shape = nullptr;
        NodeMaskTest::TearDown();
    }

    // A geometry of the probe's kind (colours, no particle attributes) for
    // the modifiers' checks.
    kavel::Geometry& probeShape()
    {
        if (!shape)
        {
            qix::Class* c = qix::findClass("OwnedBufferArrayGeometry");
            shape = c != nullptr ? dynamic_cast<kavel::OwnedBufferArrayGeometry*>(c->createObject()) : nullptr;
            EXPECT_TRUE(shape);
            shape->addPrimitive("points", graphics::PrimitiveType::points, 1);
            shape->addIndex(shape->addVertexWithColor(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec2(0.0f),
                                                      glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f),
                                                      glm::vec4(1.0f)));
            shape->endPrimitive();
        }
        return *shape;
    }

    // The vertices through the vertex modifier, in order; none when the probe
    // fails. With `particlesFromColor`, each vertex's seed, group, age and
    // velocity are the red, green, blue and alpha of its colour.
    std::vector<AttributeVertex> probeModifier(kavel::VertexModifier& modifier,
                                               const std::vector<AttributeVertex>& vertices,
                                               bool particlesFromColor = false)
    {
        std::vector<ProbeVertex> probed;
        for (const AttributeVertex& v : vertices)
        {
            ProbeVertex p;
            p.color = v.color;
            p.texCoord = v.texCoord;
            p.bitangent = v.scale;
            p.tangent = v.rotation;
            p.position = v.position;
            probed.push_back(p);
        }
        AttributesInTestModifier in;
        AttributesOutTestModifier out;
        vertexprobetest::ProbeRun run;
        run.mask = &anyMask();
        run.keepColor = true;
        run.particlesFromColor = particlesFromColor;
        run.chain = {&in, &modifier, &out};
        std::vector<AttributeVertex> result;
        for (const kavel::RenderedVertex& r : vertexprobetest::probeVertices(gpu(), probed, run))
            result.push_back({r.color, r.texCoord, r.normal, r.tangent, r.position});
        return result;
    }

    // The vertices through the node modifier, weighted by its masks and
    // intensity as its node applies it; none when it answers no geometry.
    std::vector<AttributeVertex> probe(kavel::VertexNodeModifier& modifier,
                                       const std::vector<AttributeVertex>& vertices,
                                       kavel::VertexMask* outerMask = nullptr, bool particlesFromColor = false)
    {
        kavel::DummyGraphicsRenderer drawless;
        auto* applied =
            dynamic_cast<kavel::VertexModifiedGeometry*>(modifier.applyToGeometry(drawless, probeShape(), outerMask));
        EXPECT_NE(applied, nullptr) << modifier.getClassName();
        if (applied == nullptr || applied->modifier.get() == nullptr)
            return {};
        return probeModifier(*applied->modifier.get(), vertices, particlesFromColor);
    }

    // A node modifier by class name, kept for the test, its mask members
    // collected as at preload.
    template <class T = kavel::VertexNodeModifier>
    T* makeModifier(const juce::String& className)
    {
        T* made = make<T>(className);
        if (made != nullptr)
            made->onPreload();
        return made;
    }

    template <class T>
    static T* hosted(kavel::ShaderVertexNodeModifier& modifier)
    {
        return dynamic_cast<T*>(modifier.getShader());
    }

    static void expectVec(const glm::vec4& actual, const glm::vec4& expected, const std::string& what,
                          float tolerance = 1e-5f)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[k], expected[k], tolerance) << what << ", component " << k;
    }

    static void expectVec(const glm::vec3& actual, const glm::vec3& expected, const std::string& what,
                          float tolerance = 1e-5f)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(actual[k], expected[k], tolerance) << what << ", component " << k;
    }

private:
    qix::Ref<kavel::OwnedBufferArrayGeometry> shape;
    kavel::VertexMask* probeMask = nullptr;

    kavel::VertexMask& anyMask()
    {
        if (probeMask == nullptr)
            probeMask = make<kavel::VertexMask>("HorizontalTestVertexMask");
        return *probeMask;
    }
};
} // namespace attributetest
