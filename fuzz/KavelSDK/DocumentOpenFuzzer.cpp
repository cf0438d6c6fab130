// Opens arbitrary bytes as a document: the input is split into the document's
// state text and its ".bin" side file, written as a single-file document or
// as the ".content" of a directory document, and read by the document's open
// path into a document whose content is a plain test object or an annotated
// element with tools, a part and an element address; the part may hold a
// reference element, whose referencer stands for an element shared, by a
// private copy, or for the element that holds it. Whatever the bytes say,
// opening reports and returns, the opened address answers its text and the
// referencer answers its checks. Scene documents open with the SDK's own
// registries: their scene collects its targets and runs its pre-pass, the
// document records its targets and is saved again, and every stored target
// information loads on its own, older names included. Project documents open
// with the SDK's registries too, as directories whose "Setup.setup" the rest
// of the input is: older setups, main animations and rendering stacks
// convert, and the setup answers its queries and runs a frame.
//
// Input: byte 0 chooses the form (bit 0: directory, bit 1: element content,
// bit 2: a ".scene" document, whatever bit 1 says, bit 3: a ".project"
// directory, whatever the others say),
// bytes 1-2 give the length of the state text (little endian), the text
// follows and the rest is the side file (for a project, its "Setup.setup").
//
//   cp -r fuzz/corpus/KavelSDK_DocumentOpenFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_DocumentOpenFuzzer -max_len=8192 /some/work/corpus
#include "FuzzFolder.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/StringObject.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A plain document content: a text and the wanted loading.
class FuzzContent : public qix::Object
{
public:
    qix::StringObject text;
    qix::ActivationState loading;
    QIX_CLASS(FuzzContent, Object, .attributes = {{"extension", "\"fuzz\""}},
              .members = {{QIX_MEMBER(text)}, {QIX_MEMBER(loading)}})
};

// An element content, whose tools may describe the document, holding an
// element and an address that may designate it, another document or nothing.
class FuzzElement : public kavel::AnnotatedElement
{
public:
    qix::OwnedPointer<kavel::Element> part;
    kavel::ElementAddress address;
    QIX_CLASS(FuzzElement, AnnotatedElement,
              .members = {{QIX_MEMBER(part)}, {QIX_MEMBER(address), .type = "ElementAddress(Element)"}})
};

// A reference element that stands for a FuzzElement.
class FuzzReference : public kavel::ReferenceElement<FuzzElement, kavel::AnnotatedElement>
{
public:
    QIX_CLASS(FuzzReference, AnnotatedElement,
              .members = {
                  {.name = "referencer",
                   .member = static_cast<kavel::Referencer<FuzzElement> FuzzReference::*>(&FuzzReference::referencer),
                   .type = "Referencer(FuzzElement)"}})
};

class FuzzLibrary : public qix::Library
{
public:
    FuzzLibrary()
    {
        declare<FuzzContent>();
        declare<FuzzElement>();
        declare<FuzzReference>();
    }
    juce::String getName() const override { return "DocumentFuzz"; }
};

struct Setup
{
    Setup()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        // The whole SDK: scene documents need the renderable registry and
        // what its classes hold.
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        // Last: its classes' members name the modules' classes.
        top.addSubLibrary(new FuzzLibrary());
    }
    fuzzsupport::FuzzFolder run{"kavel-document-fuzz-"};
    const juce::File& folder = run.folder;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// Every target information the file stores loads on its own, whatever the
// document does with them.
void loadStoredTargets(const juce::File& native)
{
    qix::ExecutionContext context;
    const qix::StatePtr root = kavel::Document::readDocumentState(native, {}, context, false);
    if (root == nullptr || root->getKind() != qix::State::Kind::Variables)
        return;
    const qix::StatePtr targets = root->findVariable("targets");
    if (targets == nullptr || targets->getKind() != qix::State::Kind::Variables)
        return;
    for (int i = 0; i < targets->getNumVariables() && i < 64; ++i)
    {
        const qix::State& entry = targets->getVariableState(i);
        const qix::StatePtr stored =
            entry.getKind() == qix::State::Kind::OwnedPointer ? entry.getPointedState() : nullptr;
        if (stored == nullptr)
            continue;
        const qix::Ref<kavel::SceneTargetInformation> information(new kavel::SceneTargetInformation());
        (void)information->loadFromState(context, *stored);
    }
}

// Opens the scene document and walks what it holds.
void openScene(const juce::File& native, const juce::File& folder)
{
    const qix::Ref<kavel::File> file(kavel::createFileForNativeFile(native));
    auto* document = dynamic_cast<kavel::SceneDocument*>(file.get());
    if (document == nullptr)
        return;
    const bool opened = document->open({});
    if (opened && document->getContent() == nullptr)
        std::abort();
    if (auto* scene = qix::Object::castTo<kavel::Scene>(document->getContent()))
    {
        kavel::SceneTargetSet targets;
        scene->collectSceneTargets(targets, true);
        scene->executePrePass(glm::mat4(1.0f));
        qix::SuccessStatus status;
        (void)scene->checkValidity(status);
        document->updateTargets();
        // Every target, inactive ones too: never fewer than the active ones.
        if (document->targets.size() < static_cast<int>(targets.size()))
            std::abort();
        qix::ExecutionContext context;
        const juce::File again = folder.getChildFile("Again.scene");
        (void)document->writeDocumentFile(context, again);
        again.deleteRecursively();
        again.getSiblingFile("Again.scene.bin").deleteFile();
    }
    loadStoredTargets(native);
    document->unloadContent();
}
// Opens the project document and asks its setup what it holds.
void openProject(const juce::File& native)
{
    const qix::Ref<kavel::File> file(kavel::createFileForNativeFile(native));
    auto* document = dynamic_cast<kavel::ProjectDocument*>(file.get());
    if (document == nullptr)
        return;
    const bool opened = document->open({});
    if (opened && document->getContent() == nullptr)
        std::abort();
    if (auto* project = qix::Object::castTo<kavel::Project>(document->getContent()))
    {
        kavel::Setup& setup = project->setup;
        if (kavel::findSetup(&setup.stage) != &setup || kavel::findProject(&setup) != project)
            std::abort();
        kavel::ProcessorCompoSelection processors;
        kavel::getVideoProjectorProcessors(setup, processors, true, true, nullptr);
        (void)kavel::hasMasterScene3dRenderable(setup);
        std::vector<kavel::SceneTarget*> targets;
        setup.collectSceneTargets(targets);
        std::vector<kavel::VideoRasterizer*> rasterizers;
        kavel::collectActiveVideoRasterizers(setup, rasterizers);
        kavel::FrameInformation frame;
        setup.update(frame);
        (void)project->exportToState(true);
    }
    document->unloadContent();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::File& folder = setup().folder;
    if (size < 3)
        return 0;
    const bool asDirectory = (data[0] & 1) != 0;
    const bool elementContent = (data[0] & 2) != 0;
    const bool sceneDocument = (data[0] & 4) != 0;
    const bool projectDocument = (data[0] & 8) != 0;
    const size_t textSize = std::min<size_t>(data[1] | (static_cast<size_t>(data[2]) << 8), size - 3);
    const uint8_t* text = data + 3;
    const uint8_t* side = text + textSize;
    const size_t sideSize = size - 3 - textSize;

    if (projectDocument)
    {
        const juce::File native = folder.getChildFile("Show.project");
        native.deleteRecursively();
        native.createDirectory();
        native.getChildFile(".content").replaceWithData(text, textSize);
        if (sideSize > 0)
            native.getChildFile("Setup.setup").replaceWithData(side, sideSize);
        openProject(native);
        native.deleteRecursively();
        return 0;
    }

    const juce::File native = folder.getChildFile(sceneDocument ? "Show.scene"
                                                  : asDirectory ? "Show.dir"
                                                                : "Show.fuzz");
    native.deleteRecursively();
    juce::File stateFile = native;
    if (asDirectory)
    {
        native.createDirectory();
        stateFile = native.getChildFile(".content");
    }
    stateFile.replaceWithData(text, textSize);
    if (sideSize > 0)
        stateFile.getSiblingFile(stateFile.getFileName() + ".bin").replaceWithData(side, sideSize);

    if (sceneDocument)
    {
        openScene(native, folder);
        native.deleteRecursively();
        return 0;
    }
    {
        qix::Class* contentClass = elementContent ? FuzzElement::getStaticClass() : FuzzContent::getStaticClass();
        kavel::Document document(native, contentClass);
        if (document.getContentClass() != contentClass)
            std::abort();
        const bool opened = document.open({});
        // Whatever was read, the content is of the document's content class.
        if (qix::Object* content = document.getContent();
            content != nullptr && !content->getClass()->inheritsFrom(contentClass))
            std::abort();
        if (opened && document.getContent() == nullptr)
            std::abort();
        if (auto* element = dynamic_cast<FuzzElement*>(document.getContent()))
        {
            element->address.refresh();
            (void)element->address.toString();
            (void)element->address.exportToState(true);
            if (auto* reference = qix::Object::castTo<FuzzReference>(element->part.get()))
            {
                kavel::ElementReferencer& referencer = reference->referencer;
                referencer.address.refresh();
                referencer.dynamicVariables.updateVariables();
                referencer.observeTargetTools();
                (void)referencer.getChangeCount();
                (void)referencer.toString();
                (void)reference->getFriendlyName();
                qix::SuccessStatus status;
                (void)referencer.checkValidity(status);
                // Nothing stays locked after the answers.
                if (referencer.isTargetLocked())
                    std::abort();
                (void)reference->exportToState(true);
            }
        }
        document.unloadContent();
    }
    native.deleteRecursively();
    return 0;
}
