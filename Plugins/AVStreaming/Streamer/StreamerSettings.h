#pragma once

#include <qix/core/ClassRegistry.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// How much decoded audio a streamer keeps around the playing position, how
// loud it plays and how far ahead of the transport it reads.
class AudioStreamerSettings : public qix::Object
{
public:
    qix::Decibel gain{1.0};
    qix::PositiveInteger audioBuffer{120};
    qix::PositiveInteger audioBackBuffer{0};
    qix::PositiveReal audioOffset{0.0};

    QIX_CLASS(AudioStreamerSettings, Object,
              .members = {{QIX_MEMBER(gain), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(audioBuffer), .attributes = {{"default", "120"}}},
                          {QIX_MEMBER(audioBackBuffer), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(audioOffset), .attributes = {{"default", "0"}}}})
};

// How many decoded frames a streamer keeps as textures around the playing
// position, and how they are decoded and uploaded.
class VideoStreamerSettings : public qix::Object
{
public:
    qix::PositiveInteger videoBuffer{5};
    qix::PositiveInteger videoBackBuffer{2};
    qix::Boolean seek{true};
    qix::Boolean enableMipMapping{false};

    QIX_CLASS(VideoStreamerSettings, Object,
              .members = {{QIX_MEMBER(videoBuffer), .attributes = {{"default", "5"}}},
                          {QIX_MEMBER(videoBackBuffer), .attributes = {{"default", "2"}}},
                          {QIX_MEMBER(seek), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(enableMipMapping), .attributes = {{"default", "False"}}}})
};

// The buffer sizes of one streamer, saved with its element: the 1 MiB file
// blocks read ahead and kept behind, and the audio and video sides'. The
// audio (video) side shows only under an owner that plays an audio (video)
// track, one whose "audioLayer" ("videoLayer") is not -1.
class StreamerSettings : public qix::Object
{
public:
    qix::PositiveInteger fileBuffer{10};
    qix::PositiveInteger fileBackBuffer{20};
    qix::Seconds debugDecodeSleepTime{0.0};
    AudioStreamerSettings audio;
    VideoStreamerSettings video;

    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(StreamerSettings, Object,
              .members = {{QIX_MEMBER(fileBuffer), .attributes = {{"default", "10"}}},
                          {QIX_MEMBER(fileBackBuffer), .attributes = {{"default", "20"}}},
                          {QIX_MEMBER(debugDecodeSleepTime), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(audio)},
                          {QIX_MEMBER(video)}})
};
} // namespace kavel
