// The SVG format on files the tests write: what it reports for text that is
// not XML or XML that is not SVG, the outlines of shapes in nested groups in
// document order, nothing for text and images, and a file that names other
// files (an external DTD, a linked image) read without opening them.

#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/FileFormat/SvgFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The errors and warnings told to a context.
class SvgReportList : public qix::ExecutionContextView
{
public:
    explicit SvgReportList(std::shared_ptr<juce::StringArray> target) : lines(std::move(target)) {}
    void error(const juce::String& text) override { lines->add("error " + text); }
    void warning(const juce::String& text) override { lines->add("warning " + text); }

private:
    std::shared_ptr<juce::StringArray> lines;
};

// The start point of each sub-path, in order.
std::vector<juce::Point<float>> subPathStarts(const juce::Path& path)
{
    std::vector<juce::Point<float>> starts;
    juce::Path::Iterator it(path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            starts.emplace_back(it.x1, it.y1);
    return starts;
}

// The files opened under a folder while it watches.
class OpenWatch
{
public:
    OpenWatch() : descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (descriptor >= 0)
            close(descriptor);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // The watch's number, -1 when it could not be set.
    int watch(const juce::File& file)
    {
        return descriptor >= 0 ? inotify_add_watch(descriptor, file.getFullPathName().toRawUTF8(), IN_OPEN) : -1;
    }

    // The watches that saw an open since the last call.
    std::set<int> takeOpened()
    {
        std::set<int> opens;
        alignas(inotify_event) char buffer[4096];
        for (;;)
        {
            const ssize_t n = read(descriptor, buffer, sizeof(buffer));
            if (n <= 0)
                return opens;
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0)
                    opens.insert(event->wd);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    const int descriptor;
};

class SvgFormat : public nodeplugintest::NodePluginTest
{
protected:
    void SetUp() override
    {
        NodePluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-svg-format-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        format = plugintest::makeByName<kavel::FileFormat>("SvgFileFormat");
        ASSERT_TRUE(format);
    }
    void TearDown() override
    {
        format = nullptr;
        NodePluginTest::TearDown();
        folder.deleteRecursively();
    }

    juce::File write(const juce::String& name, const juce::String& text) const
    {
        const juce::File file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithText(text, false, false, "\n"));
        return file;
    }

    struct Read
    {
        std::unique_ptr<qix::Object> object;
        juce::StringArray reports;
        kavel::SvgContent* content() const { return dynamic_cast<kavel::SvgContent*>(object.get()); }
    };

    Read read(const juce::File& native)
    {
        Read result;
        const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
        EXPECT_NE(dynamic_cast<kavel::SvgFile*>(file.get()), nullptr);
        if (file == nullptr)
            return result;
        EXPECT_TRUE(format->canConvertFile(*file));
        auto reports = std::make_shared<juce::StringArray>();
        qix::ExecutionContext context;
        context.addView(new SvgReportList(reports));
        kavel::FileFormatInput input(*file, &context);
        EXPECT_TRUE(format->canRead(input));
        result.object.reset(format->read(input));
        result.reports = *reports;
        return result;
    }

    juce::File folder;
    qix::Ref<kavel::FileFormat> format;
};

const char svgOpen[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">";
} // namespace

TEST_F(SvgFormat, TheFormatIsTheJuceLoaderOfSvgFilesIntoOutlines)
{
    EXPECT_EQ(format->getFormatName(), "Juce Svg loader");
    EXPECT_EQ(format->getExtensions(), juce::StringArray({"svg"}));
    EXPECT_EQ(format->getFileContentClass(), qix::findClass("SvgContent"));
    const qix::Ref<kavel::SvgContent> fresh = plugintest::makeByName<kavel::SvgContent>("SvgContent");
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->path.isEmpty());
    EXPECT_EQ(fresh->getNumVariables(), qix::findClass("Object")->getNumVariables()) << "the path is no state";

    const std::unique_ptr<kavel::File> gone(kavel::createFileForNativeFile(folder.getChildFile("gone.svg")));
    ASSERT_NE(gone, nullptr);
    kavel::FileFormatInput input(*gone, nullptr);
    EXPECT_FALSE(format->canRead(input));
}

TEST_F(SvgFormat, FailuresAreReportedAsErrorsWithNoContent)
{
    const juce::String notXml = "<svg><g></svg>";
    juce::XmlDocument peer(notXml);
    EXPECT_EQ(peer.getDocumentElement(), nullptr);
    ASSERT_TRUE(peer.getLastParseError().isNotEmpty());
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String report;
    };
    const Case cases[] = {
        {"not-xml.svg", notXml, "error " + peer.getLastParseError()},
        {"not-svg.svg", "<root><rect width=\"1\" height=\"1\"/></root>", "error xml data cannot be converted to SVG"},
        // Text without an element the parser leaves without a reason: it is
        // reported all the same.
        {"no-element.svg", "just words", "error not an XML document"},
        {"empty.svg", "", "error not enough input"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read result = read(write(c.name, c.text));
        EXPECT_EQ(result.object, nullptr);
        EXPECT_EQ(result.reports.joinIntoString("|"), c.report);
    }
}

TEST_F(SvgFormat, ShapesInNestedGroupsGiveAllTheirPathsInDocumentOrderAndTextOrImagesNone)
{
    const Read nested =
        read(write("nested.svg", juce::String(svgOpen)
                                     + "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                                       "<g><rect x=\"100\" y=\"0\" width=\"10\" height=\"10\"/>"
                                       "<g fill=\"red\"><path d=\"M 200 0 L 210 0 L 210 10 Z\"/></g>"
                                       "<polyline points=\"300,0 310,5 320,0\"/></g>"
                                       "<line x1=\"400\" y1=\"0\" x2=\"410\" y2=\"10\" stroke=\"black\"/>"
                                       "</svg>"));
    ASSERT_NE(nested.content(), nullptr);
    EXPECT_TRUE(nested.reports.isEmpty()) << nested.reports.joinIntoString("|");
    const std::vector<juce::Point<float>> starts = subPathStarts(nested.content()->path);
    ASSERT_EQ(starts.size(), 5u);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_FLOAT_EQ(starts[i].x, 100.0f * static_cast<float>(i)) << "shape " << i;

    // A processing instruction before text inside an element: the parser
    // would roll back before it for ever.
    const Read instruction = read(write("instruction.svg", "<?xml version=\"1.0\"?>" + juce::String(svgOpen)
                                                               + "<?kavel note?>some text<rect x=\"7\" y=\"0\" "
                                                                 "width=\"1\" height=\"1\"/></svg>"));
    ASSERT_NE(instruction.content(), nullptr);
    ASSERT_EQ(subPathStarts(instruction.content()->path).size(), 1u);
    EXPECT_FLOAT_EQ(subPathStarts(instruction.content()->path)[0].x, 7.0f);

    struct Case
    {
        const char* name;
        const char* body;
    };
    const Case empty[] = {
        {"text.svg", "<text x=\"0\" y=\"20\" font-size=\"20\">KAVEL</text>"},
        {"image.svg", "<image width=\"2\" height=\"2\" xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"/>"},
        {"nothing.svg", ""},
    };
    for (const Case& c : empty)
    {
        SCOPED_TRACE(c.name);
        const Read result = read(write(c.name, juce::String(svgOpen) + c.body + "</svg>"));
        ASSERT_NE(result.content(), nullptr);
        EXPECT_TRUE(result.content()->path.isEmpty());
        EXPECT_TRUE(result.reports.isEmpty()) << result.reports.joinIntoString("|");
    }
}

// The reader opens the SVG file and nothing it names: neither the external
// DTD of its DOCTYPE nor the file its image links, both of which the
// framework opens when given the file.
TEST_F(SvgFormat, AFileNamingADtdAndAnImageIsReadWithoutOpeningEither)
{
    const juce::File dtd = write("entities.dtd", "<!ENTITY kavel \"outlines\">");
    const juce::File image = write("linked.png", "not really a picture");
    const juce::String text = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg SYSTEM \"" + dtd.getFullPathName() + "\">\n"
                              + svgOpen + "<desc>&kavel;</desc><rect x=\"5\" y=\"5\" width=\"10\" height=\"10\"/>"
                              + "<image x=\"0\" y=\"0\" width=\"4\" height=\"4\" xlink:href=\""
                              + image.getFullPathName() + "\"/><path d=\"M 50 0 L 60 10\"/></svg>";
    const juce::File svg = write("naming.svg", text);

    OpenWatch watch;
    const int dtdWatch = watch.watch(dtd);
    const int imageWatch = watch.watch(image);
    ASSERT_GE(dtdWatch, 0);
    ASSERT_GE(imageWatch, 0);
    {
        // What the framework does with the file itself.
        juce::XmlDocument document(svg);
        const std::unique_ptr<juce::XmlElement> xml = document.getDocumentElement();
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getChildByName("desc")->getAllSubText(), "outlines");
        EXPECT_NE(juce::Drawable::createFromSVG(*xml), nullptr);
    }
    EXPECT_EQ(watch.takeOpened(), (std::set<int>{dtdWatch, imageWatch})) << "the watch sees both files opened";

    const Read result = read(svg);
    ASSERT_NE(result.content(), nullptr);
    EXPECT_TRUE(result.reports.isEmpty()) << result.reports.joinIntoString("|");
    const std::vector<juce::Point<float>> starts = subPathStarts(result.content()->path);
    ASSERT_EQ(starts.size(), 2u) << "the outlines are read all the same";
    EXPECT_FLOAT_EQ(starts[0].x, 5.0f);
    EXPECT_FLOAT_EQ(starts[1].x, 50.0f);
    EXPECT_TRUE(watch.takeOpened().empty()) << "neither file was opened";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
