#include <KavelSDK/Graphics/Widget/KavelSDKGraphicsWidgetLibrary.h>

#include <KavelSDK/Graphics/Widget/GraphicsWidget.h>
#include <KavelSDK/Graphics/Widget/ObjectHelper.h>
#include <KavelSDK/Graphics/Widget/PointHelper.h>
#include <KavelSDK/Graphics/Widget/WidgetGraphicsOutputCallback.h>

namespace kavel
{
// The module's classes in registration order; the "Helper" generator comes
// with ObjectHelper. Teardown runs in exactly the reverse order.
KavelSDKGraphicsWidgetLibrary::KavelSDKGraphicsWidgetLibrary()
{
    declare<GraphicsWidget>();
    declare<ObjectHelper>();
    declare<PointHelper>();
    declare<Point2dHelper>();
    declare<Canvas2dPositionPointHelper>();
    declare<SegmentHelper>();
    declare<MoveQuadrilateralHelper>();
    declare<PointVectorEditionHelper>();
    declare<TrajectoryEditionHelper>();
    declare<WidgetGraphicsOutputCallback>();
    declare<MouseEventType>();
}

qix::Library* createKavelSDKGraphicsWidgetLibrary()
{
    return new KavelSDKGraphicsWidgetLibrary();
}
} // namespace kavel
