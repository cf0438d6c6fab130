#pragma once

#include <KavelSDK/Node/VertexMask.h>

#include <Plugins/Node/Mask/AgeVertexMask.kglsl.h>
#include <Plugins/Node/Mask/GroupSelectorVertexMask.kglsl.h>
#include <Plugins/Node/Mask/RandomVertexMask.kglsl.h>
#include <Plugins/Node/Mask/VelocityVertexMask.kglsl.h>

#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/Seed.h>

namespace kavel
{
// A pseudo-random value per vertex from its seed attribute and the mask's
// own seed, raised to a power: equal seeds, equal values in every frame.
class RandomVertexMask : public VertexMask
{
public:
    qix::Seed seed;
    qix::PositiveReal power{1.0};

    QIX_CLASS(RandomVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_RandomVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/RandomVertexMask.kglsl\""}},
              .members = {{QIX_MEMBER(seed)}, {QIX_MEMBER(power), .attributes = {{"default", "1.0"}}}})
};

// A particle's age.
class AgeVertexMask : public VertexMask
{
public:
    QIX_CLASS(AgeVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_AgeVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/AgeVertexMask.kglsl\""},
                             {"geometryRequirement", "\"ages\""}})
};

// A particle's speed, from 0 at the minimum to 1 at the maximum; with equal
// bounds, 1 from the bound on and 0 below it.
class VelocityVertexMask : public VertexMask
{
public:
    qix::PositiveReal minimumVelocity{0.0};
    qix::PositiveReal maximumVelocity{1.0};

    QIX_CLASS(VelocityVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_VelocityVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/VelocityVertexMask.kglsl\""},
                             {"geometryRequirement", "\"velocities\""}},
              .members = {{QIX_MEMBER(minimumVelocity), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(maximumVelocity), .attributes = {{"default", "1.0"}}}})
};

// Vertices by the group they belong to: a particle generation, the instance
// drawn, or the renderer's current group; one group alone, or a range over
// which the value rises from 0 to 1.
class GroupSelectorVertexMask : public VertexMask
{
public:
    GroupSelectorVertexMask();

    qix::Boolean singleSelection{false};
    qix::StrictlyPositiveInteger group;
    qix::StrictlyPositiveInteger rangeMinimum;
    qix::StrictlyPositiveInteger rangeMaximum;

    // The former class stored a single group as "id".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // Keeps the range's minimum at most its maximum.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // The group is edited in single mode, the range otherwise.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(GroupSelectorVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_GroupSelectorVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/GroupSelectorVertexMask.kglsl\""}},
              .members = {{QIX_MEMBER(singleSelection)},
                          {QIX_MEMBER(group)},
                          {QIX_MEMBER(rangeMinimum)},
                          {QIX_MEMBER(rangeMaximum)}})
};
} // namespace kavel
