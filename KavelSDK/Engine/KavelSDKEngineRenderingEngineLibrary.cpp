#include <KavelSDK/Engine/KavelSDKEngineRenderingEngineLibrary.h>

#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>
#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>

namespace kavel
{
// The module's classes in catalogue order; torn down in reverse.
KavelSDKEngineRenderingEngineLibrary::KavelSDKEngineRenderingEngineLibrary()
{
    declare<RenderingPipeGraphicsOutput>();
    declare<RenderCompoGraphicsOutputCallback>();
    declare<RenderProjectGraphicsOutputCallback>();
    declare<RenderingEngineGraphicsOutputCallback>();
    declare<ImageExportTask>();
    declare<MakeContentScreenshotsTask>();
    declare<ComputeFilePreviewsTask>();
}
} // namespace kavel
