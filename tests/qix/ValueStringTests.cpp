#include "ValueTestSupport.h"

#include <qix/containers/NativeFile.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

TEST_F(ValueTypes, StringSettersCompareExactly)
{
    qix::StringObject text("a");
    text.setValue("a");
    EXPECT_EQ(text.getNumChanges(), 0u);
    text.setValue("A");
    EXPECT_EQ(text.getNumChanges(), 1u);
    EXPECT_EQ(text.toString(), "A");
}

TEST_F(ValueTypes, StringState)
{
    auto text = make<qix::StringObject>("String");
    ASSERT_TRUE(load(*text, "\"hello \\\"you\\\"\""));
    EXPECT_EQ(text->getValue(), "hello \"you\"");
    EXPECT_FALSE(load(*text, "3"));
    EXPECT_EQ(text->getValue(), "hello \"you\"");

    auto source = make<qix::SourceCode>("SourceCode");
    source->setValue("void main() {}");
    ASSERT_TRUE(text->canConvertFrom(*source));
    source->assignTo(*text);
    EXPECT_EQ(text->getValue(), "void main() {}");
    EXPECT_EQ(source->getClassName(), "SourceCode");
}

TEST_F(ValueTypes, ChoicesAssignToPercentagesByShare)
{
    auto choices = make<qix::StringWithChoices>("StringWithChoices");
    choices->setChoices(juce::StringArray("low", "high"));
    auto percentage = make<qix::Percentage>("Percentage");
    choices->setValue("high");
    ASSERT_TRUE(choices->canAssignTo(*percentage));
    choices->assignTo(*percentage);
    EXPECT_EQ(percentage->getValue(), 0.75);
    choices->setValue("medium");
    choices->assignTo(*percentage);
    EXPECT_EQ(percentage->getValue(), 0.0);

    percentage->setValue(0.75);
    percentage->assignTo(*choices);
    EXPECT_EQ(choices->getValue(), "high");
    EXPECT_EQ(choices->indexOfValue(), 1);

    auto text = make<qix::StringObject>("String");
    choices->assignTo(*text);
    EXPECT_EQ(text->getValue(), "high");
}

TEST_F(ValueTypes, ChoicesAreSavedOnlyWhenComplete)
{
    auto choices = make<qix::StringWithChoices>("StringWithChoices");
    choices->setValue("b");
    EXPECT_EQ(save(*choices, qix::ExportComplete), "\"b\"");
    choices->setChoices(juce::StringArray("a", "b"));
    EXPECT_EQ(save(*choices, qix::ExportSkipDefaults), "\"b\"");
    EXPECT_EQ(save(*choices, qix::ExportComplete), "{value = \"b\", choices = {\"a\", \"b\"}}");
    choices->setUid(0x42);
    EXPECT_EQ(save(*choices, 0), "{value = \"b\", choices = {\"a\", \"b\"}}");
    EXPECT_EQ(save(*choices, qix::ExportNoUids), "\"b\"");
}

TEST_F(ValueTypes, ChoicesLoading)
{
    auto choices = make<qix::StringWithChoices>("StringWithChoices");
    choices->setChoices(juce::StringArray("x", "y"));
    uint64_t mark = choices->getNumChanges();
    ASSERT_TRUE(load(*choices, "\"y\""));
    EXPECT_EQ(choices->getValue(), "y");
    EXPECT_EQ(choices->getChoiceList(), juce::StringArray("x", "y"));
    EXPECT_EQ(changes(*choices, mark), 1);

    mark = choices->getNumChanges();
    ASSERT_TRUE(load(*choices, "{value = \"q\", choices = {\"p\", \"q\"}}"));
    EXPECT_EQ(choices->getValue(), "q");
    EXPECT_EQ(choices->getChoiceList(), juce::StringArray("p", "q"));
    EXPECT_EQ(changes(*choices, mark), 1);

    mark = choices->getNumChanges();
    ASSERT_TRUE(load(*choices, "{value = \"q\", choices = {\"p\", \"q\"}}"));
    EXPECT_EQ(changes(*choices, mark), 0);

    EXPECT_FALSE(load(*choices, "{value = 3}"));
    EXPECT_TRUE(load(*choices, "{colour = \"red\"}"));
    EXPECT_EQ(warnings.size(), 1);

    auto copy = make<qix::StringWithChoices>("StringWithChoices");
    choices->copyTo(*copy);
    EXPECT_TRUE(copy->equals(*choices));
    EXPECT_EQ(copy->getNumChanges(), 1u);
}

TEST_F(ValueTypes, NameableObjectsAndVoid)
{
    auto nameable = make<qix::NameableObject>("NameableObject");
    ASSERT_TRUE(load(*nameable, "{name = \"left\"}"));
    EXPECT_EQ(nameable->toString(), "left");
    EXPECT_EQ(save(*nameable), "{name = \"left\"}");
    auto empty = make<qix::Void>("Void");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getNumVariables(), 0);
}

namespace
{
// Answers dialogs without showing them.
struct FakeChooser : qix::NativeFileChooser
{
    bool confirm = true;
    juce::File answer;
    juce::String title;
    juce::File start;
    bool directory = false;

    bool chooseFileToOpen(const juce::String& t, const juce::File& s, juce::File& chosen) override
    {
        return answerWith(t, s, chosen, false);
    }
    bool chooseDirectory(const juce::String& t, const juce::File& s, juce::File& chosen) override
    {
        return answerWith(t, s, chosen, true);
    }
    bool answerWith(const juce::String& t, const juce::File& s, juce::File& chosen, bool isDirectory)
    {
        title = t;
        start = s;
        directory = isDirectory;
        if (confirm)
            chosen = answer;
        return confirm;
    }
};

class NativePaths : public ValueTypes
{
protected:
    void SetUp() override
    {
        ValueTypes::SetUp();
        qix::setNativeFileChooser(&chooser);
        folder = juce::File::createTempFile("qix-native-paths");
        folder.createDirectory();
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        qix::setNativeFileChooser(nullptr);
        ValueTypes::TearDown();
    }
    FakeChooser chooser;
    juce::File folder;
};
} // namespace

TEST_F(NativePaths, BrowseAsksTheChooser)
{
    auto file = make<qix::NativeFile>("NativeFile");
    file->setValue(folder.getChildFile("start.txt"));
    chooser.answer = folder.getChildFile("picked.txt");
    const uint64_t mark = file->getNumChanges();
    ASSERT_TRUE(file->browse());
    EXPECT_EQ(chooser.title, "Select a file");
    EXPECT_FALSE(chooser.directory);
    EXPECT_EQ(chooser.start, folder.getChildFile("start.txt"));
    EXPECT_EQ(file->getValue(), chooser.answer);
    EXPECT_EQ(changes(*file, mark), 1);

    chooser.confirm = false;
    EXPECT_FALSE(file->browse());
    EXPECT_EQ(file->getValue(), folder.getChildFile("picked.txt"));

    auto directory = make<qix::NativeDirectory>("NativeDirectory");
    chooser.confirm = true;
    chooser.answer = folder;
    ASSERT_TRUE(directory->browse());
    EXPECT_EQ(chooser.title, "Select a directory");
    EXPECT_TRUE(chooser.directory);
    EXPECT_EQ(directory->toString(), folder.getFullPathName());
}

TEST_F(NativePaths, PathsSaveAndLoadAsText)
{
    auto file = make<qix::NativeFile>("NativeFile");
    file->setValue(folder.getChildFile("a.txt"));
    EXPECT_EQ(save(*file), "\"" + folder.getChildFile("a.txt").getFullPathName() + "\"");
    auto other = make<qix::NativeFile>("NativeFile");
    ASSERT_TRUE(load(*other, save(*file)));
    EXPECT_TRUE(other->equals(*file));
    ASSERT_TRUE(load(*other, "\"relative/b.txt\""));
    EXPECT_EQ(other->getValue(), juce::File::getCurrentWorkingDirectory().getChildFile("relative/b.txt"));
    EXPECT_FALSE(load(*other, "5"));
}

TEST_F(NativePaths, FileOperations)
{
    const juce::File deep = folder.getChildFile("x/y/z");
    qix::createDirectoryWithParents(deep);
    EXPECT_TRUE(deep.isDirectory());
    qix::createDirectoryWithParents(deep);
    EXPECT_TRUE(deep.isDirectory());

    const juce::File text = folder.getChildFile("t.txt");
    EXPECT_FALSE(qix::canWriteFile(text));
    EXPECT_EQ(qix::loadFileAsText(text), "");
    const char bytes[] = {'a', 'b', 0, 'c'};
    ASSERT_TRUE(text.replaceWithData(bytes, sizeof(bytes)));
    EXPECT_EQ(qix::loadFileAsText(text), "ab");
    EXPECT_TRUE(qix::canWriteFile(text));
    EXPECT_EQ(text.getSize(), 4);
    EXPECT_FALSE(qix::canWriteFile(folder));

    struct Case
    {
        const char* path;
        const char* extension;
    };
    for (const auto& c : {Case{"a.b\\c", ""}, Case{"c.tar.gz", "gz"}, Case{".profile", "profile"},
                          Case{"dir.d/file", ""}, Case{"plain", ""}, Case{"x.", ""}})
        EXPECT_EQ(qix::getExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(qix::getFileExtension(folder.getChildFile("shader.kglsl")), "kglsl");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
