#pragma once

// The interactive shader tests: the layer plug-in added, the shader files of
// the tests' data folder, and what the calling thread's execution context
// was told.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/StateTestSupport.h"

#include <Plugins/Layer/Isf/IsfFileContent.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

namespace isftest
{
inline juce::File dataFile(const juce::String& name)
{
    return juce::File(KAVEL_ISF_TEST_DATA).getChildFile(name);
}

class IsfTest : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        view = new qix::testing::RecordingView(recording);
        qix::getCurrentExecutionContext().addView(view);
    }
    void TearDown() override
    {
        // The context deletes the view it lets go.
        qix::getCurrentExecutionContext().removeView(view);
        LayerPluginTest::TearDown();
    }

    // A new content loaded from the data file.
    qix::Ref<kavel::IsfFileContent> load(const juce::String& name, bool& parsed, juce::String& error)
    {
        qix::Ref<kavel::IsfFileContent> content(
            dynamic_cast<kavel::IsfFileContent*>(qix::findClass("IsfFileContent")->createObject()));
        parsed = content->loadFromFile(dataFile(name), error);
        return content;
    }

    qix::testing::Recording recording;
    qix::testing::RecordingView* view = nullptr;
};
} // namespace isftest
