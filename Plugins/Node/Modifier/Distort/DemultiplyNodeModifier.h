#pragma once

#include <Plugins/Layer/Effect/EmbeddedMembersClass.h>
#include <Plugins/Node/Modifier/Distort/DemultiplyVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Utility/ComputedGeometry.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Tool/OwnNoisePointer.h>
#include <KavelSDK/Type/Interval.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
// Moves each instance of a vertex drawn many times by its own noise, the
// amplitude rising across the instances over `interval`, the seeds apart by
// `differentiation`, all drifting with the transport's time. The shader
// reads `noise` through `noiseShader`, which points at it whatever is copied
// into the modifier.
class DemultiplyVertexModifier : public VertexModifier
{
public:
    DemultiplyVertexModifier();

    OwnNoisePointer noiseShader;
    Interval interval;
    qix::Percentage differentiation{0.0};
    qix::Boolean computeNormals{false};
    ProcessedNoiseFunction noise;
    StandalonePlayableCueTransport transport;
    qix::PositiveMeters strength{0.1};

    QIX_CLASS(DemultiplyVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Distort_DemultiplyVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Distort/DemultiplyVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(noiseShader), .type = "WeakPointer(NoiseFunction)",
                           .attributes = {{"internal", "True"}, {"dynamic", "True"}}},
                          {QIX_MEMBER(interval), .type = "Interval(Percentage)",
                           .attributes = {{"default", "{center = 0.5, size = 0.5, begin = 0.0, end = 1.0}"}}},
                          {QIX_MEMBER(differentiation), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(computeNormals), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(noise)},
                          {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}}},
                          {QIX_MEMBER(strength), .attributes = {{"default", "0.1"}}}})
};

// Draws its input `instances` times in one draw through the demultiply
// modifier, weighted by a mask; drawn itself with one instance only, since
// it instances its input already. Its counts are the input's times
// `instances`.
class DemultiplyGeometry : public VertexModifiedGeometry
{
public:
    DemultiplyGeometry();
    ~DemultiplyGeometry() override;

    qix::PositiveInteger instances{10};
    DemultiplyVertexModifier demultiply;
    ApplyMaskVertexModifier applyMask;

    // The instances drawn of the input, none for a negative count.
    int getNumInstances() const noexcept;

    // False without drawing for any instance count but one.
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override;
    uint64_t getNumLines() override;
    uint64_t getNumTriangles() override;
};

// Draws a node's geometry `instances` times, each instance moved by its own
// noise. What it answers records the many-instance draw when a renderer
// draws it instanced, rather than instancing it a second time; each
// application marks that recording out of date. The vertex modifier's
// members are the modifier's own, after `instances`.
class DemultiplyNodeModifier : public VertexNodeModifier
{
public:
    DemultiplyNodeModifier();
    ~DemultiplyNodeModifier() override;

    // The demultiply modifier, for the chains that ask a vertex node
    // modifier for its own.
    VertexModifier* getVertexModifier(Geometry& geometry) override;
    Geometry* applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask) override;

    qix::PositiveInteger& getInstances() noexcept { return demultiplied.instances; }
    DemultiplyVertexModifier& getEmbeddedObject() noexcept { return demultiplied.demultiply; }
    DemultiplyGeometry& getDemultiplyGeometry() noexcept { return demultiplied; }
    ComputeIfInstancedGeometry& getComputedGeometry() noexcept { return computed; }

    // The member is the geometry's: the declaration names no field of this
    // class, its class object finds the value.
    QIX_CLASS(DemultiplyNodeModifier, VertexNodeModifier,
              .members = {{.name = "instances", .type = "PositiveInteger", .attributes = {{"default", "10"}}}})

private:
    DemultiplyGeometry demultiplied;
    ComputeIfInstancedGeometry computed;
};

// The class object of DemultiplyNodeModifier: `instances` answered from the
// geometry, then the vertex modifier's members after its noise pointer.
class DemultiplyNodeModifierClass : public EmbeddedMembersClass<DemultiplyNodeModifier>
{
public:
    DemultiplyNodeModifierClass();

    qix::Object* getVariable(qix::Object* instance, int index) const override;
    bool isVariableAtFixedPlace(int index) const override;

private:
    int getInstancesIndex() const;
};
} // namespace kavel
