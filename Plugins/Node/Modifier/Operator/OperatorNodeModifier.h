#pragma once

#include <Plugins/Node/Modifier/Operator/OperatorGeometry.kglsl.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/Enumeration.h>

#include <cstdint>

namespace kavel
{
// How an operator's computed geometry joins the geometry it was computed
// from.
class GeometryOperatorMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        // The computed geometry stands for the input in every primitive kind
        // it has; the kinds it lacks stay the input's.
        replace = 0,
        // Both count, the input first.
        append = 1,
        // Both count, the computed geometry first.
        prepend = 2
    };

    QIX_ENUMERATION(GeometryOperatorMode, .elements = {{"replace", replace}, {"append", append}, {"prepend", prepend}})
};

// The input of an operator (the decorated geometry) and what the operator
// computed from it, shown as one geometry and combined by the mode, kind of
// primitive by kind: a kind the computed geometry lacks, or any kind while
// there is no computed geometry, is the input's alone. Volumes, hits, paths
// and validity are the input's. It copies nothing: both are weak pointers,
// the computed geometry belonging to the operator. Shaders sample either
// one, half and half, outside replace. Rendering thread only.
class OperatorGeometry : public DecoratorGeometry
{
public:
    qix::WeakPointer<Geometry> operatorGeometry;
    GeometryOperatorMode operatorMode;

    // Whether the computed geometry has primitives of that graphics geometry
    // type; the adjacency triangles count as triangles, and no computed
    // geometry has any.
    bool hasOperatorPrimitives(int32_t geometryType);

    bool hasProperty(int32_t property) override;
    // In the mode's order; in replace the input is not updated from here.
    void update(graphics::GraphicsContext& context) override;
    // On the computed path both calls' answers are dropped for true.
    bool prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool flag, juce::String& message) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override;
    uint64_t getNumLines() override;
    uint64_t getNumTriangles() override;
    bool isComputed(int32_t geometryType) override;

    QIX_CLASS(OperatorGeometry, DecoratorGeometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Operator_OperatorGeometry},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/Operator/OperatorGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(operatorGeometry)}, {QIX_MEMBER(operatorMode)}})

private:
    // The computed geometry when it has that property.
    Geometry* operatorWith(int32_t property);
    // The input's count, or the computed geometry's count of a kind it has
    // in place of it or added to it.
    uint64_t combinedCount(int32_t property, uint64_t input, uint64_t (Geometry::*count)());
};

// The base of the modifiers that build a geometry of their own from the one
// they receive (an extrusion, a triangulation, points drawn on it, ...) and
// hand on both, combined by `operatorMode`. The computation runs at most
// once per update, at the first application after it: later applications in
// the same frame, from other renderers or passes, hand on the same result,
// also none. A modifier that is not updated keeps its last result. The
// computed geometry belongs to the concrete modifier and lives until its
// next computation; when it goes, or the computation answers none, the
// modifier answers none, and the concrete modifier's validity says why.
// Rendering thread only.
class OperatorNodeModifier : public NodeModifier
{
public:
    OperatorNodeModifier();
    ~OperatorNodeModifier() override;

    // Keeps the frame information and asks for a computation at the next
    // application.
    void update(const FrameInformation& frame) override;
    // None before the first update.
    Geometry* applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask) override;

    // The geometry computed from the input, owned by the modifier and alive
    // at least until the next call; none when it cannot be computed, with
    // the reason left for the modifier's checkValidity. It may run passes on
    // the graphics card through the renderer, and read the frame
    // information, the intensity and the masks.
    virtual Geometry* computeOperatorGeometry(GraphicsRenderer& renderer, Geometry& geometry,
                                              VertexMask* inputMask) = 0;

    OperatorGeometry& getOutputGeometry() noexcept { return outputGeometry; }
    bool isRecomputeRequested() const noexcept { return recomputeRequested; }
    // The copy made at the last update.
    const FrameInformation& getUpdatedFrameInformation() const noexcept { return frameInformation; }

    // The mode is the output geometry's: the declaration names no field of
    // this class, its class object finds the value.
    QIX_CLASS(OperatorNodeModifier, NodeModifier, .abstract = true,
              .members = {
                  {.name = "operatorMode", .type = "GeometryOperatorMode", .attributes = {{"advanced", "True"}}}})

protected:
    OperatorGeometry outputGeometry;
    bool recomputeRequested = false;
    FrameInformation frameInformation;
};

// The class object of OperatorNodeModifier: `operatorMode` answered from
// the output geometry, so that saving, loading, editing and animating it act
// on the mode the geometry combines by.
class OperatorNodeModifierClass : public qix::DeclaredClass<OperatorNodeModifier>
{
public:
    qix::Object* getVariable(qix::Object* instance, int index) const override;
    bool isVariableAtFixedPlace(int index) const override;

private:
    int getOperatorModeIndex() const;
};
} // namespace kavel
