#include <KavelSDK/Calibration/KavelSDKCalibrationLibrary.h>

#include <KavelSDK/Calibration/CalibrationStageElement.h>
#include <KavelSDK/Calibration/PlacementsState.h>

#include <qix/core/BaseExpressionClass.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse. The
// snapshot's registered base is the weak-keyed map of elements to objects.
KavelSDKCalibrationLibrary::KavelSDKCalibrationLibrary()
{
    declare<CalibrationStageElement>();
    declare<PointCalibrationElement>();
    declare<PlacementsState>(
        new qix::BaseExpressionClass<PlacementsState>("Map({key=WeakPointer(Element),value=Object})"));
}

qix::Library* createKavelSDKCalibrationLibrary()
{
    return new KavelSDKCalibrationLibrary();
}
} // namespace kavel
