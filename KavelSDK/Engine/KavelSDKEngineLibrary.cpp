#include <KavelSDK/Engine/KavelSDKEngineLibrary.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Program/KavelProgram.h>
#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The module's catalogue in declaration order; torn down in reverse.
KavelSDKEngineLibrary::KavelSDKEngineLibrary()
{
    declare<FrameInformation>();
    declare<FlushStrategy>();
    declare<EngineGeneralConfiguration>();
    declare<EngineConfiguration>();
    declare<RenderingContext>();
    declare<Engine>();
    declare<LocalElementObjectSpace>();
    declare<LocalElementRenderingContext>();
    declare<RenderingService>();
    declare<DynamicallyLinkedPluginLibrary>();
    declare<KavelProgram>();
}

qix::Library* createKavelSDKEngineLibrary()
{
    return new KavelSDKEngineLibrary();
}
} // namespace kavel
