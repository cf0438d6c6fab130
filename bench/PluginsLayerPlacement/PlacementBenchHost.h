#pragma once

// The host of the placement benchmarks: the benchmark's classes, then the
// plug-in's placements, with a rendering context when there is a display.

#include "KavelSDKLayer/LayerFrameBenchSupport.h"

#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>

namespace placementbench
{
struct PlacementFrameBenchContext : graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>
{
    PlacementFrameBenchContext()
        : RenderingBenchHost(
            new layerbench::LayerFrameBenchLibrary("PlacementFrameBench", kavel::createLayerPlacementLibrary()),
            "placement frame bench")
    {
    }
};
} // namespace placementbench
