#include <KavelSDK/Engine/KavelSDKEngineLibrary.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/KavelSDKEngineRenderingEngineLibrary.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/NetworkServer.h>
#include <KavelSDK/Engine/ProxyEngineObjectSpace.h>
#include <KavelSDK/Engine/RenderToFiles.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingObjectSpaces.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Program/KavelProgram.h>
#include <KavelSDK/Program/PluginLibrary.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
// The module's catalogue in declaration order, with the render-to-files
// formats and the rendering-engine module at their places; torn down in
// the mirrored order.
KavelSDKEngineLibrary::KavelSDKEngineLibrary()
{
    declare<FrameInformation>();
    declare<NetworkServer>();
    declare<KavelServiceServer>();
    declare<ServiceServerConfiguration>();
    declare<FlushStrategy>();
    declare<EngineGeneralConfiguration>();
    declare<EngineConfiguration>();
    declare<RenderingContext>();
    declare<Engine>();
    declare<RenderToFilesEncoder>();
    declare<ImageSequenceRenderToFilesEncoder>();
    declare<RenderToFilesFormat>();
    declare<RenderToFilesFormatChoice>();
    // Every format class declared from here on, by this module or a plug-in, gets its instance.
    qix::ClassRegistry::getInstance().addAutoDeclaredSingletons(&RenderToFilesFormats::getInstance());
    declare<ProxyEngineObjectSpace>();
    addSubLibrary(new KavelSDKEngineRenderingEngineLibrary());
    declare<RenderingEngineObjectSpace>();
    declare<RenderingDataObjectSpace>();
    declare<LocalElementObjectSpace>();
    declare<LocalElementRenderingContext>();
    declare<RenderingService>();
    declare<DynamicallyLinkedPluginLibrary>();
    declare<KavelProgram>();
}

KavelSDKEngineLibrary::~KavelSDKEngineLibrary()
{
    while (!getClasses().empty() && getClasses().back() != ProxyEngineObjectSpace::getStaticClass())
        undeclareClass(getClasses().back());
    removeSubLibrary("RenderingEngine");
    if (!getClasses().empty() && getClasses().back() == ProxyEngineObjectSpace::getStaticClass())
        undeclareClass(getClasses().back());
    if (RenderToFilesFormats* formats = RenderToFilesFormats::getInstanceIfExists())
    {
        if (qix::ClassRegistry* registry = qix::ClassRegistry::getInstanceIfExists())
            registry->removeAutoDeclaredSingletons(formats);
        // Not handed to a class registry: nobody else deletes it.
        if (RenderToFilesFormats::getInstanceIfExists() == formats)
            delete formats;
    }
    removeEverything();
}

qix::Library* createKavelSDKEngineLibrary()
{
    return new KavelSDKEngineLibrary();
}
} // namespace kavel
