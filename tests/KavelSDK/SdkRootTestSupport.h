#pragma once

// The graphics library and the SDK's root on the top-level library, as a
// program has them: for tests of the registries' classes.

#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <gtest/gtest.h>

#include <clocale>

namespace sdktest
{
class SdkRootTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { std::setlocale(LC_ALL, "C"); }

    void SetUp() override
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
    }

    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDK");
        qix::shutdownCoreLibraries();
    }
};
} // namespace sdktest
