// ".mat" files: read through the data service and the format from bytes
// written in set-up, and played as a step curve into a parameter.

#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Link/Target/LinkTargets.h>
#include <Plugins/Tool/Parameter/MatFiles.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/File/FileFormat.h>

#include <qix/core/ExecutionContext.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// What the curve drives.
class CurveDial : public kavel::Element
{
public:
    qix::Real level;

    QIX_CLASS(CurveDial, Element, .members = {{QIX_MEMBER(level)}})
};

class CurveDialLibrary : public qix::Library
{
public:
    CurveDialLibrary() { declare<CurveDial>(); }
    juce::String getName() const override { return "MatFileTest"; }
};

juce::MemoryBlock bytesOf(std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;
    for (int b : bytes)
    {
        const char c = static_cast<char>(b);
        block.append(&c, 1);
    }
    return block;
}

// The text in UTF-16 with its byte-order mark.
juce::MemoryBlock utf16(const char* text, bool bigEndian)
{
    juce::MemoryBlock block = bigEndian ? bytesOf({0xFE, 0xFF}) : bytesOf({0xFF, 0xFE});
    for (const char* c = text; *c != 0; ++c)
    {
        const char zero = 0;
        block.append(bigEndian ? &zero : c, 1);
        block.append(bigEndian ? c : &zero, 1);
    }
    return block;
}

juce::MemoryBlock plain(const char* text)
{
    return juce::MemoryBlock(text, std::strlen(text));
}

class MatFiles : public toolplugintest::ToolPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new CurveDialLibrary(); }

    void SetUp() override
    {
        ToolPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-mat-files-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        ToolPluginTest::TearDown();
    }

    qix::Ref<kavel::MatFile> write(const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const juce::File native = folder.getChildFile(name);
        // JUCE deletes the file for no bytes.
        EXPECT_TRUE(bytes.getSize() == 0 ? native.create().wasOk()
                                         : native.replaceWithData(bytes.getData(), bytes.getSize()));
        return qix::Ref<kavel::MatFile>(new kavel::MatFile(native));
    }

    // The values the data service reads from the file; none without content.
    std::vector<float> readOnDataThread(kavel::MatFile& file, bool& loaded)
    {
        std::vector<float> values;
        program->dataService.get()->runOnServiceThread([&] {
            loaded = file.loadContent();
            file.withContent([&](qix::Object* c) {
                if (const auto* content = dynamic_cast<const kavel::MatFileContent*>(c))
                    values = content->values;
            });
        });
        return values;
    }

    juce::File folder;
};

TEST_F(MatFiles, TheDataServiceReadsOneNumberALine)
{
    startServices();
    ASSERT_FALSE(HasFatalFailure());
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        std::vector<float> values;
    };
    const Case cases[] = {{"line feeds", plain("1\n2\n3"), {1, 2, 3}},
                          {"a final line feed", plain("1\n2\n3\n"), {1, 2, 3, 0}},
                          {"CR LF", plain("1\r\n2"), {1, 2}},
                          {"lone CRs", plain("4\r5\r\r6"), {4, 5, 0, 6}},
                          {"letters", plain("abc\n7"), {0, 7}},
                          {"blanks, an exponent and a letter", plain("  -2.5e1x"), {-25}},
                          {"two numbers", plain("1.5 8"), {1.5f}},
                          {"UTF-16 little-endian", utf16("1\n-2\n3.25", false), {1, -2, 3.25f}},
                          {"UTF-16 big-endian", utf16("1\n-2\n3.25", true), {1, -2, 3.25f}},
                          {"UTF-8 with its mark",
                           [] {
                               juce::MemoryBlock b = bytesOf({0xEF, 0xBB, 0xBF});
                               b.append("1\n-2\n3.25", 9);
                               return b;
                           }(),
                           {1, -2, 3.25f}},
                          {"8-bit", bytesOf({'9', 0xE9, '\n', '2'}), {9, 2}}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<kavel::MatFile> file = write("curve" + juce::String(n++) + ".mat", c.bytes);
        bool loaded = false;
        EXPECT_EQ(readOnDataThread(*file, loaded), c.values);
        EXPECT_TRUE(loaded);
    }
}

TEST_F(MatFiles, AnEmptyFileIsReportedAndGivesNoContent)
{
    const qix::Ref<kavel::MatFile> file = write("empty.mat", {});
    kavel::MatFileFormat format;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    kavel::FileFormatInput input(*file, &context);
    EXPECT_TRUE(format.canRead(input));
    EXPECT_EQ(format.read(input), nullptr);
    EXPECT_TRUE(report.contains("file is empty or not a text file")) << report;
    EXPECT_FALSE(file->loadContent());
    EXPECT_FALSE(file->isContentLoaded());
    EXPECT_EQ(qix::findClass("MatFile")->getTextAttribute("extension"), "mat");
}

class MatCurves : public MatFiles
{
protected:
    void SetUp() override
    {
        MatFiles::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        dial = new CurveDial();
        parameter = toolplugintest::makeByName<kavel::ReferencedMatFileParameter>("ReferencedMatFileParameter");
        ASSERT_NE(parameter.get(), nullptr);
        auto* target = new kavel::ParameterLinkTarget();
        target->target.set(&dial->level, false);
        parameter->targets.append(target, true);
    }

    void TearDown() override
    {
        parameter = nullptr;
        dial = nullptr;
        MatFiles::TearDown();
    }

    // The content of so many lines, line i holding i + 1.
    void give(int numLines)
    {
        content = new kavel::MatFileContent();
        for (int i = 0; i < numLines; ++i)
            content->values.push_back(static_cast<float>(i + 1));
        parameter->loadedContent.set(content.get(), true);
        parameter->contentDirty = false;
    }

    // The level after one frame; -1 when the frame sent nothing.
    double levelAfterFrame()
    {
        dial->level.setValue(-1.0, false);
        kavel::FrameInformation frame;
        parameter->update(frame);
        return dial->level.getValue();
    }

    qix::Ref<CurveDial> dial;
    qix::Ref<kavel::ReferencedMatFileParameter> parameter;
    qix::Ref<kavel::MatFileContent> content;
};

TEST_F(MatCurves, TheCurveIsSampledAsStepsAtTheTimeBaseRate)
{
    const int toolMembers = qix::findClass("Tool")->getNumVariables();
    const qix::Class* parameterClass = qix::findClass("ReferencedMatFileParameter");
    ASSERT_NE(parameterClass, nullptr);
    ASSERT_EQ(parameterClass->getNumVariables(), toolMembers + 4);
    const char* const members[] = {"transport", "modifiers", "targets", "file"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parameterClass->getVariableDeclaration(toolMembers + i)->name, members[i]);
    EXPECT_EQ(parameterClass->findVariableDeclaration("file")->declaredClass,
              qix::findClass("FileReference(MatFileContent)"));

    EXPECT_FALSE(parameter->pending) << "nothing to send before a content";
    give(500);
    EXPECT_DOUBLE_EQ(parameter->transport.length.getValue(), 10.0);
    EXPECT_EQ(parameter->findTransport(), &parameter->transport);
    EXPECT_DOUBLE_EQ(levelAfterFrame(), 1.0) << "sent when the content arrives";
    EXPECT_DOUBLE_EQ(levelAfterFrame(), -1.0) << "then only for a change";

    struct Case
    {
        double position;
        double level;
    };
    for (const Case c : {Case{0.05, 3.0}, Case{0.059, 3.0}, Case{9.99, 500.0}, Case{10.0, 0.0}, Case{1.0e300, 0.0}})
    {
        SCOPED_TRACE(c.position);
        parameter->transport.position.setValue(c.position, true);
        EXPECT_DOUBLE_EQ(levelAfterFrame(), c.level) << "sent again at every move, the same step included";
    }

    // Another rate: 10 a second makes the same lines last 50 s.
    parameter->transport.timeBase.p.setValue(10, true);
    give(500);
    EXPECT_DOUBLE_EQ(parameter->transport.length.getValue(), 50.0);
    parameter->transport.position.setValue(0.25, true);
    EXPECT_DOUBLE_EQ(levelAfterFrame(), 3.0);
}

TEST_F(MatCurves, ItIsCheckedForItsFileThenItsChainAndTargets)
{
    qix::SuccessStatus status;
    EXPECT_FALSE(parameter->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "No selected file");
    parameter->file.path.setValue("curves/fade.mat", true);
    EXPECT_TRUE(parameter->checkValidity(status)) << status.getMessage();
    parameter->targets.clear(true);
    EXPECT_FALSE(parameter->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Parameter has no targets");
    parameter->preload(nullptr);
    ASSERT_TRUE(parameter->activate());
    EXPECT_FALSE(parameter->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Could not find file curves/fade.mat");
    parameter->deactivateAndUnload();
}

TEST_F(MatCurves, TheConverterMakesAParameterPlayingTheFile)
{
    const qix::Ref<kavel::MatFile> file = write("fade.mat", plain("1\n2"));
    const qix::Ref<qix::Object> converter(qix::findClass("MatFileToReferencedMatFileParameter")->createObject());
    ASSERT_NE(converter.get(), nullptr);
    EXPECT_EQ(converter->toString(), "Reference Matlab Curve");
    auto* typed = dynamic_cast<kavel::MatFileToReferencedMatFileParameter*>(converter.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed->canConvertTyped(*file));
    qix::OwnedPointer<kavel::ReferencedMatFileParameter> made;
    qix::ExecutionContext context;
    ASSERT_TRUE(typed->convertTyped(context, *file, made));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->file.getTarget(false), file.get());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
