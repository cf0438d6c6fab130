#pragma once

namespace kavel
{
// The declared maximum of either side of a resolution: the largest picture
// a layer inherits or a mask compositor draws.
constexpr int largestResolutionSide = 16384;

class Canvas;
class DepthMap;
class Texture;

// What travels through a stack of 2D modifiers: the picture so far, its
// depth (none allowed) and the canvas it measures against. Nothing in it is
// owned.
struct LayerTexture
{
    Texture* texture = nullptr;
    DepthMap* depthMap = nullptr;
    const Canvas* canvas = nullptr;
};
} // namespace kavel
