#pragma once

#include <Plugins/Node/Modifier/Distort/DisplaceVertexModifier.kglsl.h>

#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Layer/HostedShaderMembersClass.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Real.h>

namespace kavel
{
// Pushes each vertex along its unit normal by `distance` times the
// intensity, bending the frame by the mask's slope.
class DisplaceVertexModifier : public VertexModifier
{
public:
    qix::Real distance{1.0};

    QIX_CLASS(DisplaceVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Distort_DisplaceVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Distort/DisplaceVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(distance), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}}})
};

// The node modifier hosting a DisplaceVertexModifier. Its first own member,
// `normalsSmoothing`, is the step its masks' slopes are measured with (the
// embedded apply-mask modifier's value, which this modifier owns so that
// its changes reach it); the hosted block's members follow as its own.
class DisplaceNodeModifier : public ShaderVertexNodeModifier
{
public:
    DisplaceNodeModifier();

    qix::Percentage& getNormalsSmoothing() noexcept { return editApplyMaskModifier().normalsSmoothing; }

    // The member is the apply-mask modifier's: the declaration names no
    // field of this class, its class object finds the value.
    QIX_CLASS(DisplaceNodeModifier, ShaderVertexNodeModifier,
              .members = {{.name = "normalsSmoothing", .type = "Percentage", .attributes = {{"default", "0.5"}}}})
};

// The class object of DisplaceNodeModifier: `normalsSmoothing` answered from
// the apply-mask modifier, then the hosted block's members.
class DisplaceNodeModifierClass : public HostedShaderMembersClass<DisplaceNodeModifier>
{
public:
    DisplaceNodeModifierClass();

    qix::Object* getVariable(qix::Object* instance, int index) const override;
    bool isVariableAtFixedPlace(int index) const override;

private:
    int getSmoothingIndex() const;
};
} // namespace kavel
