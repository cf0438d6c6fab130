#pragma once

// The colour blocks' default selectors, gradients and functions are the
// tool plug-in's functions: the colour suites register them beside the
// layer plug-in.

#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <qix/core/Library.h>

namespace colortest
{
class ColorPluginTest : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        qix::Library* functions = kavel::createToolFunctionLibrary();
        ASSERT_NE(functions, nullptr);
        qix::TopLevelLibrary::getInstance().addSubLibrary(functions);
    }

    void TearDown() override
    {
        endProgram();
        qix::TopLevelLibrary& top = qix::TopLevelLibrary::getInstance();
        if (top.findSubLibrary("Function") != nullptr)
        {
            top.releasePrototypes();
            top.removeSubLibrary("Function");
        }
        LayerPluginTest::TearDown();
    }
};
} // namespace colortest
