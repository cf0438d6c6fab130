#pragma once

// Test generators, modifiers and users of node geometry: a generator whose
// base geometry a test holds, modifiers that write down what they were given
// and answer a geometry of their own (or none), and renderers that note the
// helpers they are handed.

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/Library.h>
#include <qix/runtime/Service.h>

#include <glm/mat4x4.hpp>

#include <gtest/gtest.h>

#include <set>

namespace generatortest
{
// A geometry of the properties a test gives it, with nothing to draw; it
// counts its validations and releases.
class ChainTestGeometry : public kavel::Geometry
{
public:
    bool hasProperty(int32_t property) override { return properties.count(property) != 0; }
    bool isValid(graphics::GraphicsContext& /*context*/) override
    {
        ++validated;
        return true;
    }
    void releaseGraphicsResources(graphics::GraphicsContext& /*context*/) override { ++released; }
    bool render(kavel::GraphicsRenderer& /*renderer*/, int32_t /*type*/, int /*instances*/) override { return true; }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    std::set<int32_t> properties{kavel::GeometryProperty::triangles};
    int validated = 0;
    int released = 0;

    QIX_CLASS(ChainTestGeometry, Geometry)
};

// A generator whose base geometry is its own test geometry, or none; it may
// hold another generator.
class ChainTestGenerator : public kavel::NodeGenerator
{
public:
    ChainTestGenerator() { base.setOwner(this); }
    ~ChainTestGenerator() override { getPlacementTransform().geometry.set(nullptr, false); }

    kavel::Geometry* createGeometry(kavel::GraphicsRenderer& /*renderer*/) override
    {
        ++baseCalls;
        return baseAnswersNone ? nullptr : &base;
    }
    int getBaseCalls() const noexcept { return baseCalls; }

    ChainTestGeometry base;
    bool baseAnswersNone = false;
    qix::OwnedPointer<kavel::NodeGenerator> inner;

    QIX_CLASS(ChainTestGenerator, NodeGenerator, .members = {{QIX_MEMBER(inner)}})

private:
    int baseCalls = 0;
};

// Notes its label (and, when asked, its own and another element's timing
// depths) and the geometry it was given; answers that geometry placed by
// its own transform, or none.
class ChainTestModifier : public kavel::NodeModifier
{
public:
    enum class Answer
    {
        output,
        none
    };

    ChainTestModifier() { output.setOwner(this); }
    ~ChainTestModifier() override { output.geometry.set(nullptr, false); }

    kavel::Geometry* applyToGeometry(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& geometry,
                                     kavel::VertexMask* /*inputMask*/) override
    {
        seen = &geometry;
        if (ran != nullptr)
        {
            juce::String line = label.getValue();
            if (timedAgainst != nullptr)
                line << " " << getTimingDepth() << "/" << timedAgainst->getTimingDepth();
            ran->add(line);
        }
        if (answer == Answer::none)
            return nullptr;
        output.geometry.set(&geometry, false);
        return &output;
    }

    kavel::HomogeneousTransformGeometry output;
    Answer answer = Answer::output;
    kavel::Geometry* seen = nullptr;
    juce::StringArray* ran = nullptr;
    const kavel::Element* timedAgainst = nullptr;

    QIX_CLASS(ChainTestModifier, NodeModifier)
};

// The same, for geometries with particle ages only.
class AgeingChainTestModifier : public ChainTestModifier
{
    QIX_CLASS(AgeingChainTestModifier, ChainTestModifier, .attributes = {{"geometryRequirement", "\"ages\""}})
};

class GeneratorTestLibrary : public qix::Library
{
public:
    GeneratorTestLibrary()
    {
        declare<ChainTestGeometry>();
        declare<ChainTestGenerator>();
        declare<ChainTestModifier>();
        declare<AgeingChainTestModifier>();
    }
    juce::String getName() const override { return "GeneratorTest"; }
};

// Writes down the labels of the helpers it is given.
class HelperLabelsRenderer : public kavel::DummyGraphicsRenderer
{
public:
    void addHelper(kavel::Element& element) override { labels.add(element.label.getValue()); }

    juce::StringArray labels;
};

// A service on a thread of its own that is not the rendering service.
class PlainTestService : public qix::Service
{
public:
    PlainTestService() : qix::Service("plain") {}
};

inline void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-5f) << "column " << column << " row " << row;
}
} // namespace generatortest
