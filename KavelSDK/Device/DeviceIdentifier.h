#pragma once

#include <qix/values/Integer.h>
#include <qix/values/NetworkAddress.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// Names one device: the factory that creates it, and a value of the
// identifier's own kind. Two identifiers name the same device when they are
// equal member by member, the factory name included.
class DeviceIdentifier : public qix::Object
{
public:
    DeviceIdentifier() = default;
    explicit DeviceIdentifier(const juce::String& factoryName) : factory(factoryName) {}

    qix::StringObject factory;

    const juce::String& getFactoryName() const noexcept { return factory.getValue(); }

    // What the user sees of a device is its identifier's text form.
    juce::String getFriendlyName() const override { return toString(); }

    QIX_CLASS(DeviceIdentifier, Object, .abstract = true, .members = {{QIX_MEMBER(factory)}})
};

// An identifier whose value is one object of the value class V. Not a
// registered class: each instance below declares `value` itself.
template <class V>
class AtomicDeviceIdentifier : public DeviceIdentifier
{
public:
    AtomicDeviceIdentifier() = default;
    AtomicDeviceIdentifier(const juce::String& factoryName, const V& initialValue) : DeviceIdentifier(factoryName)
    {
        initialValue.copyTo(value);
    }

    V value;

    juce::String toString() const override { return value.toString(); }
};

class StringDeviceIdentifier : public AtomicDeviceIdentifier<qix::StringObject>
{
public:
    StringDeviceIdentifier() = default;
    StringDeviceIdentifier(const juce::String& factoryName, const juce::String& valueText)
        : AtomicDeviceIdentifier(factoryName, qix::StringObject(valueText))
    {
    }

    QIX_CLASS(StringDeviceIdentifier, DeviceIdentifier,
              .members = {
                  {.name = "value",
                   .member = static_cast<qix::StringObject StringDeviceIdentifier::*>(&StringDeviceIdentifier::value)}})
};

class NetworkAddressDeviceIdentifier : public AtomicDeviceIdentifier<qix::NetworkAddress>
{
public:
    NetworkAddressDeviceIdentifier() = default;
    NetworkAddressDeviceIdentifier(const juce::String& factoryName, const qix::NetworkAddress& address)
        : AtomicDeviceIdentifier(factoryName, address)
    {
    }

    QIX_CLASS(NetworkAddressDeviceIdentifier, DeviceIdentifier,
              .members = {{.name = "value",
                           .member = static_cast<qix::NetworkAddress NetworkAddressDeviceIdentifier::*>(
                               &NetworkAddressDeviceIdentifier::value)}})
};

class PositiveIntegerDeviceIdentifier : public AtomicDeviceIdentifier<qix::PositiveInteger>
{
public:
    PositiveIntegerDeviceIdentifier() = default;
    PositiveIntegerDeviceIdentifier(const juce::String& factoryName, int number)
        : AtomicDeviceIdentifier(factoryName, qix::PositiveInteger(number))
    {
    }

    // "id " and the number.
    juce::String toString() const override;

    QIX_CLASS(PositiveIntegerDeviceIdentifier, DeviceIdentifier,
              .members = {{.name = "value",
                           .member = static_cast<qix::PositiveInteger PositiveIntegerDeviceIdentifier::*>(
                               &PositiveIntegerDeviceIdentifier::value)}})
};

// A channel of a board (capture cards): both numbers count from 0 and read
// from 1.
class BoardAndChannelDeviceIdentifier : public DeviceIdentifier
{
public:
    BoardAndChannelDeviceIdentifier() = default;

    qix::PositiveInteger board;
    qix::PositiveInteger channel;

    // "Board 1 - channel 1" for board 0, channel 0.
    juce::String toString() const override;

    QIX_CLASS(BoardAndChannelDeviceIdentifier, DeviceIdentifier,
              .members = {{QIX_MEMBER(board)}, {QIX_MEMBER(channel)}})
};
} // namespace kavel
