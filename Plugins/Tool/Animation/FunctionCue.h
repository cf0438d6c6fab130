#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>

namespace kavel
{
// Drives values over time: whenever its transport moves it evaluates its
// function of time at the position and hands the value to each active
// target. Its length follows the function (a parametric function's period,
// else the end of the input range); when that length changes the position
// keeps its relative place. The function and its class come with the
// classes "FunctionCue(X)", X the class of the values. A function that asks
// for its canvas gets the canvas of the parameter the cue animates.
class FunctionCue : public DefaultCanvasProvider<Cue>
{
public:
    FunctionCue();

    qix::OwnedVector<LinkTarget> targets;
    // Declared by the class "FunctionCue(X)" only, after every other member.
    qix::ObjectOwnedPointer function;

    // The length the position was last placed against.
    double savedLength = 0.0;

    Function* getFunction() const;
    // The output class of the function; Object without function.
    virtual qix::Class* getValueClass() const;
    // What the function's shape gives as the transport's length.
    double computeLength() const;
    // The last evaluation's value; none before the first.
    qix::Object* getValue() const noexcept { return value.get(); }

    void setClass(qix::Class* classObject) override;
    void getAnimatedElements(qix::ObjectSelection& selection) const override;
    bool animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const override;
    qix::Object* getAnimationFunction(const qix::Object* animated) const override;
    void applyTransport(int64_t state, double position, int frameNumber) override;
    void update(const FrameInformation& frame) override;
    bool onPreload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    bool isTransactionUnit() const override { return true; }
    const Canvas* getCanvas(const qix::Object* child) const override;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(FunctionCue, Cue, .abstract = true, .attributes = {{"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(targets), .attributes = {{"excludeFromPresets", "True"}}}},
              .templates = {{.name = "FunctionCue", .create = &createGenerator}})

private:
    qix::ObjectOwnedPointer value;
};

// The classes "FunctionCue(X)": concrete function cues whose last member,
// "function", owns a function from Seconds to X.
class FunctionCueClassGenerator : public qix::TemplateClassGenerator
{
public:
    qix::TemplateGeneratedClass* createClass() override;
    void declareParameters(qix::ExecutionContext& context) override;
};
} // namespace kavel
