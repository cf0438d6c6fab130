#include <KavelSDK/Type/KavelSDKTypeLibrary.h>

#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/ConvexHull.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Font.h>
#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/Precision.h>
#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/RenderingQuality.h>
#include <KavelSDK/Type/Shapes.h>
#include <KavelSDK/Type/CanvasValue.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/ObjectAndSpeed.h>
#include <KavelSDK/Type/Size2d.h>
#include <KavelSDK/Type/Size3d.h>
#include <KavelSDK/Type/Task.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKTypeLibrary::KavelSDKTypeLibrary()
{
    declare<ImageResolutionPreset>();
    declare<ImageResolution>();
    declareClass("InheritableImageResolution", InheritableImageResolution::createInheritableClass());
    declareClass("Position3d", Position3d::createPosition3dClass());
    declare<Anchor3d>();
    declare<Segment3d>();
    declare<Precision2d>();
    declare<Precision3d>();
    declare<TaskState>();
    declare<Task>();
    declare<GroupTask>();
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
    declare<Segment2d>();
    declare<Quadrilateral>();
    declare<MatrixEstimatorQuadrilateral>();
    declare<Direction3d>();
    declare<EulerAnglesOrder>();
    declare<EulerAngles>();
    declare<Ellipse>();
    declare<Sphere>();
    declare<FontName>();
    declare<FontOptions>();
    declareClass("Font", Font::createFontClass());
    declare<DownSamplingFactor>();
    declare<DownSamplingFactors>();
    declare<RenderingQuality>();
    declare<FitMode>();
    declare<ObjectAndSpeed>();
    declareClass("RealAndSpeed", RealAndSpeed::createRealAndSpeedClass());
    declareClass("Position3dAndSpeed", Position3dAndSpeed::createPosition3dAndSpeedClass());
    declareClass("MetersAndSpeed", MetersAndSpeed::createMetersAndSpeedClass());
    declareClass("AngleAndSpeed", AngleAndSpeed::createAngleAndSpeedClass());
    declareClass("Rotation3dAndSpeed", Rotation3dAndSpeed::createRotation3dAndSpeedClass());
}

qix::Library* createKavelSDKTypeLibrary()
{
    return new KavelSDKTypeLibrary();
}
} // namespace kavel
