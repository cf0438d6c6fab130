#pragma once

#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
class ElementTrack;
class ParameterTrack;

// The source's prediction of a timeline's time, seen through the function of
// a parameter track that drives a transport's position. Reads fields only.
class PositionTrackCueTransportLookAhead : public DecoratorCueTransportLookAhead
{
public:
    void follow(const ParameterTrack* followed) noexcept { track = followed; }

    // The source's speed times the function's slope at the predicted time.
    double getSpeed() const override;
    // The function's value at the source's predicted time; 0 without one.
    double predictPosition(double dt) const override;

    QIX_CLASS(PositionTrackCueTransportLookAhead, DecoratorCueTransportLookAhead)

private:
    const ParameterTrack* track = nullptr;
};

// A function of a timeline's time applied to one parameter. The classes
// "ParameterTrack({input=I,output=O})" declare the parameter written (a
// WeakPointer(O)) and the function (an OwnedPointer(Function({input=I,
// output=O}))); a timeline makes them with Seconds for I and the parameter's
// class for O. A track whose parameter is a cue transport's position drives
// that transport instead, with the timeline's state and a look-ahead.
class ParameterTrack : public DefaultCanvasProvider<Element>
{
public:
    ParameterTrack();

    qix::ObjectWeakPointer targetParameter;
    qix::ObjectOwnedPointer function;

    Function* getFunction() const { return castTo<Function>(function.get()); }
    const PositionTrackCueTransportLookAhead& getLookAhead() const noexcept { return lookAhead; }

    // Writes the function's value at time t into the parameter, or drives the
    // transport whose position the parameter is; nothing outside a cue or
    // without parameter or function.
    void applyTransport(double time, int64_t state);
    // The part of the track after time t, for a timeline of the given length
    // cut there: none when nothing lies after it; remove says whether this
    // track keeps nothing.
    ParameterTrack* splitAt(double time, double length, bool& remove);
    // The element track of the same timeline that drives the nearest element
    // above the parameter; none outside a timeline or without parameter.
    ElementTrack* findParentTrack() const;

    // The parameter's own canvas for the function and what lies inside it.
    const Canvas* getCanvas(const qix::Object* child) const override;
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The generated classes' members past the element's: the parameter, then
    // the function.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    PositionTrackCueTransportLookAhead lookAhead;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ParameterTrack, Element, .abstract = true, .attributes = {{"displayInElementTree", "False"}},
              .templates = {{.name = "ParameterTrack", .create = &createGenerator}})
};

// Makes ParameterTrack({input=I, output=O}), the concrete tracks, on
// "ParameterTrack".
class ParameterTrackClassGenerator : public FamilyClassGenerator
{
public:
    ParameterTrackClassGenerator() : FamilyClassGenerator("ParameterTrack") {}
    qix::TemplateGeneratedClass* createClass() override;
};

// The class of the tracks from `input` to `output`, made on first use; none
// for classes the generator cannot take.
qix::Class* findParameterTrackClass(const qix::Class* input, const qix::Class* output);
} // namespace kavel
