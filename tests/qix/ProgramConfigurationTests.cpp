#include "ProgramTestSupport.h"
#include "support/ScopedEnvironment.h"

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/GammaCorrection.h>
#include <qix/core/Library.h>
#include <qix/runtime/Program.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::RecordingView;
using runtime_test::TemporaryDataHome;

namespace
{
// A program of version 2.1.0 with a data directory of its own.
class ConfigurationFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        program = std::make_unique<qix::Program>("configuration tests");
        program->softwareVersion.majorVersion.setValue(2);
        program->softwareVersion.minorVersion.setValue(1);
        program->softwareVersion.buildRevision.setValue(0);
        context.addView(new RecordingView(reports));
    }

    void TearDown() override
    {
        context.clearViews();
        program.reset();
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::shutdownCoreLibraries();
    }

    void createFile(const juce::String& name, const juce::String& text = "{red = 1.5}")
    {
        ASSERT_TRUE(program->getDataDirectory("configs").getChildFile(name).replaceWithText(text));
    }

    TemporaryDataHome home;
    std::unique_ptr<qix::Program> program;
    qix::ExecutionContext context;
    std::vector<juce::String> reports;
};
} // namespace

TEST_F(ConfigurationFiles, TheFileOfThisVersionIsNamedAfterItsNumbers)
{
    EXPECT_EQ(program->getConfigurationFile("Engine").getFileName(), "Engine_2_1_0.configuration");
    EXPECT_EQ(program->getConfigurationFile("Engine").getParentDirectory(), program->getDataDirectory("configs"));
}

TEST_F(ConfigurationFiles, TheExactVersionElseTheNewestOlderOne)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> files;
        juce::String chosen;
        std::vector<juce::String> reports;
    };
    const juce::String missing = "information Could not find configuration with software version 2.1.0";
    const juce::String higher = "information A file higher than your version was discarded";
    const Case cases[] = {
        {"no file at all", {}, {}, {}},
        {"this version",
         {"Engine_2_1_0.configuration", "Engine_2_0_9.configuration"},
         "Engine_2_1_0.configuration",
         {}},
        {"older ones",
         {"Engine_2_0_9.configuration", "Engine_1_9_9.configuration"},
         "Engine_2_0_9.configuration",
         {missing, "information Loading the 2.0.9 file version instead"}},
        {"older and newer",
         {"Engine_2_0_9.configuration", "Engine_1_9_9.configuration", "Engine_2_1_1.configuration"},
         "Engine_2_0_9.configuration",
         {missing, higher, "information Loading the 2.0.9 file version instead"}},
        {"only newer", {"Engine_2_1_1.configuration", "Engine_3_0_0.configuration"}, {}, {missing, higher}},
        {"two numbers",
         {"Engine_2_0.configuration"},
         "Engine_2_0.configuration",
         {missing, "information Loading the 2.0.0 file version instead"}},
        {"a longer name that starts alike",
         {"EngineOld_1_0_0.configuration"},
         "EngineOld_1_0_0.configuration",
         {missing, "information Loading the 0.1.0 file version instead"}},
        {"other configurations", {"Data_2_0_0.configuration", "Engine_2_0_0.txt"}, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        program->getDataDirectory("configs").deleteRecursively();
        for (const auto& file : c.files)
            createFile(file);
        reports.clear();
        const juce::File found = program->findConfigurationFile(context, "Engine");
        EXPECT_EQ(found.getFileName(), c.chosen);
        EXPECT_EQ(reports, c.reports);
    }
}

TEST_F(ConfigurationFiles, LoadingResetsToTheClassDefaultsFirst)
{
    qix::Object* created = qix::findClass("GammaCorrection")->createObject();
    auto* gamma = dynamic_cast<qix::GammaCorrection*>(created);
    ASSERT_NE(gamma, nullptr);
    gamma->red.setValue(1.0);
    gamma->uniform.setValue(false);

    EXPECT_TRUE(program->loadConfiguration(context, "Gamma", *gamma)) << "no file: the defaults, and yes";
    EXPECT_DOUBLE_EQ(gamma->red.getValue(), 2.2);
    EXPECT_TRUE(gamma->uniform.getValue());

    createFile("Gamma_1_0_0.configuration", "{red = 1.5}");
    gamma->green.setValue(3.0);
    EXPECT_TRUE(program->loadConfiguration(context, "Gamma", *gamma));
    EXPECT_DOUBLE_EQ(gamma->red.getValue(), 1.5);
    EXPECT_DOUBLE_EQ(gamma->green.getValue(), 2.2) << "what the file does not name keeps its default";

    createFile("Gamma_2_0_5.configuration", "{red = ");
    EXPECT_FALSE(program->loadConfiguration(context, "Gamma", *gamma)) << "a broken file says no";
    created->destroy();
}

TEST_F(ConfigurationFiles, SavedConfigurationsLoadBackWithoutTheirDefaults)
{
    qix::Object* saved = qix::findClass("GammaCorrection")->createObject();
    auto& gamma = dynamic_cast<qix::GammaCorrection&>(*saved);
    gamma.uniform.setValue(false);
    gamma.blue.setValue(1.25);
    ASSERT_TRUE(program->saveConfiguration(context, "Gamma", gamma));
    const juce::String text = program->getConfigurationFile("Gamma").loadFileAsString();
    EXPECT_TRUE(text.contains("blue")) << text;
    EXPECT_FALSE(text.contains("red")) << "members equal to their defaults are left out: " << text;

    qix::Object* loaded = qix::findClass("GammaCorrection")->createObject();
    EXPECT_TRUE(program->loadConfiguration(context, "Gamma", *loaded));
    EXPECT_TRUE(loaded->equals(gamma));
    for (const auto& report : reports)
        EXPECT_TRUE(report.startsWith("enter ") || report == "leave") << "nothing to say: " << report;
    saved->destroy();
    loaded->destroy();
}
TEST_F(ConfigurationFiles, OutsideNamesStayInTheConfigurationsFolderOrAreRefused)
{
    const juce::File fakeHome = home.directory.getChildFile("home");
    const juce::File outside = home.directory.getChildFile("outside");
    ASSERT_TRUE(fakeHome.createDirectory() && outside.createDirectory());
    // "~" stands for HOME: a folder of the test's own while it runs.
    const testsupport::ScopedEnvironment scopedHome("HOME", fakeHome.getFullPathName().toStdString());
    const juce::File configs = program->getDataDirectory("configs");
    const auto everythingOutsideTheFolder = [&] {
        juce::StringArray found;
        for (const auto& file : home.directory.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
            if (!file.isAChildOf(configs))
                found.add(file.getRelativePathFrom(home.directory));
        found.sort(false);
        return found;
    };
    const juce::StringArray before = everythingOutsideTheFolder();
    struct Case
    {
        juce::String name;
        bool refused;
    };
    const Case cases[] = {
        {"~", false},
        {"~/x", true},
        {outside.getFullPathName() + "/x", true},
        {"..", false},
        {"a/../../b", true},
        {juce::String::fromUTF8("a\0b", 3), false},
        {juce::String::repeatedString("n", 300), false},
    };
    qix::Object* created = qix::findClass("GammaCorrection")->createObject();
    auto& gamma = dynamic_cast<qix::GammaCorrection&>(*created);
    gamma.blue.setValue(1.25);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.substring(0, 40));
        reports.clear();
        const bool saved = program->saveConfiguration(context, c.name, gamma);
        const bool loaded = program->loadConfiguration(context, c.name, gamma);
        const juce::String refusal = "error The configuration name \"" + c.name + "\" makes no file name";
        EXPECT_EQ(std::count(reports.begin(), reports.end(), refusal), c.refused ? 2 : 0);
        if (c.refused)
        {
            EXPECT_FALSE(saved || loaded);
        }
        else if (saved)
        {
            EXPECT_EQ(program->getConfigurationFile(c.name).getParentDirectory(), configs);
        }
        EXPECT_EQ(everythingOutsideTheFolder(), before) << "nothing written outside";
    }
    created->destroy();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
