// Opens arbitrary bytes as a document: the input is split into the document's
// state text and its ".bin" side file, written as a single-file document or
// as the ".content" of a directory document, and read by the document's open
// path into a document whose content is a plain test object or an annotated
// element with tools, a part and an element address; the part may hold a
// reference element, whose referencer stands for an element shared, by a
// private copy, or for the element that holds it. Whatever the bytes say,
// opening reports and returns, the opened address answers its text and the
// referencer answers its checks.
//
// Input: byte 0 chooses the form (bit 0: directory, bit 1: element content),
// bytes 1-2 give the length of the state text (little endian), the text
// follows and the rest is the side file.
//
//   cp -r fuzz/corpus/KavelSDK_DocumentOpenFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_DocumentOpenFuzzer -max_len=8192 /some/work/corpus
#include "FuzzFolder.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Element/KavelSDKElementLibrary.h>
#include <KavelSDK/Engine/KavelSDKEngineLibrary.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/KavelSDKFileLibrary.h>
#include <KavelSDK/Tool/KavelSDKToolLibrary.h>
#include <KavelSDK/Type/KavelSDKTypeLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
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
        top.addSubLibrary(kavel::createKavelSDKTypeLibrary());
        top.addSubLibrary(new kavel::KavelSDKFileLibrary());
        top.addSubLibrary(new kavel::KavelSDKEngineLibrary());
        top.addSubLibrary(new kavel::KavelSDKElementLibrary());
        top.addSubLibrary(new kavel::KavelSDKToolLibrary());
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::File& folder = setup().folder;
    if (size < 3)
        return 0;
    const bool asDirectory = (data[0] & 1) != 0;
    const bool elementContent = (data[0] & 2) != 0;
    const size_t textSize = std::min<size_t>(data[1] | (static_cast<size_t>(data[2]) << 8), size - 3);
    const uint8_t* text = data + 3;
    const uint8_t* side = text + textSize;
    const size_t sideSize = size - 3 - textSize;

    const juce::File native = folder.getChildFile(asDirectory ? "Show.dir" : "Show.fuzz");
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
