#pragma once

// Elements of the audio plug-in under an engine whose audio input and audio
// output are one fake "Duplex" device of the audio framework (two inputs, two
// outputs), initialised and fed on demand.

#include "Plugins/Audio/AudioTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>

#include <vector>

namespace audiotest
{
class AudioElementTest : public AudioPluginTest
{
protected:
    void SetUp() override
    {
        AudioPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const qix::Ref<qix::Object> made(qix::findClass("Engine")->createObject());
        engine = qix::Ref<kavel::Engine>(dynamic_cast<kavel::Engine*>(made.get()));
        ASSERT_TRUE(engine);
        duplex = makeDevice(*identifier("Fake", "Duplex", "Duplex"));
        ASSERT_TRUE(duplex);
        duplex->callInitialize();
        ASSERT_TRUE(duplex->isInitialized());
        fake = native(*duplex);
        ASSERT_NE(fake, nullptr);
        useDevices(duplex.get(), duplex.get());
    }

    void TearDown() override
    {
        for (const qix::Ref<kavel::Element>& element : started)
            element->deactivateAndUnload();
        started.clear();
        if (duplex)
            duplex->callDeinitialize();
        duplex = {};
        engine = {};
        AudioPluginTest::TearDown();
    }

    void useDevices(kavel::Device* input, kavel::Device* output)
    {
        engine->configuration.audioInput.devicePointer.set(input, true);
        engine->configuration.audioOutput.devicePointer.set(output, true);
    }

    // Preloads the element under the engine and activates it; answers
    // whether it became active. The fixture unloads it at the end.
    bool start(kavel::Element& element)
    {
        started.emplace_back(&element);
        element.preload(engine.get());
        return element.activate();
    }

    kavel::FrameInformation& engineFrame() { return engine->renderingContext.frameInformation; }

    // The next frame: its number, the device's analysis, then the element.
    void nextFrame(kavel::Element& element)
    {
        kavel::FrameInformation& f = engineFrame();
        f.number.setValue(f.number.getValue() + 1, false);
        f.deltaTime.setValue(0.01, false);
        duplex->update(f);
        element.update(f);
    }

    qix::Ref<kavel::Engine> engine;
    qix::Ref<kavel::JuceAudioDevice> duplex;
    FakeAudioIODevice* fake = nullptr;
    std::vector<qix::Ref<kavel::Element>> started;
};
} // namespace audiotest
