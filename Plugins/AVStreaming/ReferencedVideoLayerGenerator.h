#pragma once

#include <Plugins/AVStreaming/Streamer/StreamerSettings.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>

namespace kavel
{
// A layer that names a video file, with the settings its playback would
// take. Nothing in this program decodes its frames into `image`: the layer
// shows nothing and keeps what documents give it, so that they load and
// save unchanged.
class ReferencedVideoLayerGenerator : public ExternalImageLayerGenerator
{
public:
    FileReference file;
    qix::Integer videoLayer{0};
    StandalonePlayableCueTransport transport;
    qix::PositiveInteger threadCount{4};
    qix::Boolean frameBlending{false};
    VideoStreamerSettings streamerSettings;
    qix::ObjectWeakPointer profilerTool;

    // The image, once it holds a picture; none before.
    Texture* getSourceTexture() override;
    // The file's name, else the element's default.
    juce::String getDefaultFriendlyName() const override;

    const OwnedImageTexture& getImage() const noexcept { return image; }

private:
    OwnedImageTexture image;

public:
    QIX_CLASS(ReferencedVideoLayerGenerator, ExternalImageLayerGenerator,
              .attributes = {{"friendlyName", "\"Video File\""}, {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(file)},
                          {QIX_MEMBER(videoLayer), .attributes = {{"default", "0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(transport)},
                          {QIX_MEMBER(threadCount), .attributes = {{"default", "4"}, {"advanced", "True"}}},
                          {QIX_MEMBER(frameBlending), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(streamerSettings), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(profilerTool), .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
