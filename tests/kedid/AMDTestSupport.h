#pragma once

#include "kedid/EdidTestSupport.h"
#include "kedid/FakeADL.h"

#include <kedid/AMDConcreteGraphicsEnvironment.h>
#include <kedid/AMDDeviceOutput.h>

#include <gtest/gtest.h>

namespace kedid::test
{
// The library's connection type of the monitor (our type is one more).
constexpr int displayPortType = 10;
constexpr int hdmiType = 4;

// One adapter whose board has connectors 0, 1 and 2; only connector 1 drives
// a display ("Projector", logical display 5), mapped at 0,0 in 1920 x 1080 at
// 60 Hz. The port supports DisplayPort (bit rate and lanes) and HDMI (colour
// depth).
class AMDEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeAdapter& adapter = fake.addAdapter("AMD Radeon Pro W7600", 1001);
        adapter.connectors = {0, 1, 2};
        adapter.displays = {FakeADL::display(0, 5, true, "Projector"), FakeADL::display(0, 6, false, "Unmapped")};
        adapter.maps = {FakeADL::map(0, 5, 0, 0, 1920, 1080, 60.0f)};
        adapter.modes[5] = {adapter.maps[0].displayMode};
        adapter.memory = int64_t{8} << 30;
        for (const int connector : adapter.connectors)
        {
            FakePort& port = fake.port(0, connector);
            port.supported.iSupportedConnections = (1 << displayPortType) | (1 << hdmiType);
            port.supported.iSupportedProperties[displayPortType] = adl::propertyBitRate | adl::propertyNumberOfLanes;
            port.supported.iSupportedProperties[hdmiType] = adl::propertyColorDepth;
        }
        FakePort& projector = fake.port(0, 1);
        projector.state = {1, 0, 5};
        projector.current = FakeADL::connectionData(displayPortType, monitorBlock());
        projector.current.aConnectionProperties.iBitrate = 5400;
        projector.current.aConnectionProperties.iNumberOfLanes = 4;
        projector.current.aConnectionProperties.iColorDepth = 10;
        projector.display = projector.current;
    }

    void TearDown() override
    {
        if (environment)
            environment->deinitialize();
        environment.reset();
        // Every context the library made is given back.
        EXPECT_EQ(fake.contextsCreated, fake.contextsDestroyed);
    }

    bool initialize(juce::String& error)
    {
        environment = std::make_unique<AMDConcreteGraphicsEnvironment>(fake.loader());
        return environment->initialize(error);
    }

    void initializeOrFail()
    {
        juce::String error;
        ASSERT_TRUE(initialize(error)) << error;
    }

    GraphicsCard& card() { return *environment->getGraphicsCard(0); }
    // The outputs run from the last connector to the first.
    AMDDeviceOutput& outputOfConnector(int connector)
    {
        return static_cast<AMDDeviceOutput&>(*card().getOutput(static_cast<size_t>(2 - connector)));
    }

    FakeADL fake;
    std::unique_ptr<AMDConcreteGraphicsEnvironment> environment;
};
} // namespace kedid::test
