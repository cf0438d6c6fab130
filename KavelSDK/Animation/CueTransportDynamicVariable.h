#pragma once

#include <KavelSDK/Animation/CueTransportLookAhead.h>

#include <qix/state/DynamicVariable.h>

namespace kavel
{
// A run-time variable whose value is a transport (a reference's view of a
// cue's or an element's transport): the value drives the transport it is
// linked to, with the value's state, position and look-ahead, and follows
// the state, position, length and time base of the transport it observes.
class CueTransportDynamicVariable : public qix::DynamicVariable
{
public:
    CueTransportDynamicVariable();

    // The look-ahead a value without one of its own drives with: its
    // position, at speed 1, not running.
    const SimpleCueTransportLookAhead& getFallbackLookAhead() const noexcept { return fallbackLookAhead; }

    qix::Object* cloneDefault(const qix::Object& object) override;
    void pushValueToTarget() override;
    void objectChanged(qix::Object* observed, qix::Object* origin) override;

    // The registered base is the dynamic variable of a playable transport.
    static void declareIn(qix::Library& library);

    QIX_CLASS(CueTransportDynamicVariable, DynamicVariable)

private:
    SimpleCueTransportLookAhead fallbackLookAhead;
};
} // namespace kavel
