#pragma once

#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Element/Element.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

namespace kavel
{
// What a track or a footage cue automates: an element, or a bare cue
// transport, and the variables of it that footage writes. The five derived
// pointers follow `target` and are never edited by hand.
class ElementAutomationTarget : public qix::Object
{
public:
    qix::ObjectWeakPointer target;
    qix::WeakPointer<Element> element;
    qix::WeakPointer<qix::ActivationState> loading;
    qix::WeakPointer<qix::ActivationState> activation;
    qix::WeakPointer<qix::Percentage> intensity;
    qix::WeakPointer<CueTransport> transport;

    // Derives the five pointers from `target` again.
    void resolve();
    // The element taken to own a bare transport: the nearest element above
    // it, or the layer, node or shared element that element makes up.
    static Element* findTransportElement(const CueTransport* transport);
    // The element's name, with the transport's unless that one is just
    // "Transport"; the transport's alone without element.
    juce::String getLabel() const;
    // Adds the automated activation, intensity and transport, each when set
    // and asked for, once each.
    void collectAnimatedVariables(bool withActivation, bool withIntensity, bool withTransport,
                                  qix::ObjectSelection& selection) const;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void attachVariables() override;

    QIX_CLASS(ElementAutomationTarget, Object,
              .members = {{QIX_MEMBER(target)},
                          {QIX_MEMBER(element), .readOnly = true, .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(loading), .readOnly = true, .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(activation), .readOnly = true, .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(intensity), .readOnly = true, .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(transport), .readOnly = true, .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
