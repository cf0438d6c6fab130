#pragma once

#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/State.h>

namespace kavel
{
// The 3D layer of a scene: a generator's geometry, placed, and the users
// that draw it. The node keeps no tools while it has a generator: they go to
// the generator.
class Node : public Renderable
{
public:
    Node();

    qix::OwnedPointer<NodeGenerator> generator;
    qix::OwnedPointer<Placement3d> placement;
    qix::OwnedVector<NodeUser> users;

    void setGenerator(NodeGenerator* newGenerator);

    // The generator's geometry of this frame, handed to each active user
    // inside the placement.
    void render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter) override;
    void collectSceneTargets(SceneTargetSet& /*targets*/, bool /*activeOnly*/) override {}
    bool writesDepth() const override;

    void accept(ElementVisitor& visitor) override { visitor.visitNode(*this); }
    uint32_t getTypeColour() const override;
    Element* getContentElement() const override { return generator.get(); }
    qix::Percentage* getIntensityVariable() const override;
    // Unused nodes warn, unless a particle collision condition points at them.
    bool checkValidity(qix::SuccessStatus& result) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isVariableVisible(const qix::Object* variable) const override;
    // Converts what older documents stored elsewhere as it reads.
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    // Replaces the destination's variable of that name by the source's, when
    // the source has one; the source keeps it.
    static void copyVariableFrom(qix::State& destination, const qix::State& source, const juce::String& name);

    QIX_CLASS(Node, Renderable,
              .attributes = {{"friendlyName", "\"3D Layer\""},
                             {"mainValue", "\"generator\""},
                             {"mainParameterObject", "\"generator\""},
                             {"canHavePresets", "False"}},
              .members = {
                  {QIX_MEMBER(generator)},
                  {QIX_MEMBER(placement), .attributes = {{"default", "=> 'PositionOrientation3dPlacement void"}}},
                  {QIX_MEMBER(users)}})

private:
    bool loadToolsIntoGenerator(qix::ObjectImporter& importer);
    bool loadUsers(qix::ObjectImporter& importer, const qix::StatePtr& stored);
    void moveToolsToGenerator();
};
} // namespace kavel
