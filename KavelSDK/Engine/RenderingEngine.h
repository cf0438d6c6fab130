#pragma once

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineDevices.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <glm/vec2.hpp>

#include <cstdint>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class FrameInformation;

// The largest window the engine makes or keeps, and what the graphics
// context can make: 16384 pixels a side, 268435456 pixels in all.
constexpr int maximumGraphicsWindowSide = 16384;
constexpr int64_t maximumGraphicsWindowPixels = 268435456;

// A size fitted within the largest window, keeping its aspect ratio; a size
// within it comes back unchanged, and so does a fitted one.
glm::ivec2 fitGraphicsWindowSize(int64_t width, int64_t height);

// The engine the rendering service runs. It presents itself to the object
// model as class "Engine" and keeps its devices in the order they were
// created, which is the order the configuration lists them in. Once per
// frame it updates the devices, keeps the windows in line with their
// configurations, updates the registered elements and refreshes its memory
// figures.
class RenderingEngine : public Engine
{
public:
    EngineDevices engineDevices{configuration, devices};
    // The rasterizer targets of the windows' projects; the rendering service
    // sets its owner every frame.
    VideoRasterizerInfoMap videoRasterizerInfoMap;

    // The per-frame update, with the frame of the engine's rendering context.
    void update(const FrameInformation& frame);
    // Fits the first window configuration around the standard and station
    // video outputs.
    void updateWindowGlobalBounds();
    // Gives every window its callback, its content and its configuration.
    void synchronizeGraphicsWindows();
    // Every 50th call, from the first: the memory figures.
    void updateMemoryStatistics(graphics::GraphicsContext& context);
    // The preview task exists exactly while automatic previews are on.
    void updateFilePreviewsTask();

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
};
} // namespace kavel
