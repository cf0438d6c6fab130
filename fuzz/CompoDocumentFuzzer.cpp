// Opens arbitrary bytes as the state text of a ".compo" document, through the
// document open path, with the SDK's registries and those of the layer and
// tool plug-ins, whose classes compositions hold. Whatever the text says,
// opening reports and returns; a composition read is checked, measured and
// asked for its camera, then unloaded. No graphics context: nothing renders.
//
//   cp -r fuzz/corpus/compo_document /some/work/corpus
//   build/fuzz/fuzz/fuzz_compo_document -max_len=16384 /some/work/corpus
#include "KavelSDK/FuzzFolder.h"

#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/File/Document.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/SuccessStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct Setup
{
    Setup()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        for (kavel::PluginLibrary* plugin : {kavel::createLayerLibrary(), kavel::createToolLibrary()})
        {
            if (plugin == nullptr)
                std::abort();
            plugin->initialize();
            top.addSubLibrary(plugin);
        }
        contentClass = qix::findClass("LayerGenerator");
        if (contentClass == nullptr || qix::findClass("Compo") == nullptr)
            std::abort();
    }
    fuzzsupport::FuzzFolder run{"kavel-compo-fuzz-"};
    qix::Class* contentClass = nullptr;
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
    const juce::File native = s.run.folder.getChildFile("Show.compo");
    native.replaceWithData(data, size);
    {
        qix::ObjectSpace space("data");
        auto* document = new kavel::Document(native, s.contentClass);
        space.setRootObject(document, false);
        document->open({});
        if (qix::Object* content = document->getContent();
            content != nullptr && !content->getClass()->inheritsFrom(s.contentClass))
            std::abort();
        if (auto* compo = qix::Object::castTo<kavel::Compo>(document->getContent()))
        {
            qix::SuccessStatus status;
            (void)compo->checkValidity(status);
            (void)compo->getResolution();
            (void)compo->getChangeCount();
            if (compo->getCurrentCamera() == nullptr)
                std::abort();
            (void)compo->processor.getFriendlyName();
        }
        document->unloadContent();
        space.clear();
    }
    native.deleteFile();
    return 0;
}
