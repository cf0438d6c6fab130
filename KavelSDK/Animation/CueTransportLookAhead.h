#pragma once

#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransport.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <cstdint>

namespace kavel
{

// Where a driven transport will be in dt seconds, whether it runs and how
// fast: what lets media readers fetch ahead of the engine's frames.
// Predictions read fields only and change nothing.
class CueTransportLookAhead : public qix::Object
{
public:
    virtual bool isRunning() const { return false; }
    virtual double getSpeed() const { return 0.0; }
    // The position dt seconds after the transport's last update.
    virtual double predictPosition(double dt) const = 0;

    // The index of the next distinct frame, in a stream of `rate` frames per
    // second, the transport will show; the current one when it stands still.
    uint64_t getNextFrameIndex(double rate) const;

    QIX_CLASS(CueTransportLookAhead, Object, .abstract = true)
};

// A transport moving from a known position at a known speed.
class SimpleCueTransportLookAhead : public CueTransportLookAhead
{
public:
    qix::Seconds position;
    qix::Real speed{1.0};
    qix::Boolean running;

    bool isRunning() const override { return running.getValue(); }
    double getSpeed() const override { return speed.getValue(); }
    double predictPosition(double dt) const override { return position.getValue() + speed.getValue() * dt; }

    QIX_CLASS(SimpleCueTransportLookAhead, CueTransportLookAhead,
              .members = {{QIX_MEMBER(position)},
                          {QIX_MEMBER(speed), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(running), .attributes = {{"default", "False"}}}})
};

// Another look-ahead's prediction, seen through a transformation. A chain of
// decorators that comes back to one of its own answers not running, 0, 0.
class DecoratorCueTransportLookAhead : public CueTransportLookAhead
{
public:
    qix::WeakPointer<CueTransportLookAhead> sourceLookAhead;

    bool isRunning() const override;
    double getSpeed() const override;
    double predictPosition(double dt) const override;

    QIX_CLASS(DecoratorCueTransportLookAhead, CueTransportLookAhead, .members = {{QIX_MEMBER(sourceLookAhead)}})

private:
    mutable bool forwarding = false;
};

// The source's time seen from something that starts at `startTime` and ends
// at `endTime` of it.
class ShiftAndClampCueTransportLookAhead : public DecoratorCueTransportLookAhead
{
public:
    qix::Seconds startTime;
    qix::Seconds endTime;

    double predictPosition(double dt) const override;

    QIX_CLASS(ShiftAndClampCueTransportLookAhead, DecoratorCueTransportLookAhead,
              .members = {{QIX_MEMBER(startTime)}, {QIX_MEMBER(endTime)}})
};

// The look-ahead of a transport its cue or player advances: the play
// parameters' arithmetic from the transport's position.
class MasterCueTransportLookAhead : public CueTransportLookAhead
{
public:
    qix::WeakPointer<CueTransport> transport;
    qix::WeakPointer<CuePlayParameters> parameters;

    bool isRunning() const override;
    double getSpeed() const override;
    double predictPosition(double dt) const override;
    juce::String getFriendlyName() const override;

    QIX_CLASS(MasterCueTransportLookAhead, CueTransportLookAhead,
              .members = {{QIX_MEMBER(transport)}, {QIX_MEMBER(parameters)}})
};
} // namespace kavel
