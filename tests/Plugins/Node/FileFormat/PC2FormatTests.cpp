// The point-cache file kind and format: what the format reports through the
// input's context, the file's cached counts and information text, and a
// cache of a media folder loaded on the started data service.

#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Node/FileFormat/ObjTestSupport.h"
#include "Plugins/Node/FileFormat/PC2TestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/Node/FileFormat/PC2File.h>

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ExecutionContext.h>
#include <qix/values/AttributedString.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The errors and warnings told to a context.
class PC2ReportList : public qix::ExecutionContextView
{
public:
    explicit PC2ReportList(std::shared_ptr<juce::StringArray> target) : lines(std::move(target)) {}
    void error(const juce::String& text) override { lines->add("error " + text); }
    void warning(const juce::String& text) override { lines->add("warning " + text); }

private:
    std::shared_ptr<juce::StringArray> lines;
};

// The variables a file declares for its cache, by name.
class NameListDeclarator : public kavel::FileVariableDeclarator
{
public:
    explicit NameListDeclarator(kavel::File& declaring) : file(declaring) {}
    void declare(qix::Object& variable) override
    {
        const int index = file.getVariableIndex(&variable);
        const qix::VariableSignature* signature =
            index >= 0 && file.getClass() != nullptr ? file.getClass()->getVariableDeclaration(index) : nullptr;
        names.add(signature != nullptr ? signature->name : juce::String("?"));
    }

    kavel::File& file;
    juce::StringArray names;
};

class PC2Format : public nodeplugintest::NodePluginTest
{
protected:
    void SetUp() override
    {
        NodePluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-pc2-format-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        NodePluginTest::TearDown();
        folder.deleteRecursively();
    }

    juce::File write(const juce::String& name, const std::string& bytes) const
    {
        const juce::File file = folder.getChildFile(name);
        EXPECT_TRUE(pc2test::writeBytes(file, bytes));
        return file;
    }

    juce::File folder;
};

pc2test::Header header(int32_t points, int32_t samples)
{
    pc2test::Header h;
    h.points = points;
    h.samples = samples;
    return h;
}

TEST_F(PC2Format, TheFormatReportsThroughTheInputsContext)
{
    const auto format = nodeplugintest::makeByName<kavel::FileFormat>("PC2FileFormat");
    ASSERT_NE(format.get(), nullptr);
    EXPECT_EQ(format->getExtensions(), juce::StringArray({"pc2"}));
    EXPECT_EQ(format->getFileContentClass(), qix::findClass("PC2FileContent"));

    const std::string whole = pc2test::cacheBytes(header(1, 2), {1, 2, 3, 4, 5, 6});
    const struct
    {
        const char* name;
        std::string bytes;
        bool content;
        const char* report;
    } cases[] = {
        {"whole.pc2", whole, true, ""},
        {"short.pc2", whole.substr(0, whole.size() - 4), true,
         "warning short.pc2 has not the correct size, the file may be corrupted !"},
        {"tiny.pc2", "POINT", false, "error tiny.pc2 is not a PC2 file, file is too tiny"},
        {"rate.pc2", pc2test::headerBytes([] {
             pc2test::Header h;
             h.sampleRate = 25.0f;
             return h;
         }()),
         false, "error Kavel doesn't support pc2 with a sample rate different of 1.0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(write(c.name, c.bytes)));
        ASSERT_NE(dynamic_cast<kavel::PC2File*>(file.get()), nullptr) << "the kind its extension claims";
        EXPECT_TRUE(format->canConvertFile(*file));
        auto reports = std::make_shared<juce::StringArray>();
        auto threadReports = std::make_shared<juce::StringArray>();
        qix::ExecutionContext context;
        context.addView(new PC2ReportList(reports));
        qix::getCurrentExecutionContext().addView(new PC2ReportList(threadReports));
        kavel::FileFormatInput input(*file, &context);
        EXPECT_TRUE(format->canRead(input));
        const std::unique_ptr<qix::Object> read(format->read(input));
        auto* content = dynamic_cast<kavel::PC2FileContent*>(read.get());
        EXPECT_EQ(content != nullptr, c.content);
        EXPECT_EQ(read != nullptr, c.content);
        EXPECT_EQ(reports->joinIntoString("|"), juce::String(c.report));
        EXPECT_TRUE(threadReports->isEmpty()) << "the input's context has it";
        if (content != nullptr)
        {
            EXPECT_EQ(content->numVertices.getValue(), 1);
            EXPECT_EQ(content->numSamples.getValue(), 2);
            EXPECT_EQ(content->positions.getNumElements(), 6u);
        }
    }

    // Without a context of its own, the calling thread's hears it.
    auto threadReports = std::make_shared<juce::StringArray>();
    qix::getCurrentExecutionContext().addView(new PC2ReportList(threadReports));
    const std::unique_ptr<kavel::File> tiny(kavel::createFileForNativeFile(folder.getChildFile("tiny.pc2")));
    kavel::FileFormatInput input(*tiny, nullptr);
    EXPECT_EQ(format->read(input), nullptr);
    EXPECT_TRUE(threadReports->contains("error tiny.pc2 is not a PC2 file, file is too tiny"))
        << threadReports->joinIntoString("|");

    // A missing file is not offered to the format.
    const std::unique_ptr<kavel::File> gone(kavel::createFileForNativeFile(folder.getChildFile("gone.pc2")));
    kavel::FileFormatInput goneInput(*gone, nullptr);
    EXPECT_FALSE(format->canRead(goneInput));
}

TEST_F(PC2Format, TheFileCachesItsCountsAndShowsThemInBold12PointLabels)
{
    kavel::PC2File file;
    file.nativeFile.setValue(folder.getChildFile("a.pc2"), false);
    file.numVertices.setValue(1234, false);
    file.numSamples.setValue(56, false);

    NameListDeclarator declared(file);
    file.declareCacheVariables(declared);
    ASSERT_GE(declared.names.size(), 2);
    EXPECT_EQ(declared.names[declared.names.size() - 2], "numVertices") << declared.names.joinIntoString(" ");
    EXPECT_EQ(declared.names[declared.names.size() - 1], "numSamples");
    kavel::DataFile plain(folder.getChildFile("a.bin"));
    NameListDeclarator base(plain);
    plain.declareCacheVariables(base);
    EXPECT_EQ(declared.names.size(), base.names.size() + 2) << "after the data file's own";

    qix::AttributedString information;
    file.getInformation(information);
    qix::AttributedString baseInformation;
    plain.getInformation(baseInformation);
    const juce::AttributedString& text = information.getValue();
    const juce::String expectedTail = "Num Vertices: 1234\nNum Samples: 56\n";
    EXPECT_TRUE(text.getText().endsWith(expectedTail)) << text.getText();
    EXPECT_EQ(text.getText().length(), baseInformation.getText().length() + expectedTail.length());
    // The runs of the four appended pieces.
    const juce::StringArray pieces = {"Num Vertices: ", "1234\n", "Num Samples: ", "56\n"};
    int start = baseInformation.getText().length();
    for (int i = 0; i < pieces.size(); ++i)
    {
        SCOPED_TRACE(pieces[i]);
        bool found = false;
        for (int a = 0; a < text.getNumAttributes(); ++a)
        {
            const juce::AttributedString::Attribute& attribute = text.getAttribute(a);
            if (attribute.range.getStart() != start)
                continue;
            found = true;
            EXPECT_EQ(attribute.range.getLength(), pieces[i].length());
            EXPECT_FLOAT_EQ(attribute.font.getHeight(), 12.0f);
            EXPECT_EQ(attribute.font.isBold(), i % 2 == 0) << "labels bold, values plain";
        }
        EXPECT_TRUE(found);
        start += pieces[i].length();
    }
}

// A program whose data service serves one media folder.
class PC2MediaFolderProgram : public sdktest::SdkTestProgram
{
public:
    explicit PC2MediaFolderProgram(const juce::File& media) : folder(media) {}

    void createDataService()
    {
        dataService.set(makeDataService(), true);
        dataService.get()->setFlag(qix::Object::Prototype);
    }

    bool loadDataConfiguration(qix::ExecutionContext&, qix::Object& object, const juce::StringArray&,
                               const juce::File&) override
    {
        if (auto* configuration = dynamic_cast<kavel::DataServiceConfiguration*>(&object))
            configuration->addMediaDirectory("Caches", folder, false);
        return true;
    }

protected:
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }

private:
    const juce::File folder;
};

TEST_F(PC2Format, ACacheOfAMediaFolderLoadsOnTheDataServiceAndABadOneReports)
{
    const std::string whole = pc2test::cacheBytes(header(2, 2), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    write("good.pc2", whole);
    write("short.pc2", whole.substr(0, whole.size() - 4));
    pc2test::Header wrongMagic = header(2, 2);
    wrongMagic.signature = std::string("POINTCACHE3", 12);
    write("bad.pc2", pc2test::cacheBytes(wrongMagic, {}));
    program.reset();
    auto made = std::make_unique<PC2MediaFolderProgram>(folder);
    made->createDataService();
    program = std::move(made);
    qix::Service* service = program->dataService.get();
    auto reports = std::make_shared<juce::StringArray>();
    service->getExecutionContext().addView(new PC2ReportList(reports));
    ASSERT_TRUE(program->startDataService({}, {}));

    kavel::DataRootDirectory* root = nullptr;
    const auto find = [&](const juce::String& path) {
        kavel::PC2File* found = nullptr;
        servicetest::eventually([&] {
            service->runOnServiceThread([&] {
                root = dynamic_cast<kavel::DataRootDirectory*>(
                    static_cast<kavel::DataService*>(service)->dataSpace.getRootObject());
                if (root != nullptr)
                    found = dynamic_cast<kavel::PC2File*>(root->findFile(path));
            });
            return found != nullptr;
        });
        return found;
    };
    const struct
    {
        const char* path;
        bool loads;
        const char* report;
    } cases[] = {
        {"Caches/good.pc2", true, nullptr},
        {"Caches/short.pc2", true, "warning short.pc2 has not the correct size, the file may be corrupted !"},
        {"Caches/bad.pc2", false, "error bad.pc2 is not a PC2 file, invalid magic"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        kavel::PC2File* file = find(c.path);
        ASSERT_NE(file, nullptr) << reports->joinIntoString("\n");
        bool loaded = false;
        int64_t floats = -1;
        service->runOnServiceThread([&] {
            loaded = file->loadContent();
            file->withContent([&](qix::Object* content) {
                if (auto* cache = dynamic_cast<kavel::PC2FileContent*>(content))
                    floats = static_cast<int64_t>(cache->positions.getNumElements());
            });
            file->unloadContent();
        });
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(floats, c.loads ? 12 : -1);
        if (c.report != nullptr)
            EXPECT_TRUE(reports->contains(c.report)) << reports->joinIntoString("\n");
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
