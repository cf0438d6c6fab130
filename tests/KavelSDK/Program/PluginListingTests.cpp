#include "KavelSDK/File/StartedDataTestSupport.h"
#include "KavelSDK/Program/PluginTestSupport.h"

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Program/PluginLibrary.h>

#include <qix/core/Library.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A plug-in registry with nothing to list.
class EmptyListingPlugin : public kavel::PluginLibrary
{
public:
    juce::String getName() const override { return "Empty"; }
};

// The data service started over the top-level library as the test left it.
class PluginListing : public filetest::StartedDataTest
{
protected:
    void TearDown() override
    {
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        kavel::unloadPluginLibraries(qix::TopLevelLibrary::getInstance());
        StartedDataTest::TearDown();
    }

    // The listing "Plugins", then each library it lists: its name, its file
    // and its classes.
    juce::StringArray listedPlugins()
    {
        juce::StringArray listed;
        onDataThread([&] {
            kavel::LibraryFile& plugins = root().plugins;
            listed.add(plugins.getFriendlyName());
            for (int i = 0; i < plugins.libraries.size(); ++i)
            {
                const kavel::LibraryFile* library = plugins.libraries.getElement(i);
                juce::String line = library->name.getValue() + " " + library->nativeFile.getValue().getFileName() + ":";
                for (int j = 0; j < library->classes.size(); ++j)
                    line << " " << library->classes.getElement(j)->name.getValue();
                listed.add(line);
            }
        });
        return listed;
    }
};
} // namespace

TEST_F(PluginListing, TheDataRootListsEachLoadedPluginThatHasACreatableClass)
{
    juce::String message;
    ASSERT_TRUE(kavel::loadDynamicallyLinkedPlugin(qix::TopLevelLibrary::getInstance(), plugintest::builtPlugin("a.so"),
                                                   message))
        << message;
    // A wrapper whose plug-in declares no class lists nothing.
    auto* empty = new kavel::DynamicallyLinkedPluginLibrary();
    empty->addSubLibrary(new EmptyListingPlugin());
    qix::TopLevelLibrary::getInstance().addSubLibrary(empty);

    startWithMedia({});

    EXPECT_EQ(listedPlugins().joinIntoString("\n"), "Plugins\nPluginTest a.so: PluginTestDocument");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
