#pragma once

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/StringObject.h>

namespace qix
{
class SuccessStatus;
}

namespace kavel
{
class ControlDevice;
class Engine;

// The name of a configured control input, or of the engine's MIDI-files
// device. Inside a controller identifier it offers only the inputs whose
// device understands identifiers of that class.
class ControlInputChoice : public qix::ConfigurableString
{
public:
    ControlInputChoice() = default;
    explicit ControlInputChoice(const juce::String& text) : ConfigurableString(text) {}

    void getChoices(juce::StringArray& choices) const override;
    Engine* getEngine() const;
    // The MIDI-files device for its name, else the control device of the
    // input of that name; none when there is none.
    ControlDevice* getControlDevice() const;
    // Whether the choice names the MIDI-files device or a configured input;
    // the status tells why not.
    bool check(qix::SuccessStatus& status) const;

    QIX_CLASS(ControlInputChoice, ConfigurableString)
};

// One controller of a control device, and the control input that delivers it.
class ControllerIdentifier : public qix::Object
{
public:
    ControlInputChoice deviceChoice;

    // The class of the values delivered for this controller.
    virtual qix::Class* getValueClass() const = 0;

    // Whether the two name the same controller: the same class and every
    // member equal but the device choice.
    static bool matches(const ControllerIdentifier& a, const ControllerIdentifier& b);

    // The control device the choice names. A live device, once found, is
    // kept until the choice changes; while none is found the choice is
    // asked again at every call, so that an input whose device comes later,
    // or is made again, is reached.
    ControlDevice* getDevice();
    // Forgets the device found: the next getDevice asks the choice again.
    void resetDevice();
    // No device, or a device that takes identifiers of this class.
    bool isCompatibleWithDevice();
    // A choice that checks and a compatible device; the status tells why not.
    bool checkValidity(qix::SuccessStatus& status);

    // A new device choice drops the device found for the old one.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    // Never saved nor copied.
    qix::ObjectWeakPointer resolvedDevice;
    bool resolved = false;

    QIX_CLASS(ControllerIdentifier, Object, .members = {{QIX_MEMBER(deviceChoice)}})
};

class MidiMessageKind : public qix::Enumeration
{
public:
    enum : int32_t
    {
        controlChange = 0,
        noteOn = 1,
        noteOff = 2,
        note = 3,
        pitchBend = 4
    };

    QIX_ENUMERATION(MidiMessageKind, .elements = {{"controlChange", controlChange},
                                                  {"noteOn", noteOn},
                                                  {"noteOff", noteOff},
                                                  {"note", note},
                                                  {"pitchBend", pitchBend}})
};

class MidiControllerIdentifier : public ControllerIdentifier
{
public:
    MidiControllerIdentifier() = default;
    MidiControllerIdentifier(int64_t kindValue, int channelNumber, int controllerNumber);

    MidiMessageKind kind;
    qix::PositiveInteger channel;
    qix::PositiveInteger controller;

    // 14-bit values for the pitch wheel, 7-bit ones for every other kind.
    qix::Class* getValueClass() const override;
    // "Channel 1 - Control Change 7".
    juce::String toString() const override;

    QIX_CLASS(MidiControllerIdentifier, ControllerIdentifier,
              .members = {{QIX_MEMBER(kind), .attributes = {{"default", "\"controlChange\""}}},
                          {QIX_MEMBER(channel), .attributes = {{"maximum", "16"}}},
                          {QIX_MEMBER(controller)}})
};

// One DMX channel, stored from 0 and shown from 1.
class DmxControllerIdentifier : public ControllerIdentifier
{
public:
    DmxControllerIdentifier() = default;
    explicit DmxControllerIdentifier(int channelNumber);

    qix::PositiveInteger9Bits channel;

    qix::Class* getValueClass() const override;
    juce::String toString() const override { return channel.toString(); }
    // Documents of older versions name the channel "controller".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(DmxControllerIdentifier, ControllerIdentifier,
              .members = {{QIX_MEMBER(channel), .attributes = {{"oneBased", "True"}}}})
};

// One DMX channel of an Art-Net universe.
class ArtNetControllerIdentifier : public DmxControllerIdentifier
{
public:
    ArtNetControllerIdentifier() = default;
    ArtNetControllerIdentifier(int networkNumber, int universeNumber, int channelNumber);

    qix::PositiveInteger8Bits network;
    qix::PositiveInteger8Bits universe;

    // Universe, ".", the channel on three digits, then the network when it
    // is not the first: "1.009 [Network 2]".
    juce::String toString() const override;
    // Documents of older versions name the network "subNet".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(ArtNetControllerIdentifier, DmxControllerIdentifier,
              .members = {{QIX_MEMBER(network), .attributes = {{"oneBased", "True"}}},
                          {QIX_MEMBER(universe), .attributes = {{"oneBased", "True"}}}})
};

// A whole Art-Net universe, delivered as a buffer of its channels' bytes.
class ArtNetUniverseIdentifier : public ControllerIdentifier
{
public:
    ArtNetUniverseIdentifier() = default;
    ArtNetUniverseIdentifier(int networkNumber, int universeNumber);

    qix::PositiveInteger8Bits network;
    qix::PositiveInteger8Bits universe;

    qix::Class* getValueClass() const override;
    // "Universe: 1", then the network when it is not the first.
    juce::String toString() const override;

    QIX_CLASS(ArtNetUniverseIdentifier, ControllerIdentifier,
              .members = {{QIX_MEMBER(network), .attributes = {{"oneBased", "True"}}},
                          {QIX_MEMBER(universe), .attributes = {{"oneBased", "True"}}}})
};
} // namespace kavel
