#pragma once

#include <KavelSDK/Stage/StageElement.h>

#include <vector>

namespace kavel
{
class GraphicsRenderer;
class LightShader;
class RootStageNode;
class StageRenderingOptions;
class VideoRasterizerInfoMap;

// Renders the whole stage into the renderer: with the stage's lights unless
// only depth is written, depth tested and written, inside the camera; then,
// when the options ask for it, the map's content renderable in 3D.
void renderStage(RootStageNode& root, GraphicsRenderer& renderer, StageRenderingOptions& options,
                 VideoRasterizerInfoMap* rasterizerInfoMap, bool depthOnly, bool uniformWhite);

// Pushes the light shaders that the stage's elements cast, or the root's
// default light when none does and the options want lights. Answers how
// many were pushed.
int pushStageLights(RootStageNode& root, GraphicsRenderer& renderer, const StageRenderArguments& arguments);

// Appends the light shaders of the stage's active light casters.
void collectStageLightShaders(RootStageNode& root, bool ledLights, bool videoProjectorLights, double maxIllumination,
                              bool illumination, VideoRasterizerInfoMap* rasterizerInfoMap,
                              std::vector<LightShader*>& lights);
} // namespace kavel
