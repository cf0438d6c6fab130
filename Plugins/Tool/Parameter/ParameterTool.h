#pragma once

#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/VariableHolder.h>
#include <qix/values/Trigger.h>

namespace kavel
{
class GraphicsRenderer;

// One value that a composition exposes, of a class chosen with the class
// ("ParameterTool(Percentage)" holds a Percentage, its member "value"),
// carried through the tool's modifiers into its targets whenever it
// changes. It lives in a bank. On the rendering-service thread a change of
// the value, or of the target list, once the tool is preloaded, or a fire of
// applyNow at any time, marks the tool; its next update applies the value
// once, however many changes came in the frame.
class ParameterTool : public ExposableTool, public LinkHost
{
public:
    ParameterTool() = default;

    qix::OwnedVector<LinkModifier> modifiers;
    qix::OwnedVector<LinkTarget> targets;
    qix::Trigger applyNow;

    // The held value; none before the class is set, or when the class's
    // value class cannot be instantiated.
    qix::Object* getValue() const noexcept { return value.get(); }
    // The class of the held value, else the one the class names.
    qix::Class* getValueClass() const;

    // Makes the value of the class's value class when none is held.
    void setClass(qix::Class* classObject) override;
    // Reads older documents: modifiers stored as "actions", and a value
    // stored through an owned pointer (on the data-service thread).
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    uint32_t getTypeColour() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    void update(const FrameInformation& frame) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    // The labels of its targets that are not inactive ("A and B"), else
    // "<Disconnected " + the value class's friendly name + ">".
    juce::String getDefaultFriendlyName() const override;
    void addHelpers(GraphicsRenderer& renderer) override;
    // A 3D position shows as a point in the tool's colour label.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;
    qix::Object* getExposedObject() const override { return value.get(); }

private:
    qix::VariableHolder value;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ParameterTool, ExposableTool, .abstract = true, .attributes = {{"friendlyName", "\"Parameter\""}},
              .members = {{QIX_MEMBER(modifiers)},
                          {QIX_MEMBER(targets)},
                          {QIX_MEMBER(applyNow), .attributes = {{"advanced", "True"}}}},
              .templates = {{.name = "ParameterTool", .create = &createGenerator}})
};

// The colour that stands for parameters and parameter banks.
constexpr uint32_t parameterTypeColour = 0xFF91FF64u;
} // namespace kavel
