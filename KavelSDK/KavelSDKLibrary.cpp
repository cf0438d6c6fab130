#include <KavelSDK/KavelSDKLibrary.h>

#include <KavelSDK/Animation/KavelSDKAnimationLibrary.h>
#include <KavelSDK/Calibration/KavelSDKCalibrationLibrary.h>
#include <KavelSDK/Device/KavelSDKDeviceLibrary.h>
#include <KavelSDK/Element/KavelSDKElementLibrary.h>
#include <KavelSDK/Engine/KavelSDKEngineLibrary.h>
#include <KavelSDK/File/KavelSDKFileLibrary.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/KavelSDKGraphicsLibrary.h>
#include <KavelSDK/Layer/KavelSDKLayerLibrary.h>
#include <KavelSDK/Math/KavelSDKMathLibrary.h>
#include <KavelSDK/Network/KavelSDKNetworkLibrary.h>
#include <KavelSDK/Node/KavelSDKNodeLibrary.h>
#include <KavelSDK/Project/KavelSDKProjectLibrary.h>
#include <KavelSDK/Renderable/KavelSDKRenderableLibrary.h>
#include <KavelSDK/Stage/KavelSDKStageLibrary.h>
#include <KavelSDK/Tool/KavelSDKToolLibrary.h>
#include <KavelSDK/Type/KavelSDKTypeLibrary.h>
#include <KavelSDK/VideoProcessor/KavelSDKVideoProcessorLibrary.h>

namespace kavel
{
KavelSDKLibrary::KavelSDKLibrary()
{
    addSubLibrary(createKavelSDKTypeLibrary());
    addSubLibrary(createKavelSDKGraphicsLibrary());
    addSubLibrary(createKavelSDKDeviceLibrary());
    addSubLibrary(createKavelSDKFileLibrary());
    addSubLibrary(createKavelSDKEngineLibrary());
    addSubLibrary(createKavelSDKNetworkLibrary());
    addSubLibrary(createKavelSDKElementLibrary());
    addSubLibrary(createKavelSDKToolLibrary());
    addSubLibrary(createKavelSDKAnimationLibrary());
    addSubLibrary(createKavelSDKRenderableLibrary());
    addSubLibrary(createVideoProcessorLibrary());
    addSubLibrary(createKavelSDKProjectLibrary());
    addSubLibrary(createKavelSDKLayerLibrary());
    addSubLibrary(createKavelSDKMathLibrary());
    addSubLibrary(createKavelSDKNodeLibrary());
    addSubLibrary(createKavelSDKStageLibrary());
    addSubLibrary(createKavelSDKCalibrationLibrary());
}

KavelSDKLibrary::~KavelSDKLibrary()
{
    // The dummies' shared resources hold objects of Layer and Node classes,
    // which go before the graphics module's: they are deleted first.
    DummyGraphicsRenderer::releaseSharedStandardResources();
    removeEverything();
}

qix::Library* createKavelSDKLibrary()
{
    return new KavelSDKLibrary();
}
} // namespace kavel
