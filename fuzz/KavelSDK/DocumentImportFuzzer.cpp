// Imports arbitrary bytes as a document into a vector of a started data root:
// the input is split into the document's state text and its ".bin" side file
// as the document-open harness splits them, written as "Media/Scenes/show.fuzz"
// (or as the ".content" of that folder), and imported on the data service's
// thread into the items of a group. Beside the document lie
// "Scenes/Textures/a.png" and "elsewhere/x.png"; "secret.txt" lies outside
// the media directory. Whatever the bytes say, the import reports and
// returns, and no path it rewrites names a file outside the data tree unless
// the stored path was an absolute one.
//
// Input: byte 0 chooses the form (bit 0: directory), bytes 1-2 give the
// length of the state text (little endian), the text follows and the rest is
// the side file.
//
//   cp -r fuzz/corpus/KavelSDK_DocumentImportFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_DocumentImportFuzzer -max_len=8192 /some/work/corpus
#include "FuzzFolder.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/DataTreePaths.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Program/KavelProgram.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// An element naming a file, holding elements below it.
class FuzzImported : public kavel::Element
{
public:
    kavel::FileReference picture;
    qix::OwnedVector<kavel::Element> items;

    QIX_CLASS(FuzzImported, Element, .members = {{QIX_MEMBER(picture)}, {QIX_MEMBER(items)}})
};

class FuzzLibrary : public qix::Library
{
public:
    FuzzLibrary() { declare<FuzzImported>(); }
    juce::String getName() const override { return "DocumentImportFuzz"; }
};

// The "Replacing path" lines of the import, from the data thread.
class ReplacementLog : public qix::ExecutionContextView
{
public:
    void information(const juce::String& text) override
    {
        if (!text.startsWith("Replacing path \""))
            return;
        const int middle = text.indexOf("\" by \"");
        if (middle < 0 || !text.endsWithChar('"'))
            std::abort();
        const std::lock_guard<std::mutex> guard(lock);
        replaced.push_back({text.substring(16, middle), text.substring(middle + 6, text.length() - 1)});
    }

    struct Replacement
    {
        juce::String stored;
        juce::String rewritten;
    };
    std::mutex lock;
    std::vector<Replacement> replaced;
};

class FuzzProgram : public kavel::KavelProgram
{
public:
    explicit FuzzProgram(juce::File folder) : KavelProgram("kavel import fuzz", "fuzz"), media(std::move(folder)) {}

    juce::File getUserDataDirectory() const override { return media.getParentDirectory(); }

    bool loadDataConfiguration(qix::ExecutionContext& /*context*/, qix::Object& configuration,
                               const juce::StringArray& /*builtinContentNames*/,
                               const juce::File& /*contentDirectory*/) override
    {
        dynamic_cast<kavel::DataServiceConfiguration&>(configuration).addMediaDirectory("Media", media, false);
        return true;
    }

    void startData()
    {
        dataService.set(makeDataService(), true);
        dataService.get()->setFlag(qix::Object::Prototype);
        dataService.get()->getExecutionContext().addView(log);
        if (!startDataService({}, {}))
            std::abort();
    }

    ReplacementLog* const log = new ReplacementLog();

private:
    const juce::File media;
};

struct Setup
{
    Setup()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new FuzzLibrary());
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        media.getChildFile("Scenes/Textures").createDirectory();
        media.getChildFile("Scenes/Textures/a.png").replaceWithText("a");
        media.getChildFile("elsewhere").createDirectory();
        media.getChildFile("elsewhere/x.png").replaceWithText("x");
        run.folder.getChildFile("secret.txt").replaceWithText("secret");
        program = std::make_unique<FuzzProgram>(media);
        program->startData();
        data = dynamic_cast<kavel::DataService*>(program->dataService.get());
        if (data == nullptr)
            std::abort();
        data->runOnServiceThread([this] {
            // The group the imports go into: the content of a document of the
            // data root that has no file.
            auto* root = dynamic_cast<kavel::DataRootDirectory*>(data->dataSpace.getRootObject());
            qix::Class* documentClass = qix::findTemplateClass("Document", FuzzImported::getStaticClass());
            auto* holder =
                documentClass != nullptr ? dynamic_cast<kavel::Document*>(documentClass->createObject()) : nullptr;
            if (root == nullptr || holder == nullptr)
                std::abort();
            target = new FuzzImported();
            holder->content.set(target, false);
            root->addUnsavedDocument(holder);
        });
    }
    ~Setup() { program->stopDataService(kavel::KavelProgram::waitWithoutLimit); }

    fuzzsupport::FuzzFolder run{"kavel-import-fuzz-"};
    const juce::File media = run.folder.getChildFile("media");
    std::unique_ptr<FuzzProgram> program;
    kavel::DataService* data = nullptr;
    FuzzImported* target = nullptr;
};

Setup& setup()
{
    static Setup s;
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& s = setup();
    if (size < 3)
        return 0;
    const bool asDirectory = (data[0] & 1) != 0;
    const size_t textSize = std::min<size_t>(data[1] | (static_cast<size_t>(data[2]) << 8), size - 3);
    const uint8_t* text = data + 3;
    const uint8_t* side = text + textSize;
    const size_t sideSize = size - 3 - textSize;

    const juce::File native = s.media.getChildFile("Scenes/show.fuzz");
    native.deleteRecursively();
    native.getSiblingFile("show.fuzz.bin").deleteFile();
    juce::File stateFile = native;
    if (asDirectory)
    {
        native.createDirectory();
        stateFile = native.getChildFile(".content");
    }
    stateFile.replaceWithData(text, textSize);
    if (sideSize > 0)
        stateFile.getSiblingFile(stateFile.getFileName() + ".bin").replaceWithData(side, sideSize);

    {
        const std::lock_guard<std::mutex> guard(s.program->log->lock);
        s.program->log->replaced.clear();
    }
    s.data->runOnServiceThread([&] {
        auto* root = dynamic_cast<kavel::DataRootDirectory*>(s.data->dataSpace.getRootObject());
        kavel::DocumentImportOptions options;
        root->importDocument(native, &options, &s.target->items, -1);
        // Every rewritten path names a file of the data tree; one outside the
        // media directory only when the document named it by its absolute path.
        const std::lock_guard<std::mutex> guard(s.program->log->lock);
        for (const auto& replacement : s.program->log->replaced)
        {
            kavel::File* file = root->findFile(replacement.rewritten);
            if (file == nullptr)
                std::abort();
            const juce::File found = file->nativeFile.getValue();
            if (!found.exists())
                std::abort();
            if (!kavel::isStrictlyInside(found, s.media) && !replacement.stored.startsWithChar('/'))
                std::abort();
        }
        // The imports do not pile up from one input to the next.
        while (s.target->items.size() > 0)
            s.target->items.removeAt(0, true);
        root->externalFiles.files.clear(true);
    });
    native.deleteRecursively();
    native.getSiblingFile("show.fuzz.bin").deleteFile();
    return 0;
}
