#pragma once

#include <qix/containers/StringVector.h>

namespace kavel
{
// The channel names of an audio device as its factory enumerates them,
// before the device is opened.
class AudioDeviceInformation : public qix::Object
{
public:
    qix::StringVector inputChannels;
    qix::StringVector outputChannels;

    QIX_CLASS(AudioDeviceInformation, Object, .members = {{QIX_MEMBER(inputChannels)}, {QIX_MEMBER(outputChannels)}})
};
} // namespace kavel
