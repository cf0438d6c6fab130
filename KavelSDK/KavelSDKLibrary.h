#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The SDK's root registry: its module registries in the SDK's order (Type,
// Graphics, Device, File, Engine, Network, Element, Tool, Animation,
// Renderable, VideoProcessor, Project, Layer, Math, Node, Stage,
// Calibration), of which those that exist are added; removed by name in the
// reverse order by the library base.
class KavelSDKLibrary : public qix::Library
{
public:
    KavelSDKLibrary();
    ~KavelSDKLibrary() override;

    juce::String getName() const override { return "KavelSDK"; }
};

qix::Library* createKavelSDKLibrary();
} // namespace kavel
