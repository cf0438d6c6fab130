// The rendering host the generator module's benchmarks share, one per run:
// the generator module with the function module, whose bitone gradient the
// procedural textures map their components through.
#pragma once

#include "KavelSDKLayer/LayerFrameBenchSupport.h"

#include <Plugins/Layer/Generator/LayerGeneratorLibrary.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

namespace generatorbench
{
class GeneratorBenchLibrary : public layerbench::LayerFrameBenchLibrary
{
public:
    GeneratorBenchLibrary() : LayerFrameBenchLibrary("GeneratorBench", kavel::createLayerGeneratorLibrary())
    {
        addSubLibrary(kavel::createToolFunctionLibrary());
    }
};

struct GeneratorBenchContext : graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>
{
    GeneratorBenchContext() : RenderingBenchHost(new GeneratorBenchLibrary(), "generator bench") {}
};
} // namespace generatorbench
