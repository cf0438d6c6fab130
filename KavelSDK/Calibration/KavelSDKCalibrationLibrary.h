#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the calibration module: calibration elements and the
// placements snapshot.
class KavelSDKCalibrationLibrary : public qix::Library
{
public:
    KavelSDKCalibrationLibrary();

    juce::String getName() const override { return "Calibration"; }
};

qix::Library* createKavelSDKCalibrationLibrary();
} // namespace kavel
