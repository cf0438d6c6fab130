#include "Plugins/Layer/Isf/IsfTestSupport.h"

#include <Plugins/Layer/Isf/IsfFile.h>

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <qix/values/AttributedString.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Shader files in a temporary media folder, read on the data service's thread.
class IsfFiles : public isftest::IsfTest
{
protected:
    void SetUp() override
    {
        IsfTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-isf-files-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        program->createServices(false, false);
        ASSERT_TRUE(program->startDataService({}, {}));
    }

    void TearDown() override
    {
        if (program != nullptr)
            program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        folder.deleteRecursively();
        IsfTest::TearDown();
    }

    void onDataThread(const std::function<void()>& call) { program->dataService.get()->runOnServiceThread(call); }
    kavel::DataRootDirectory& dataRoot()
    {
        return static_cast<kavel::DataRootDirectory&>(
            *static_cast<kavel::DataService*>(program->dataService.get())->dataSpace.getRootObject());
    }

    // On the data thread: the file of the media folder for that name.
    kavel::IsfFile* addFile(const juce::String& name)
    {
        auto* file = dynamic_cast<kavel::IsfFile*>(kavel::createFileForNativeFile(folder.getChildFile(name)));
        if (file != nullptr)
            dataRoot().mediaDirectories.files.insertSorted(file);
        return file;
    }

    juce::File folder;
};

TEST_F(IsfFiles, AShaderFileIsReadThroughItsFormatWithTheVertexShaderBesideIt)
{
    for (const bool withVertexFile : {false, true})
    {
        SCOPED_TRACE(withVertexFile ? "with x.vs" : "without x.vs");
        ASSERT_TRUE(isftest::dataFile("good.fs").copyFileTo(folder.getChildFile("x.fs")));
        const juce::String vertexText = "void main() { isf_vertShaderInit(); gl_Position.x += 0.0; }\n";
        if (withVertexFile)
            ASSERT_TRUE(folder.getChildFile("x.vs").replaceWithText(vertexText, false, false, "\n"));
        onDataThread([&] {
            kavel::IsfFile* file = addFile("x.fs");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->type.getValue(), kavel::IsfShaderType::unknown);
            ASSERT_TRUE(file->loadContent());
            file->withContent([&](qix::Object* content) {
                const auto* isf = dynamic_cast<kavel::IsfFileContent*>(content);
                ASSERT_NE(isf, nullptr);
                EXPECT_EQ(isf->vertexSourceCode.getValue(),
                          withVertexFile ? vertexText : juce::String("void main() { isf_vertShaderInit(); }\n"));
                EXPECT_EQ(isf->directory, folder);
            });
            EXPECT_EQ(file->description.getValue(), "A wave");
            EXPECT_EQ(file->credit.getValue(), "Someone");
            EXPECT_EQ(file->categories.getStringArray(), juce::StringArray({"Generator", "Wave"}));
            EXPECT_EQ(file->type.getValue(), kavel::IsfShaderType::generator);
            file->unloadContent();
            dataRoot().mediaDirectories.files.removeByName("x.fs");
        });
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST_F(IsfFiles, AShaderWithAnInputImageIsAModifierAndAFailedParseGivesNoContent)
{
    ASSERT_TRUE(isftest::dataFile("labels.fs").copyFileTo(folder.getChildFile("modifier.fs")));
    ASSERT_TRUE(isftest::dataFile("image-default.fs").copyFileTo(folder.getChildFile("broken.fs")));
    onDataThread([&] {
        qix::testing::Recording dataRecording;
        // Let go, and deleted by the context, however the block ends.
        struct ScopedView
        {
            qix::testing::RecordingView* view;
            ~ScopedView() { qix::getCurrentExecutionContext().removeView(view); }
        } dataView{new qix::testing::RecordingView(dataRecording)};
        qix::getCurrentExecutionContext().addView(dataView.view);
        kavel::IsfFile* modifier = addFile("modifier.fs");
        ASSERT_NE(modifier, nullptr);
        EXPECT_TRUE(modifier->loadContent());
        EXPECT_EQ(modifier->type.getValue(), kavel::IsfShaderType::modifier);

        kavel::IsfFile* broken = addFile("broken.fs");
        ASSERT_NE(broken, nullptr);
        EXPECT_FALSE(broken->loadContent());
        broken->withContent([](qix::Object* content) { EXPECT_EQ(content, nullptr); });
        int reported = 0;
        for (const juce::String& error : dataRecording.errors)
            reported += error.contains("broken.fs: DEFAULT not supported on type \"image\"") ? 1 : 0;
        EXPECT_EQ(reported, 1);
        modifier->unloadContent();
    });
}

TEST_F(IsfFiles, TheInformationTellsTypeDescriptionCreditAndCategories)
{
    ASSERT_TRUE(isftest::dataFile("good.fs").copyFileTo(folder.getChildFile("good.fs")));
    ASSERT_TRUE(isftest::dataFile("empty-header.fs").copyFileTo(folder.getChildFile("plain.fs")));
    onDataThread([&] {
        const struct
        {
            const char* name;
            juce::String lines;
        } rows[] = {
            {"good.fs", "Type: generator\nDescription: A wave\nCredit: Someone\nCategories: Generator, Wave\n"},
            {"plain.fs", "Type: generator\nDescription: N/A\nCredit: N/A\nCategories: N/A\n"},
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.name);
            kavel::IsfFile* file = addFile(row.name);
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(file->loadContent());
            qix::AttributedString information;
            file->getInformation(information);
            const juce::AttributedString text = information.getValue();
            EXPECT_TRUE(text.getText().endsWith(row.lines)) << text.getText();
            // The four lines: a bold label then a plain value, at size 12.
            ASSERT_GE(text.getNumAttributes(), 8);
            for (int i = text.getNumAttributes() - 8; i < text.getNumAttributes(); ++i)
            {
                const juce::Font& font = text.getAttribute(i).font;
                EXPECT_EQ(font.getHeight(), 12.0f);
                EXPECT_EQ(font.isBold(), (i - text.getNumAttributes()) % 2 == 0) << i;
            }
            file->unloadContent();
        }
    });
}

// What reading a shader file told of it comes back from its folder's cache,
// before the file is read again.
TEST_F(IsfFiles, TypeDescriptionCreditAndCategoriesAreKeptByTheFoldersCache)
{
    // Made first: making it changes the folder's time.
    ASSERT_TRUE(folder.getChildFile(".kavel").createDirectory());
    ASSERT_TRUE(isftest::dataFile("good.fs").copyFileTo(folder.getChildFile("good.fs")));
    ASSERT_TRUE(isftest::dataFile("labels.fs").copyFileTo(folder.getChildFile("modifier.fs")));
    const struct
    {
        const char* name;
        juce::String description;
        juce::String credit;
        juce::StringArray categories;
        int type;
    } rows[] = {
        {"good.fs", "A wave", "Someone", {"Generator", "Wave"}, kavel::IsfShaderType::generator},
        {"modifier.fs", {}, {}, {}, kavel::IsfShaderType::modifier},
    };
    onDataThread([&] {
        kavel::Directory directory(folder);
        directory.ensureIsUpToDate();
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.name);
            auto* file = dynamic_cast<kavel::IsfFile*>(directory.findChild(row.name));
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(file->loadContent());
            file->unloadContent();
            EXPECT_EQ(file->type.getValue(), row.type);
        }
        directory.getCache().save(qix::getCurrentExecutionContext());
    });
    ASSERT_TRUE(folder.getChildFile(".kavel/cache.dat").existsAsFile());
    onDataThread([&] {
        kavel::Directory directory(folder);
        directory.ensureIsUpToDate();
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.name);
            const auto* file = dynamic_cast<const kavel::IsfFile*>(directory.findChild(row.name));
            ASSERT_NE(file, nullptr);
            EXPECT_FALSE(file->isContentLoaded());
            EXPECT_EQ(file->description.getValue(), row.description);
            EXPECT_EQ(file->credit.getValue(), row.credit);
            EXPECT_EQ(file->categories.getStringArray(), row.categories);
            EXPECT_EQ(file->type.getValue(), row.type);
        }
        EXPECT_FALSE(directory.getCache().isDirty());
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
