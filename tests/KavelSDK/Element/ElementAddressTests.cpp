// Element addresses inside one document: following an owned pointer, their
// text (through shared elements too), what they save, how they read older
// documents, what may be edited, and on which threads they react.

#include "ElementTestSupport.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Tool/SharedElement.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/VariableDependencies.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/values/Integer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ElementAddress;
using kavel::ElementReferenceLocation;

// An element holding an element by pointer and an address, as a referencer does.
class AddressHolder : public kavel::Element
{
public:
    qix::OwnedPointer<kavel::Element> part;
    ElementAddress address;

    QIX_CLASS(AddressHolder, Element,
              .members = {{QIX_MEMBER(part)}, {QIX_MEMBER(address), .type = "ElementAddress(Element)"}})
};

// An element named by the text of its address, as a reference element is;
// annotated, so that an address may have it as its target.
class AddressNamedElement : public kavel::AnnotatedElement
{
public:
    ElementAddress address;

    juce::String getFriendlyName() const override { return address.toString(); }

    QIX_CLASS(AddressNamedElement, AnnotatedElement,
              .members = {{QIX_MEMBER(address), .type = "ElementAddress(Element)"}})
};

class AddressTestLibrary : public qix::Library
{
public:
    AddressTestLibrary()
    {
        declare<AddressHolder>();
        declare<AddressNamedElement>();
    }
    juce::String getName() const override { return "AddressTest"; }
};

template <class T>
qix::Ref<T> make(const juce::String& className)
{
    qix::Class* c = qix::findClass(className);
    return qix::Ref<T>(c != nullptr ? static_cast<T*>(c->createObject()) : nullptr);
}

qix::Ref<ElementAddress> makeAddress()
{
    return make<ElementAddress>("ElementAddress(Element)");
}

kavel::Element* annotated(const juce::String& label)
{
    auto* element = new elementtest::TestPlainAnnotated();
    element->label.setValue(label, false);
    return element;
}

// Records what an answer was declared to depend on.
struct RecordingDeclarator : qix::VariableDependenciesDeclarator
{
    std::vector<qix::Object*> declared;
    void declare(qix::Object* object) override { declared.push_back(object); }
};

class ElementAddresses : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new AddressTestLibrary()); }
};

// The rendering service of these tests runs on the test thread: addresses
// made here follow their pointers.
TEST_F(ElementAddresses, AnInternalAddressFollowsWhateverItsOwnedPointerHolds)
{
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    const auto holder = make<AddressHolder>("AddressHolder");
    ASSERT_NE(holder.get(), nullptr);
    const auto address = makeAddress();
    ASSERT_NE(address.get(), nullptr);
    EXPECT_EQ(address->location.getValue(), ElementReferenceLocation::internal);
    EXPECT_EQ(address->toString(), "<detached>");

    kavel::Element* lamp = annotated("Lamp");
    holder->part.set(lamp, true);
    address->setInternalElement(&holder->part);
    EXPECT_EQ(address->elementPointer.get(), &holder->part);
    EXPECT_EQ(address->getWatchedPointer(), &holder->part);
    EXPECT_EQ(address->getTarget(), lamp);
    EXPECT_EQ(address->toString(), "Lamp");

    // Replacing what the pointer holds is enough: nothing is called on the address.
    kavel::Element* spot = annotated("Spot");
    holder->part.set(spot, true);
    EXPECT_EQ(address->getTarget(), spot);
    EXPECT_EQ(address->toString(), "Spot");

    // An element that is not annotated is no target; neither is nothing.
    holder->part.set(new elementtest::TestInner(), true);
    EXPECT_EQ(address->getTarget(), nullptr);
    EXPECT_EQ(address->toString(), "<detached>");
    holder->part.set(annotated("Back"), true);
    EXPECT_NE(address->getTarget(), nullptr);
    holder->part.set(nullptr, true);
    EXPECT_EQ(address->getTarget(), nullptr);
    EXPECT_EQ(address->toString(), "<detached>");

    // Another pointer: the old one is no longer followed.
    const auto other = make<AddressHolder>("AddressHolder");
    other->part.set(annotated("Other"), true);
    address->setInternalElement(&other->part);
    EXPECT_EQ(address->getWatchedPointer(), &other->part);
    holder->part.set(annotated("Ignored"), true);
    EXPECT_EQ(address->toString(), "Other");

    // The holder goes: nothing is designated any more.
    other->part.set(nullptr, true);
    address->setInternalElement(nullptr);
    EXPECT_EQ(address->getTarget(), nullptr);
    EXPECT_EQ(address->toString(), "<detached>");
}

TEST_F(ElementAddresses, AnAddressInsideAnElementFollowsAPointerOfItsOwnHolder)
{
    const auto holder = make<AddressHolder>("AddressHolder");
    holder->address.setInternalElement(&holder->part);
    holder->part.set(annotated("Own"), true);
    EXPECT_EQ(holder->address.toString(), "Own");
    EXPECT_EQ(holder->address.getClassName(), "ElementAddress(Element)");
}

TEST_F(ElementAddresses, AnExternalAddressShowsTheFileNameAlone)
{
    const auto address = makeAddress();
    address->location.setValue(ElementReferenceLocation::external);
    const struct
    {
        const char* path;
        const char* text;
    } cases[] = {
        {"a\\b/pic.compo", "pic.compo"}, {"a/b\\pic.compo", "pic.compo"}, {"pic.compo", "pic.compo"}, {"", ""}};
    for (const auto& c : cases)
    {
        address->file.path.setValue(c.path, true);
        EXPECT_EQ(address->toString(), c.text) << c.path;
    }
}

// The real shared element, found by its class name.
TEST_F(ElementAddresses, BelowASharedElementTheTextIsTheSharedElementsNameAndACycleIsMarked)
{
    const auto shared = make<kavel::SharedElement>("SharedElement({content=Element})");
    ASSERT_NE(shared.get(), nullptr);
    shared->label.setValue("Shared Lamp", false);
    auto* inner = static_cast<AddressHolder*>(qix::findClass("AddressHolder")->createObject());
    inner->part.set(annotated("Bulb"), true);
    shared->content.set(inner, true);

    const auto address = makeAddress();
    // The shared element holds the pointer's holder...
    address->setInternalElement(&inner->part);
    EXPECT_EQ(address->toString(), "Shared Lamp");
    // ...or the pointer itself.
    address->setInternalElement(&shared->content);
    EXPECT_EQ(address->toString(), "Shared Lamp");

    // Two shared elements each holding an element named after an address
    // into the other: the names lead round, and the address says so.
    const auto first = make<kavel::SharedElement>("SharedElement({content=Element})");
    const auto second = make<kavel::SharedElement>("SharedElement({content=Element})");
    auto* firstNamed = static_cast<AddressNamedElement*>(qix::findClass("AddressNamedElement")->createObject());
    auto* secondNamed = static_cast<AddressNamedElement*>(qix::findClass("AddressNamedElement")->createObject());
    first->content.set(firstNamed, true);
    second->content.set(secondNamed, true);
    firstNamed->address.setInternalElement(&second->content);
    secondNamed->address.setInternalElement(&first->content);
    EXPECT_EQ(firstNamed->address.toString(), "CYCLE ERROR");
    EXPECT_EQ(secondNamed->address.toString(), "CYCLE ERROR");
    // An address onto itself through one shared element.
    firstNamed->address.setInternalElement(&first->content);
    EXPECT_EQ(first->getFriendlyName(), "CYCLE ERROR");
    // Once the cycle is broken, the text is the shared element's name again.
    second->label.setValue("Second", false);
    firstNamed->address.setInternalElement(&second->content);
    EXPECT_EQ(firstNamed->address.toString(), "Second");
}

// Elements named after addresses into each other, without a shared element:
// the address met again names its target by the target's class.
TEST_F(ElementAddresses, AddressesLeadingRoundToThemselvesNameTheTargetMetAgainByItsClass)
{
    const juce::String className = qix::findClass("AddressNamedElement")->getFriendlyName();
    for (const int length : {1, 2, 3})
    {
        SCOPED_TRACE(length);
        std::vector<std::unique_ptr<qix::OwnedPointer<kavel::Element>>> holders;
        std::vector<AddressNamedElement*> named;
        for (int i = 0; i < length; ++i)
        {
            named.push_back(static_cast<AddressNamedElement*>(qix::findClass("AddressNamedElement")->createObject()));
            holders.push_back(std::make_unique<qix::OwnedPointer<kavel::Element>>());
            holders.back()->set(named.back(), true);
        }
        for (int i = 0; i < length; ++i)
            named[i]->address.setInternalElement(holders[(i + 1) % length].get());
        for (int i = 0; i < length; ++i)
        {
            EXPECT_EQ(named[i]->address.getTarget(), named[(i + 1) % length]) << i;
            EXPECT_EQ(named[i]->address.toString(), className) << i;
            EXPECT_EQ(named[i]->getFriendlyName(), className) << i;
        }
        // Broken anywhere, the ring is a chain whose end names them all.
        named[0]->address.setInternalElement(nullptr);
        named[0]->address.refresh();
        for (int i = 0; i < length; ++i)
            EXPECT_EQ(named[i]->address.toString(), "<detached>") << i;
        for (AddressNamedElement* element : named)
            element->address.setInternalElement(nullptr);
    }
}

// Two threads asking the texts of the same addresses at once: below a shared
// element the answer is its name on both, and a cycle is found on each
// thread by itself.
TEST_F(ElementAddresses, TwoThreadsAskingTheSameTextsAtOnceGetTheSameAnswers)
{
    const auto shared = make<kavel::SharedElement>("SharedElement({content=Element})");
    shared->label.setValue("Shared Lamp", false);
    auto* inner = static_cast<AddressHolder*>(qix::findClass("AddressHolder")->createObject());
    inner->part.set(annotated("Bulb"), true);
    shared->content.set(inner, true);
    const auto belowShared = makeAddress();
    belowShared->setInternalElement(&inner->part);

    const auto first = make<kavel::SharedElement>("SharedElement({content=Element})");
    auto* firstNamed = static_cast<AddressNamedElement*>(qix::findClass("AddressNamedElement")->createObject());
    first->content.set(firstNamed, true);
    firstNamed->address.setInternalElement(&first->content);

    auto* ringed = static_cast<AddressNamedElement*>(qix::findClass("AddressNamedElement")->createObject());
    qix::OwnedPointer<kavel::Element> holdsRinged;
    holdsRinged.set(ringed, true);
    ringed->address.setInternalElement(&holdsRinged);
    const juce::String className = ringed->getClassFriendlyName();

    constexpr int rounds = 2000;
    std::atomic<int> wrong{0};
    const auto ask = [&] {
        for (int i = 0; i < rounds; ++i)
            if (belowShared->toString() != "Shared Lamp" || firstNamed->address.toString() != "CYCLE ERROR"
                || ringed->address.toString() != className)
                ++wrong;
    };
    std::thread other(ask);
    ask();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    ringed->address.setInternalElement(nullptr);
    firstNamed->address.setInternalElement(nullptr);
}

TEST_F(ElementAddresses, WithoutDefaultsAnAddressWritesOnlyWhatItsLocationUses)
{
    const auto holder = make<AddressHolder>("AddressHolder");
    holder->part.set(annotated("Lamp"), true);
    const auto address = makeAddress();

    address->setInternalElement(&holder->part);
    // A path left behind by hand: an internal address still writes no file.
    address->file.path.setValue("left.compo", false);
    const juce::String internalCompact = address->exportToState(true)->toText();
    const juce::String internalFull = address->exportToState(false)->toText();
    EXPECT_TRUE(internalCompact.contains("elementPointer")) << internalCompact;
    EXPECT_FALSE(internalCompact.contains("file")) << internalCompact;
    EXPECT_TRUE(internalFull.contains("elementPointer")) << internalFull;
    EXPECT_TRUE(internalFull.contains("file")) << internalFull;
    EXPECT_TRUE(internalFull.contains("location")) << internalFull;
    // The target follows from the pointer and is never written.
    EXPECT_FALSE(internalFull.contains("target")) << internalFull;

    address->location.setValue(ElementReferenceLocation::external);
    address->file.path.setValue("Shows/pic.compo", false);
    ASSERT_NE(address->elementPointer.get(), nullptr);
    const juce::String externalCompact = address->exportToState(true)->toText();
    const juce::String externalFull = address->exportToState(false)->toText();
    EXPECT_TRUE(externalCompact.contains("location")) << externalCompact;
    EXPECT_TRUE(externalCompact.contains("file")) << externalCompact;
    EXPECT_FALSE(externalCompact.contains("elementPointer")) << externalCompact;
    EXPECT_TRUE(externalFull.contains("elementPointer")) << externalFull;
    EXPECT_TRUE(externalFull.contains("file")) << externalFull;
}

// An element pointer stored as {space, uid, name}: the document's root
// pointer was once named "value".
TEST_F(ElementAddresses, AStoredPointerToTheOldRootPointerNamesTheContentPointer)
{
    const auto entries = [](std::initializer_list<qix::StatePtr> states) {
        qix::StatePtr list = new qix::State();
        list->setKind(qix::State::Kind::Variables);
        for (const auto& s : states)
            list->addUnnamedVariable(s);
        return list;
    };
    const auto text = [](const char* t) { return qix::StatePtr(new qix::State(juce::String(t))); };
    const auto uid = [] { return qix::State::makeWeakPointer(0x51); };
    const struct
    {
        const char* what;
        qix::StatePtr stored;
        const char* lastName;
    } cases[] = {
        {"space, uid, value", entries({text("data"), uid(), text("value")}), "content"},
        {"uid, variable, value", entries({uid(), text("show"), text("value")}), "content"},
        {"another name", entries({text("data"), uid(), text("values")}), "values"},
        {"another case", entries({text("data"), uid(), text("Value")}), "Value"},
        {"four entries", entries({text("data"), uid(), text("show"), text("value")}), "value"},
        {"two entries", entries({uid(), text("value")}), "value"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto address = makeAddress();
        qix::StatePtr state = new qix::State();
        state->setKind(qix::State::Kind::Variables);
        state->addVariable("elementPointer", c.stored);
        qix::ExecutionContext context;
        EXPECT_TRUE(address->loadFromState(context, *state));
        const auto& path = address->elementPointer.getStoredAddress().getPath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path[path.size() - 1], c.lastName);
        EXPECT_EQ(address->elementPointer.getStoredAddress().getUid(), 0x51u);
    }
}

TEST_F(ElementAddresses, RendererPathsOfOlderDocumentsAreReadAtTheirPlacesToday)
{
    const struct
    {
        const char* stored;
        const char* read;
    } cases[] = {
        {"Bedrock/Bank/Point Renderer/Simple Points.3dr", "Bedrock/Modules/Renderer/Point/Simple Points.3dr"},
        {"Bedrock/Presets/3D/Renderer/Point/Simple Points.3dr", "Bedrock/Modules/Renderer/Point/Simple Points.3dr"},
        {"Bedrock/Bank/Surface Renderer/Diffuse.3dr", "Bedrock/Modules/Renderer/Surface/Diffuse.3dr"},
        {"Bedrock/Presets/3D/Renderer/Surface/Diffuse.3dr", "Bedrock/Modules/Renderer/Surface/Diffuse.3dr"},
        {"Bedrock/Bank/Line Renderer/Wireframe.3dr", "Bedrock/Modules/Renderer/Line/Wireframe.3dr"},
        {"Bedrock/Modules/3D/Renderer/Glow/Soft.3dr", "Bedrock/Modules/Renderer/Glow/Soft.3dr"},
        // Every occurrence, once the path begins with the old folder.
        {"Bedrock/Modules/3D/Renderer/Bedrock/Modules/3D/Renderer/x.3dr",
         "Bedrock/Modules/Renderer/Bedrock/Modules/Renderer/x.3dr"},
        // Anything else stays as it is.
        {"Bedrock/Bank/Surface Renderer/Phong.3dr", "Bedrock/Bank/Surface Renderer/Phong.3dr"},
        {"bedrock/bank/surface renderer/diffuse.3dr", "bedrock/bank/surface renderer/diffuse.3dr"},
        {"Bedrock/Bank/Surface Renderer/Diffuse.3DR", "Bedrock/Bank/Surface Renderer/Diffuse.3DR"},
        {"Shows/Bedrock/Modules/3D/Renderer/x.3dr", "Shows/Bedrock/Modules/3D/Renderer/x.3dr"},
        {"bedrock/modules/3d/renderer/x.3dr", "bedrock/modules/3d/renderer/x.3dr"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        juce::String path(c.stored);
        kavel::remapLegacyRendererPath(path);
        EXPECT_EQ(path, c.read);

        // The same, read from the stored file reference of an address.
        const auto address = makeAddress();
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(
            context, "{location = \"external\", file = {path = \"" + juce::String(c.stored) + "\"}}", "address");
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(address->loadFromState(context, *state));
        EXPECT_EQ(address->file.path.getValue(), c.read);
        EXPECT_TRUE(address->isExternal());
    }
}

TEST_F(ElementAddresses, OnlyWhatTheLocationUsesMayBeEditedAndTheTargetNever)
{
    const auto address = makeAddress();
    const auto editable = [&](const qix::Object& variable, bool& dependsOnLocation) {
        RecordingDeclarator declarator;
        const bool answer = variable.declareDependencies(declarator);
        dependsOnLocation = std::find(declarator.declared.begin(), declarator.declared.end(), &address->location)
                            != declarator.declared.end();
        return answer;
    };
    bool pointerDepends = false, fileDepends = false, targetDepends = false, locationDepends = true;
    EXPECT_TRUE(editable(address->elementPointer, pointerDepends));
    EXPECT_FALSE(editable(address->file, fileDepends));
    EXPECT_FALSE(editable(address->target, targetDepends));
    EXPECT_TRUE(editable(address->location, locationDepends));
    EXPECT_TRUE(pointerDepends);
    EXPECT_TRUE(fileDepends);
    EXPECT_FALSE(locationDepends);

    address->location.setValue(ElementReferenceLocation::external);
    EXPECT_FALSE(address->elementPointer.isEditable());
    EXPECT_TRUE(address->file.isEditable());
    EXPECT_FALSE(address->target.isEditable());
    EXPECT_TRUE(address->location.isEditable());
}

// A plain service named "userinterface" stands in for the program's user
// interface, whose attach step refreshes addresses; a service of another
// name does not. Neither follows owned pointers.
TEST_F(ElementAddresses, AttachingRefreshesOnlyOnTheUserInterfaceThread)
{
    const struct
    {
        const char* serviceName;
        bool refreshes;
    } cases[] = {{"userinterface", true}, {"elsewhere", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.serviceName);
        auto service = std::make_unique<qix::Service>(c.serviceName);
        qix::Integer configuration{0};
        program->addService(service.get());
        ASSERT_TRUE(service->start(&configuration));
        bool watchedBefore = true, targetBefore = true, targetAfter = false;
        juce::String text;
        service->runOnServiceThread([&] {
            const auto holder = make<AddressHolder>("AddressHolder");
            holder->part.set(annotated("Lamp"), true);
            holder->address.setInternalElement(&holder->part);
            watchedBefore = holder->address.getWatchedPointer() != nullptr;
            targetBefore = holder->address.getTarget() != nullptr;
            holder->attach(nullptr, nullptr, nullptr);
            targetAfter = holder->address.getTarget() != nullptr;
            text = holder->address.toString();
            holder->detach();
        });
        service->stop(10000);
        program->removeService(service.get());
        service.reset();
        EXPECT_FALSE(watchedBefore);
        EXPECT_FALSE(targetBefore);
        EXPECT_EQ(targetAfter, c.refreshes);
        EXPECT_EQ(text, c.refreshes ? "Lamp" : "<detached>");
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
