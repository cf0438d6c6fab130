#include <Plugins/Tool/Function/Noise/ToolFunctionNoiseLibrary.h>

#include <Plugins/Tool/Function/Noise/NoiseFunctions.h>

namespace kavel
{
ToolFunctionNoiseLibrary::ToolFunctionNoiseLibrary()
{
    declare<PerlinNoiseFunction>();
    declare<SimplexNoiseFunction>();
    declare<VoronoiNoiseQuality>();
    declare<VoronoiNoiseFunction>();
    declare<CobblestoneVoronoiNoiseFunction>();
    declare<ChiseledVoronoiNoiseFunction>();
    declare<CellVoronoiNoiseFunction>();
    declare<FracturedCellVoronoiNoiseFunction>();
}

ToolFunctionNoiseLibrary::~ToolFunctionNoiseLibrary()
{
    removeEverything();
}

qix::Library* createToolFunctionNoiseLibrary()
{
    return new ToolFunctionNoiseLibrary();
}
} // namespace kavel
