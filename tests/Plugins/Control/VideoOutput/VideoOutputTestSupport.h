#pragma once

// The control plug-in as the program adds it, for the tests of the video
// output module.

#include "Plugins/Control/ControlPluginTestSupport.h"

#include <Plugins/Control/VideoOutput/ConfigurableVideoOutputDevice.h>
#include <Plugins/Control/VideoOutput/StandardVideoOutputDevice.h>

namespace videooutputtest
{
class VideoOutputPluginTest : public controltest::ControlPluginTest
{
protected:
    static qix::Library* videoOutputLibrary() { return moduleLibrary("VideoOutput"); }
};
} // namespace videooutputtest
