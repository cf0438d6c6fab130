#include <KavelSDK/Engine/KavelSDKEngineRenderingEngineLibrary.h>

#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>

namespace kavel
{
// The module's classes in catalogue order; torn down in reverse. The output
// callbacks take their places after the pipe output.
KavelSDKEngineRenderingEngineLibrary::KavelSDKEngineRenderingEngineLibrary()
{
    declare<RenderingPipeGraphicsOutput>();
    declare<ImageExportTask>();
    declare<MakeContentScreenshotsTask>();
    declare<ComputeFilePreviewsTask>();
}
} // namespace kavel
