#pragma once

#include <Plugins/Node/Modifier/Distort/QuantizeReferentialModifier.kglsl.h>
#include <Plugins/Node/Modifier/Distort/SetPositionReferentialModifier.kglsl.h>
#include <Plugins/Node/Modifier/Distort/SpherifyReferentialModifier.kglsl.h>
#include <Plugins/Node/Modifier/Distort/Transform3dReferentialModifier.kglsl.h>
#include <Plugins/Node/Modifier/ReferentialModifier.h>

#include <KavelSDK/Layer/HostedShaderMembersClass.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/Shapes.h>
#include <KavelSDK/Type/Size3d.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Real.h>

namespace kavel
{
// Pulls every vertex onto `sphere` along the line from its centre.
class SpherifyReferentialModifier : public ReferentialModifier
{
public:
    Sphere sphere;

    QIX_CLASS(SpherifyReferentialModifier, ReferentialModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Distort_SpherifyReferentialModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Distort/SpherifyReferentialModifier.kglsl\""}},
              .members = {{QIX_MEMBER(sphere)}})
};

// Draws every vertex towards `position`, all the way at full intensity.
class SetPositionReferentialModifier : public ReferentialModifier
{
public:
    Position3d position;

    QIX_CLASS(SetPositionReferentialModifier, ReferentialModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Distort_SetPositionReferentialModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Distort/SetPositionReferentialModifier.kglsl\""}},
              .members = {{QIX_MEMBER(position)}})
};

// Snaps positions to a grid of cells of `size` about `center` and the frame
// to the main axes.
class QuantizeReferentialModifier : public ReferentialModifier
{
public:
    Position3d center;
    qix::PositiveReal size{0.1};

    QIX_CLASS(QuantizeReferentialModifier, ReferentialModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Distort_QuantizeReferentialModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Distort/QuantizeReferentialModifier.kglsl\""}},
              .members = {{QIX_MEMBER(center), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(size), .attributes = {{"default", "0.1"}, {"oftenAnimated", "True"}}}})
};

// Translates, turns and scales every vertex about `anchor`.
class Transform3dReferentialModifier : public ReferentialModifier
{
public:
    Transform3dReferentialModifier();

    Anchor3d anchor;
    Position3d translation;
    EulerAngles rotation;
    Size3d scale;

    QIX_CLASS(Transform3dReferentialModifier, ReferentialModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Distort_Transform3dReferentialModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Distort/Transform3dReferentialModifier.kglsl\""}},
              .members = {{QIX_MEMBER(anchor), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(translation), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(rotation), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(scale), .type = "Size3d(Real)", .attributes = {{"oftenAnimated", "True"}}}})
};

// The node modifiers of the four blocks: the block's members are their own.
class SpherifyNodeModifier : public ReferentialNodeModifier
{
    QIX_CLASS(SpherifyNodeModifier, ReferentialNodeModifier)
};

class SetPositionNodeModifier : public ReferentialNodeModifier
{
    QIX_CLASS(SetPositionNodeModifier, ReferentialNodeModifier)
};

class QuantizeNodeModifier : public ReferentialNodeModifier
{
    QIX_CLASS(QuantizeNodeModifier, ReferentialNodeModifier)
};

// Its first own member, `normalsSmoothing`, is the step its masks' slopes
// are measured with (the apply-mask modifier's value, owned here so that its
// changes reach the modifier); the block's members follow.
class Transform3dNodeModifier : public ReferentialNodeModifier
{
public:
    Transform3dNodeModifier();

    qix::Percentage& getNormalsSmoothing() noexcept { return editApplyMaskModifier().normalsSmoothing; }

    QIX_CLASS(Transform3dNodeModifier, ReferentialNodeModifier, .attributes = {{"friendlyName", "\"3D Transform\""}},
              .members = {{.name = "normalsSmoothing", .type = "Percentage", .attributes = {{"default", "0.5"}}}})
};

// The class object of Transform3dNodeModifier: `normalsSmoothing` answered
// from the apply-mask modifier, then the block's members.
class Transform3dNodeModifierClass : public HostedShaderMembersClass<Transform3dNodeModifier>
{
public:
    Transform3dNodeModifierClass();

    qix::Object* getVariable(qix::Object* instance, int index) const override;
    bool isVariableAtFixedPlace(int index) const override;

private:
    int getSmoothingIndex() const;
};

// Declares the eight classes of the referential distortions, each block
// before its node modifier.
void declareReferentialDistortions(qix::Library& library);
} // namespace kavel
