// The setup file of old project directories: opening the project loads it
// into the project's setup, sets the file aside and saves the project, where
// the folder may be written; a read-only folder is only read.

#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
class OldProjectSetups : public filetest::StartedDataTest
{
};

const char* const oldSetup = "'SetupContent {content = => 'Setup @7f1 {label = \"Old\", compos = {=> "
                             "'ProcessorCompo {}}}}";
const char* const plainProject = "{softwareVersion = {majorVersion = 3, minorVersion = 1, buildRevision = 7}, "
                                 "content = => 'Project {}, uiState = => {}}";
const char* const exportedProject = "'ProjectContent {value = => 'Project {setup = => 'ContentProjectItem {content "
                                    "= => 'SetupContent {content = => 'Setup @7f2 {label = \"Exported\", compos = "
                                    "{=> 'ProcessorCompo {}, => 'ProcessorCompo {}}}}}}}";

TEST_F(OldProjectSetups, TheSetupFileIsLoadedSetAsideAndTheProjectSaved)
{
    struct Case
    {
        const char* name;
        const char* folder;
        const char* content;
        bool setupFile;
        bool oldBackup;
        int compos;
        bool converted;
    };
    const Case cases[] = {{"a setup file", "media", plainProject, true, false, 1, true},
                          {"an older backup replaced", "media", plainProject, true, true, 1, true},
                          {"the export writes the setup file", "media", exportedProject, false, false, 2, true},
                          {"a read-only folder", "shipped", plainProject, true, true, 1, false},
                          {"no setup file", "media", plainProject, false, false, 0, false}};
    int n = 0;
    for (const Case& c : cases)
        tree.write(juce::String(c.folder) + "/P" + juce::String(n++) + ".project/.content", c.content);
    n = 0;
    for (const Case& c : cases)
    {
        const juce::String directory = juce::String(c.folder) + "/P" + juce::String(n++) + ".project/";
        if (c.setupFile)
            tree.write(directory + "Setup.setup", oldSetup);
        if (c.oldBackup)
            tree.write(directory + "Setup.setup.bak", "older");
    }
    startWith([this](kavel::DataServiceConfiguration& configuration) {
        configuration.addMediaDirectory("Media", folder("media"), false);
        configuration.addMediaDirectory("Shipped", folder("shipped"), true);
    });

    n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::String name = "P" + juce::String(n++) + ".project";
        const juce::File directory = tree.directory.getChildFile(c.folder).getChildFile(name);
        const juce::String before = directory.getChildFile(".content").loadFileAsString();
        const juce::StringArray listedBefore = filetest::listEverything(directory);
        bool opened = false;
        int compos = -1;
        juce::String label = "none";
        uint64_t uid = 0;
        onDataThread([&] {
            auto* document = dynamic_cast<kavel::ProjectDocument*>(
                root().findFile(juce::String(c.folder == juce::String("media") ? "Media/" : "Shipped/") + name));
            ASSERT_NE(document, nullptr);
            opened = document->open({});
            const auto* project = qix::Object::castTo<kavel::Project>(document->getContent());
            ASSERT_NE(project, nullptr);
            compos = project->setup.compos.size();
            label = project->setup.label.getValue();
            uid = project->setup.getUid();
        });
        EXPECT_TRUE(opened) << lines();
        EXPECT_EQ(compos, c.compos);
        EXPECT_EQ(label, "") << "the stored label is dropped";
        EXPECT_NE(uid, 0x7f1u);
        EXPECT_NE(uid, 0x7f2u);
        const juce::File setupFile = directory.getChildFile("Setup.setup");
        const juce::File backup = directory.getChildFile("Setup.setup.bak");
        if (c.converted)
        {
            EXPECT_FALSE(setupFile.exists());
            ASSERT_TRUE(backup.existsAsFile());
            EXPECT_TRUE(backup.loadFileAsString().contains("ProcessorCompo"));
            const juce::String saved = directory.getChildFile(".content").loadFileAsString();
            EXPECT_TRUE(saved.contains("setup = {compos = {=>")) << "the project was saved with its setup: " << saved;
        }
        else
        {
            EXPECT_EQ(filetest::listEverything(directory), listedBefore) << "nothing renamed or written";
            EXPECT_EQ(directory.getChildFile(".content").loadFileAsString(), before);
        }
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
