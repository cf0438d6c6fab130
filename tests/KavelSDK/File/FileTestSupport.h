#pragma once

// The file module over a temporary media tree: a data service on its own
// thread whose data space holds the data root, test files that log their checks and loads, and stand-ins for the
// classes of the data tree that the module's messages name.

#include "KavelSDK/SdkTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/AVStreaming/Streamer/AudioVideoStreamFactory.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileMessages.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Tool/LinkBank.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace filetest
{
// Content classes of documents and files. A layer generator of no picture: as
// an annotated element, its tools describe its document.
class TestImageLayerGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* getTexture() override { return nullptr; }
    glm::vec2 getResolution() const override { return {0.0f, 0.0f}; }
    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }

    QIX_CLASS(TestImageLayerGenerator, LayerGenerator)
};

// The content of the test documents: a text, stored with the extension
// "tdoc", and the wanted loading that every document content carries.
class TestDocumentContent : public qix::Object
{
public:
    qix::StringObject text;
    qix::ActivationState loading;
    QIX_CLASS(TestDocumentContent, Object, .attributes = {{"extension", "\"tdoc\""}},
              .members = {{QIX_MEMBER(text)}, {QIX_MEMBER(loading)}})
};

// A document content that names files of the data tree: a picture with
// its caption, and what it is shown on.
class TestPictureContent : public qix::Object
{
public:
    qix::StringObject caption;
    kavel::FileReference picture;
    kavel::FileReference backdrop;
    QIX_CLASS(TestPictureContent, Object, .attributes = {{"extension", "\"tdoc\""}},
              .members = {{QIX_MEMBER(caption)}, {QIX_MEMBER(picture)}, {QIX_MEMBER(backdrop)}})
};

// The content of the test formats: the text of the file after its header.
class TestContent : public qix::Object
{
public:
    qix::StringObject text;
    QIX_CLASS(TestContent, Object, .members = {{QIX_MEMBER(text)}})
};

// Reads files whose first bytes are the header into a TestContent; counts
// what it was asked.
template <class Content, class Made = Content>
class HeaderFormat : public kavel::FileFormatOf<Content>
{
public:
    HeaderFormat(const char* h, juce::StringArray e) : header(h), extensions(std::move(e)) {}

    juce::StringArray getExtensions() const override { return extensions; }
    bool canRead(kavel::FileFormatInput& input) const override
    {
        ++numCanRead;
        juce::InputStream* stream = input.getStream();
        if (stream == nullptr)
            return false;
        return stream->readString().startsWith(header);
    }
    qix::Object* read(kavel::FileFormatInput& input) const override
    {
        ++numReads;
        juce::InputStream* stream = input.getStream();
        if (stream == nullptr)
            return nullptr;
        auto* content = new Made();
        if constexpr (std::is_same_v<Content, TestContent>)
            content->text.setValue(stream->readString(), false);
        return content;
    }

    const juce::String header;
    const juce::StringArray extensions;
    static inline std::atomic<int> numCanRead{0};
    static inline std::atomic<int> numReads{0};
};

// Registered first: "tst" and "iff" files beginning "TST".
class FirstTestFormat : public HeaderFormat<TestContent>
{
public:
    FirstTestFormat() : HeaderFormat("TST", {"tst", "iff"}) {}
    QIX_CLASS(FirstTestFormat, kavel::FileFormatOf<TestContent>)
};

// Registered second: "iff" files beginning "IFF2".
class SecondTestFormat : public HeaderFormat<TestContent>
{
public:
    SecondTestFormat() : HeaderFormat("IFF2", {"iff"}) {}
    QIX_CLASS(SecondTestFormat, kavel::FileFormatOf<TestContent>)
};

// Any "flac" or "mov" file is a stream.
class TestStreamFormat : public kavel::FileFormatOf<kavel::AudioVideoStreamFactory>
{
public:
    juce::StringArray getExtensions() const override { return {"flac", "mov"}; }
    bool canRead(kavel::FileFormatInput& /*input*/) const override { return true; }
    qix::Object* read(kavel::FileFormatInput& /*input*/) const override { return new kavel::AudioVideoStreamFactory(); }
    QIX_CLASS(TestStreamFormat, kavel::FileFormatOf<kavel::AudioVideoStreamFactory>)
};

// Pictures "tpx" and "cubemap" folders: accepted always, never decoded.
class TestPixelFormat : public kavel::PixelFileFormat
{
public:
    juce::StringArray getExtensions() const override { return {"tpx", "cubemap"}; }
    bool canRead(kavel::FileFormatInput& /*input*/) const override { return true; }
    graphics::Color2dBuffer* readPixels(juce::InputStream* /*stream*/, juce::String& error) const override
    {
        error = "no decoder";
        return nullptr;
    }
    QIX_CLASS(TestPixelFormat, PixelFileFormat)
};

// A kind of data file that no extension-table row names: it claims its
// files by its "extension" attribute.
class TestPluginFile : public kavel::DataFile
{
    QIX_CLASS(TestPluginFile, DataFile, .attributes = {{"fileContent", "TestContent"}, {"extension", "\"plg;Mat\""}})
};

using kavel::LinkBank;

class TestAnnotated : public kavel::AnnotatedElement
{
    QIX_CLASS(TestAnnotated, AnnotatedElement)
};

// A baker that bakes nothing, and an element holding one under "baker",
// with a file of its own when asked.
class TestFileBaker : public kavel::ElementBaker
{
public:
    juce::String getBakedFileExtension() const override { return "test"; }
    kavel::Task* createBakeTask(juce::String& /*errorText*/) override { return nullptr; }
    kavel::Element* createProxyElement() override { return nullptr; }

    QIX_CLASS(TestFileBaker, ElementBaker)
};

class TestBakedElement : public kavel::Element
{
public:
    qix::OwnedPointer<kavel::ElementBaker> baker;

    QIX_CLASS(TestBakedElement, Element, .members = {{QIX_MEMBER(baker)}})
};

class TestBakedElementWithFile : public kavel::Element
{
public:
    qix::OwnedPointer<kavel::ElementBaker> baker;
    kavel::FileReference file;

    QIX_CLASS(TestBakedElementWithFile, Element, .members = {{QIX_MEMBER(baker)}, {QIX_MEMBER(file)}})
};

// An element owning one element below it: chains of any depth.
class TestNestedElement : public kavel::Element
{
public:
    qix::OwnedPointer<kavel::Element> inner;

    QIX_CLASS(TestNestedElement, Element, .members = {{QIX_MEMBER(inner)}})
};

// A file whose content is a flag. It logs, on the data thread, each check
// against the disk and each load (with whether the loading guard was set).
class TestFile : public kavel::File
{
public:
    TestFile() = default;
    explicit TestFile(const juce::File& file) : File(file) {}

    bool loadContent() override
    {
        events.add(isLoadingContent() ? "load guarded" : "load");
        contentLoaded = true;
        return true;
    }
    void unloadContent() override
    {
        events.add("unload");
        contentLoaded = false;
    }
    void ensureIsUpToDate() override
    {
        events.add("check");
        File::ensureIsUpToDate();
    }
    void populate(qix::ExecutionContext& /*context*/) override { events.add("populate"); }
    bool isContentLoaded() const override { return contentLoaded; }

    juce::StringArray events;
    bool contentLoaded = false;

    QIX_CLASS(TestFile, File)
};

// A folder: a test file with children.
class TestFolder : public TestFile
{
public:
    TestFolder() = default;
    explicit TestFolder(const juce::File& file) : TestFile(file) {}

    int getNumChildren() const override { return files.size(); }
    kavel::File* getChild(int index) const override { return files.getElement(index); }

    kavel::FileVector files;

    QIX_CLASS(TestFolder, TestFile, .members = {{QIX_MEMBER(files)}})
};

// A document of the data tree whose graphics users are counted here (the
// rendering side counts them in the program), and whose children stay as the
// test builds them.
class TestDocument : public kavel::Document
{
public:
    TestDocument() = default;
    explicit TestDocument(const juce::File& file, qix::Class* contentClass = nullptr) : Document(file, contentClass) {}

    void addGraphicsUser() override { ++graphicsUsers; }
    void removeGraphicsUser() override { --graphicsUsers; }
    void populate(qix::ExecutionContext& /*context*/) override {}

    std::atomic<int> graphicsUsers{0};

    QIX_CLASS(TestDocument, Document)
};

// A media directory that the test builds by hand: it is never listed from the
// disk, so that the files the test puts in it stay.
inline kavel::MediaDirectory* makeHeldMediaDirectory(const juce::File& folder, const juce::String& label)
{
    auto* media = new kavel::MediaDirectory(folder, label);
    media->lastModificationTime.setValue(std::numeric_limits<int64_t>::max() / 2, false);
    return media;
}

class FileTestLibrary : public qix::Library
{
public:
    FileTestLibrary()
    {
        declare<TestImageLayerGenerator>();
        declare<TestDocumentContent>();
        declare<TestPictureContent>();
        // The streaming plug-in's content of media files, which the file
        // kinds name.
        declare<kavel::AudioVideoStreamFactory>();
        declare<TestContent>();
        declare<FirstTestFormat>();
        declare<SecondTestFormat>();
        declare<TestStreamFormat>();
        declare<TestPixelFormat>();
        declare<TestPluginFile>();
        declare<TestFile>();
        declare<TestFolder>();
        declare<TestDocument>();
        declare<TestAnnotated>();
        declare<TestNestedElement>();
        declare<TestFileBaker>();
        declare<TestBakedElement>();
        declare<TestBakedElementWithFile>();
    }
    juce::String getName() const override { return "FileTest"; }
};

// What a context was told, from any thread.
struct ContextLog
{
    std::mutex lock;
    juce::StringArray lines;

    void add(const juce::String& line)
    {
        const std::lock_guard<std::mutex> guard(lock);
        lines.add(line);
    }
    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        lines.clear();
    }
    int count(const juce::String& line)
    {
        const std::lock_guard<std::mutex> guard(lock);
        int n = 0;
        for (const auto& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }
};

class ContextLogView : public qix::ExecutionContextView
{
public:
    explicit ContextLogView(std::shared_ptr<ContextLog> l) : log(std::move(l)) {}
    void enterScope(const juce::String& name) override { log->add("scope " + name); }
    void error(const juce::String& text) override { log->add("error " + text); }
    void warning(const juce::String& text) override { log->add("warning " + text); }
    void information(const juce::String& text) override { log->add("information " + text); }

private:
    std::shared_ptr<ContextLog> log;
};

// A data service whose idle waits are counted. Its root is the data root of
// the configuration it starts with (of none: no media directories).
class TestDataService : public kavel::DataService
{
public:
    TestDataService() = default;
    explicit TestDataService(const juce::File& /*media*/) {}

    std::atomic<int> numWaits{0};
    std::atomic<int> lastWaitMilliseconds{-1};

protected:
    void waitForWork(int timeOutMilliseconds) override
    {
        ++numWaits;
        lastWaitMilliseconds = timeOutMilliseconds;
        DataService::waitForWork(timeOutMilliseconds);
    }
};

// A data service whose clock the test can hold still and move.
class ClockedDataService : public TestDataService
{
public:
    // The time the clock shows while held; -1: the real time.
    std::atomic<int64_t> held{-1};

    int64_t getRealMilliseconds() const { return DataService::getCurrentTime(); }

    // Run on the data thread after each step; set it there.
    std::function<void()> afterEachStep;

    bool step() override
    {
        const bool goesOn = TestDataService::step();
        if (afterEachStep)
            afterEachStep();
        return goesOn;
    }

protected:
    int64_t getCurrentTime() const override
    {
        const int64_t h = held;
        return h >= 0 ? h : DataService::getCurrentTime();
    }
};

class FileTestProgram : public sdktest::SdkTestProgram
{
public:
    explicit FileTestProgram(const juce::File& media) : mediaRoot(media) {}

    // Only the data service: these tests render nothing.
    void createDataService()
    {
        dataService.set(makeDataService(), true);
        dataService.get()->setFlag(qix::Object::Prototype);
    }

    // The data service of the SDK's own program base.
    qix::Service* makeBaseDataService() { return KavelProgram::makeDataService(); }

protected:
    qix::Service* makeDataService() override { return new TestDataService(mediaRoot); }

private:
    const juce::File mediaRoot;
};

// A temporary directory, deleted with everything in it.
struct TemporaryTree
{
    TemporaryTree() : TemporaryTree(juce::File::getSpecialLocation(juce::File::tempDirectory)) {}
    // In the given folder.
    explicit TemporaryTree(const juce::File& base)
    {
        directory = base.getChildFile("kavel-file-test-" + juce::String::toHexString(juce::Random().nextInt64()));
        directory.createDirectory();
    }
    ~TemporaryTree() { qix::deleteRecursively(directory); }

    juce::File write(const juce::String& path, const juce::String& text = "content") const
    {
        const juce::File file = directory.getChildFile(path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text, false, false, "\n"); // line feeds as written
        return file;
    }

    juce::File directory;
};

// The SDK's modules with the file test classes first, a temporary media tree
// and a program whose data service runs on its own thread once started.
class FileTest : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new FileTestLibrary(); }

    void SetUp() override
    {
        SdkTest::SetUp();
        // One program at a time.
        program.reset();
        program = std::make_unique<FileTestProgram>(tree.directory);
    }

    void startDataService()
    {
        static_cast<FileTestProgram&>(*program).createDataService();
        data().getExecutionContext().addView(new ContextLogView(log));
        ASSERT_TRUE(program->startDataService({}, {}));
    }

    TestDataService& data() { return static_cast<TestDataService&>(*program->dataService.get()); }

    // Runs the call on the data service's thread and waits for it.
    void onDataThread(const std::function<void()>& call) { data().runOnServiceThread(call); }

    // The data root; on the data thread only.
    kavel::DataRootDirectory& root()
    {
        return static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
    }

    // A test file in the media root of the data tree; on the data thread only.
    TestFile* addMediaFile(const juce::String& name)
    {
        auto* file = new TestFile(tree.write(name));
        root().mediaDirectories.files.insertSorted(file);
        return file;
    }

    // The number of users once the data thread has applied what was posted.
    int numUsersOf(TestFile* file)
    {
        int n = -1;
        onDataThread([&] { n = static_cast<int>(file->numUsers.getValue()); });
        return n;
    }

    // Runs the check on the data thread until it holds, a bounded number of times.
    bool eventually(const std::function<bool()>& check)
    {
        for (int i = 0; i < 500; ++i)
        {
            bool holds = false;
            onDataThread([&] { holds = check(); });
            if (holds)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // What the data service reported, a line each.
    juce::String lines() { return log->get().joinIntoString("\n"); }

    TemporaryTree tree;
    std::shared_ptr<ContextLog> log = std::make_shared<ContextLog>();
};
} // namespace filetest
