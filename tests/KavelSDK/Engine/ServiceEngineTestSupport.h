#pragma once

// The rendering service's whole start on the test thread, shared by the tests
// of a suite, whose tests work in the engine that start made with none of the
// devices it made.

#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingEngine.h>

#include <qix/core/Object.h>
#include <qix/state/ObjectSpace.h>

#include <gtest/gtest.h>

namespace enginetest
{
// Over `Classes` (a fixture that adds the suite's class libraries): the
// service's engine lies at the root of its space "engine". The set-up takes
// down the devices the start made (`deinitializeAll`), so that a test sees
// only the devices it adds or applies; each test gives back the engine's
// devices and configuration as it found them (`giveBackMore` for the rest).
template <class Classes>
class ServiceEngineWithoutDevices : public sdktest::SharedWholeStart<Classes>
{
protected:
    using Base = sdktest::SharedWholeStart<Classes>;

    void SetUp() override
    {
        Base::SetUp();
        ASSERT_FALSE(this->HasFatalFailure());
        engineSpace = &this->program->rendering()->engineSpace;
        engine = dynamic_cast<kavel::RenderingEngine*>(this->program->rendering()->engineSpace.getEngine());
        ASSERT_NE(engine, nullptr);
        engine->engineDevices.deinitializeAll();
        ASSERT_TRUE(engine->devices.isEmpty());
        foundConfiguration = new kavel::EngineConfiguration();
        engine->configuration.copyTo(*foundConfiguration);
    }

    // The configuration found goes while the classes are there: before the
    // suite goes down with a program this test ended.
    void TearDown() override
    {
        if (this->program == nullptr)
            foundConfiguration = {};
        Base::TearDown();
        foundConfiguration = {};
    }

    void giveBack() override
    {
        if (engine == nullptr || foundConfiguration.get() == nullptr)
            return;
        engine->engineDevices.deinitializeAll();
        foundConfiguration->copyTo(engine->configuration);
        giveBackMore();
    }

    // What a suite changes beyond the devices and the configuration.
    virtual void giveBackMore() {}

    // The rendering service's own space "engine".
    qix::ObjectSpace* engineSpace = nullptr;
    kavel::RenderingEngine* engine = nullptr;
    qix::Ref<kavel::EngineConfiguration> foundConfiguration;
};
} // namespace enginetest
