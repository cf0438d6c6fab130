#include <KavelSDK/Type/KavelSDKTypeLibrary.h>

#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/CanvasValue.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Size2d.h>
#include <KavelSDK/Type/Size3d.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKTypeLibrary::KavelSDKTypeLibrary()
{
    declare<ImageResolutionPreset>();
    declare<ImageResolution>();
    declareClass("InheritableImageResolution", InheritableImageResolution::createInheritableClass());
    declare<Size2d>();
    declare<Size3d>();
    declare<Interval>();
    declare<CanvasUnit>();
    declare<CanvasValue>();
    declare<HorizontalCanvasValue>();
    declare<ClampedHorizontalCanvasValue>();
    declare<VerticalCanvasValue>();
    declare<ClampedVerticalCanvasValue>();
    declare<Canvas2dPosition>();
    declareClass("Canvas2dSize", Canvas2dSize::createCanvas2dSizeClass());
    declare<FitMode>();
}

qix::Library* createKavelSDKTypeLibrary()
{
    return new KavelSDKTypeLibrary();
}
} // namespace kavel
