#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Renderable/ReferenceRenderable.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/Tool/SharedElement.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// An element with an intensity of its own.
class SharedTestLamp : public kavel::Element
{
public:
    qix::Percentage intensity;

    QIX_CLASS(SharedTestLamp, Element, .attributes = {{"friendlyName", "\"Lamp\""}},
              .members = {{QIX_MEMBER(intensity)}})
};

// A generator of its own resolution, with a place for another element.
class SharingTestGenerator : public kavel::ConfigurableResolutionLayerGenerator
{
public:
    qix::OwnedPointer<kavel::Element> slot;

    kavel::Texture* getTexture() override { return nullptr; }

    QIX_CLASS(SharingTestGenerator, ConfigurableResolutionLayerGenerator, .members = {{QIX_MEMBER(slot)}})
};

class SharedTestLibrary : public qix::Library
{
public:
    SharedTestLibrary()
    {
        declare<SharedTestLamp>();
        declare<SharingTestGenerator>();
    }
    juce::String getName() const override { return "SharedTest"; }
};

class SharedElements : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new SharedTestLibrary(); }

    static qix::Ref<kavel::SharedElement> make(const char* classExpression)
    {
        qix::Class* c = qix::findClass(classExpression);
        return qix::Ref<kavel::SharedElement>(
            c != nullptr ? qix::Object::castTo<kavel::SharedElement>(c->createObject()) : nullptr);
    }
};

TEST_F(SharedElements, AContentClassMakesOneGeneratedClassWithItsTypedContent)
{
    qix::Class* generated = qix::findClass("SharedElement({content=Layer})");
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(qix::findClass("SharedElement({content=Layer})"), generated) << "one class object";
    EXPECT_NE(qix::findClass("SharedElement({content=SharedTestLamp})"), generated);
    juce::String error;
    EXPECT_EQ(qix::ClassRegistry::getInstance().findClassWithError("SharedElement({target=Layer})", error), nullptr);
    EXPECT_TRUE(error.contains("its one parameter is content")) << error;
    ASSERT_NE(generated->getBaseClass(), nullptr);
    EXPECT_EQ(generated->getBaseClass()->getName(), "SharedElement");
    EXPECT_FALSE(generated->isAbstract());
    EXPECT_EQ(generated->getVersion(), 0);
    EXPECT_EQ(generated->getTextAttribute("mainValue"), "content");
    EXPECT_EQ(generated->getClassAttribute("content"), qix::findClass("Layer"));
    const int base = qix::findClass("SharedElement")->getNumVariables();
    sdktest::expectMemberRows(generated, std::vector<sdktest::MemberRow>{{"content", "OwnedPointer(Layer)"}}, base);

    const auto shared = make("SharedElement({content=Layer})");
    ASSERT_NE(shared.get(), nullptr);
    EXPECT_EQ(shared->getClass(), generated);
    EXPECT_TRUE(shared->expose.getValue());
    EXPECT_EQ(generated->getVariable(shared.get(), base), &shared->content);
    EXPECT_EQ(shared->getVariableByName("content"), &shared->content);
    EXPECT_EQ(generated->getVariable(shared.get(), base + 1), shared.get()) << "past the members, the instance";
    EXPECT_EQ(generated->getVariable(shared.get(), 0), &shared->loading);
}

TEST_F(SharedElements, ASharedElementIsNamedLitAndVisitedThroughItsContent)
{
    const auto shared = make("SharedElement({content=SharedTestLamp})");
    ASSERT_NE(shared.get(), nullptr);
    EXPECT_EQ(shared->getFriendlyName(), "Lamp") << "the content's class";
    EXPECT_EQ(shared->getIntensityVariable(), nullptr);
    auto* lamp = new SharedTestLamp();
    lamp->label.setValue("Key light", false);
    shared->content.set(lamp, false);
    EXPECT_EQ(shared->getFriendlyName(), "Key light") << "the content's name";
    EXPECT_EQ(shared->getIntensityVariable(), &lamp->intensity);
    EXPECT_EQ(shared->getExposedObject(), lamp);
    shared->label.setValue("Mine", false);
    EXPECT_EQ(shared->getFriendlyName(), "Mine");

    const auto plain = make("SharedElement");
    ASSERT_NE(plain.get(), nullptr);
    EXPECT_EQ(plain->getFriendlyName(), qix::findClass("SharedElement")->getFriendlyName()) << "the element rule";

    struct Recorder : kavel::DefaultElementVisitor
    {
        juce::StringArray seen;
        void visitSharedElement(kavel::Element& element) override
        {
            seen.add("shared " + element.getFriendlyName());
            DefaultElementVisitor::visitSharedElement(element);
        }
        void visitElement(kavel::Element& element) override
        {
            seen.add("element " + element.getFriendlyName());
            DefaultElementVisitor::visitElement(element);
        }
    } recorder;
    shared->accept(recorder);
    EXPECT_EQ(recorder.seen.joinIntoString(", "), "shared Mine, element Key light");
}
template <class T>
qix::Ref<T> makeOf(const char* className)
{
    qix::Class* c = qix::findClass(className);
    return qix::Ref<T>(c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr);
}

// Converting owned elements into shared ones, through the converter the
// object model finds for the shared element's pointer class.
class SharedElementConversions : public SharedElements
{
protected:
    void SetUp() override
    {
        SharedElements::SetUp();
        sourceHolder = std::make_unique<qix::OwnedPointer<kavel::Element>>();
        targetHolder = std::make_unique<qix::ObjectOwnedPointer>();
    }
    // The pointers and what they hold go while the classes are there.
    void TearDown() override
    {
        sourceHolder.reset();
        targetHolder.reset();
        SharedElements::TearDown();
    }

    // Converts what `from` holds into `into`.
    bool wrap(const qix::ObjectOwnedPointer& from, qix::ObjectOwnedPointer& into)
    {
        const qix::Class* wanted = qix::getOwnedPointerClass(kavel::SharedElement::getStaticClass());
        qix::ObjectConverter* converter = qix::ObjectConverters::getInstance().findConverter(from, wanted);
        EXPECT_NE(qix::Object::castTo<kavel::ElementToSharedElement>(converter), nullptr);
        return converter != nullptr && converter->convert(context, from, into);
    }

    kavel::SharedElement* wrapped() const { return qix::Object::castTo<kavel::SharedElement>(target().get()); }
    qix::OwnedPointer<kavel::Element>& source() { return *sourceHolder; }
    qix::ObjectOwnedPointer& target() const { return *targetHolder; }

    qix::ExecutionContext context;
    std::unique_ptr<qix::OwnedPointer<kavel::Element>> sourceHolder;
    std::unique_ptr<qix::ObjectOwnedPointer> targetHolder;
};

TEST_F(SharedElementConversions, AnElementBecomesTheContentOfASharedElementOfItsCategory)
{
    auto* lamp = new SharedTestLamp();
    lamp->label.setValue("Key light", false);
    lamp->colorLabel.setRGB(1.0, 0.5, 0.0);
    source().set(lamp, false);
    ASSERT_TRUE(wrap(source(), target()));
    kavel::SharedElement* shared = wrapped();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getClass(), qix::findClass("SharedElement({content=SharedTestLamp})"));
    EXPECT_EQ(shared->content.get(), lamp);
    EXPECT_EQ(lamp->getOwner(), &shared->content) << "the shared element owns it";
    EXPECT_EQ(shared->label.getValue(), "Key light");
    EXPECT_TRUE(shared->colorLabel.equals(lamp->colorLabel));
    EXPECT_EQ(shared->getContentElement(), lamp) << "the content's content element";
    EXPECT_EQ(makeOf<kavel::SharedElement>("SharedElement({content=SharedTestLamp})")->getContentElement(), nullptr);

    struct Case
    {
        const char* className;
        const char* category;
    } cases[] = {
        {"SharedTestLamp", "SharedTestLamp"},
        {"SharingTestGenerator", "LayerGenerator"},
        {"ConfigurableResolutionLayerGenerator", "LayerGenerator"},
        {"SharedElement", "Tool"},
    };
    for (const Case& c : cases)
    {
        const qix::Class* category = kavel::ElementToSharedElement::findCategory(qix::findClass(c.className));
        ASSERT_NE(category, nullptr) << c.className;
        EXPECT_EQ(category->getName(), c.category) << c.className;
    }

    // An empty pointer converts to an empty one.
    source().set(nullptr, false);
    ASSERT_TRUE(wrap(source(), target()));
    EXPECT_EQ(target().get(), nullptr);
}

// A shared element is not put in another: its content moves into the new
// one; without content the conversion fails and the target stays.
TEST_F(SharedElementConversions, ASharedElementIsNotWrappedAgain)
{
    auto* lamp = new SharedTestLamp();
    source().set(lamp, false);
    ASSERT_TRUE(wrap(source(), target()));
    const qix::Ref<kavel::SharedElement> first(wrapped());
    source().set(first.get(), false);
    target().set(nullptr, false);
    ASSERT_TRUE(wrap(source(), target()));
    kavel::SharedElement* second = wrapped();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_EQ(second->content.get(), lamp) << "the same element, not a shared element";
    EXPECT_EQ(second->getClass(), qix::findClass("SharedElement({content=SharedTestLamp})"));

    const auto empty = makeOf<kavel::SharedElement>("SharedElement({content=SharedTestLamp})");
    source().set(empty.get(), false);
    auto* kept = new SharedTestLamp();
    target().set(kept, false);
    EXPECT_FALSE(wrap(source(), target()));
    EXPECT_EQ(target().get(), kept) << "left as it was";
}

// A generator of its own resolution that goes into a generator of another
// canvas size names its size through its preset, and keeps it.
TEST_F(SharedElementConversions, AGeneratorKeepsItsOwnSizeInAGeneratorOfAnotherCanvas)
{
    struct Case
    {
        const char* what;
        int canvasWidth;
        int canvasHeight;
        bool held;
        int64_t preset;
    } cases[] = {
        {"a canvas of another size", 1920, 1080, true, kavel::ImageResolutionPreset::vga},
        {"a canvas of the same size", 640, 480, true, kavel::ImageResolutionPreset::inheritedResolution},
        {"no generator above", 1920, 1080, false, kavel::ImageResolutionPreset::inheritedResolution},
    };
    for (const Case& c : cases)
    {
        const auto holder = makeOf<SharingTestGenerator>("SharingTestGenerator");
        ASSERT_NE(holder.get(), nullptr);
        holder->resolution.setResolution(c.canvasWidth, c.canvasHeight);
        ASSERT_EQ(holder->getResolution(),
                  glm::vec2(static_cast<float>(c.canvasWidth), static_cast<float>(c.canvasHeight)));
        ASSERT_EQ(holder->slot.getOwner(), holder.get());

        const auto inner = makeOf<SharingTestGenerator>("SharingTestGenerator");
        ASSERT_NE(inner.get(), nullptr);
        inner->resolution.preset.setValue(kavel::ImageResolutionPreset::inheritedResolution);
        inner->resolution.setSize(640, 480, false);
        ASSERT_TRUE(inner->resolution.isInheriting());
        source().set(inner.get(), false);

        qix::ObjectOwnedPointer& into = c.held ? static_cast<qix::ObjectOwnedPointer&>(holder->slot) : target();
        ASSERT_TRUE(wrap(source(), into)) << c.what;
        auto* shared = qix::Object::castTo<kavel::SharedElement>(into.get());
        ASSERT_NE(shared, nullptr) << c.what;
        EXPECT_EQ(shared->getClass(), qix::findClass("SharedElement({content=LayerGenerator})")) << c.what;
        EXPECT_EQ(inner->resolution.preset.getValue(), c.preset) << c.what;
        EXPECT_EQ(inner->resolution.getResolution(), glm::ivec2(640, 480)) << c.what;
        source().set(nullptr, false);
        into.set(nullptr, false);
    }
}

// Documents become reference elements that name them as external files;
// the reference is shared only in its project's own scene.
TEST_F(SharedElementConversions, ADocumentBecomesAReferenceToIt)
{
    const auto converter = makeOf<kavel::DocumentToReferenceElement>("DocumentToReferenceElement");
    ASSERT_NE(converter.get(), nullptr);
    EXPECT_EQ(converter->toString(), "Reference");
    const auto sceneDocument = makeOf<kavel::Document>("SceneDocument");
    const auto lampDocument = makeOf<kavel::Document>("Document(SharedTestLamp)");
    ASSERT_NE(sceneDocument.get(), nullptr);
    ASSERT_NE(lampDocument.get(), nullptr);
    EXPECT_EQ(converter->getTargetClass(sceneDocument->getClass()), qix::getOwnedPointerClass(qix::findClass("Scene")));
    EXPECT_EQ(converter->getTargetClass(lampDocument->getClass()),
              qix::getOwnedPointerClass(qix::findClass("SharedTestLamp")));
    EXPECT_TRUE(converter->isSecret(*sceneDocument));
    EXPECT_FALSE(converter->isSecret(*lampDocument));
    EXPECT_TRUE(converter->canConvertTyped(*sceneDocument));
    EXPECT_FALSE(converter->canConvertTyped(*lampDocument)) << "no reference class for lamps";
    const qix::Class* elementPointer = qix::getOwnedPointerClass(kavel::Element::getStaticClass());
    EXPECT_NE(qix::Object::castTo<kavel::DocumentToReferenceElement>(
                  qix::ObjectConverters::getInstance().findConverter(*sceneDocument, elementPointer)),
              nullptr)
        << "the object model finds it";
    EXPECT_EQ(qix::ObjectConverters::getInstance().findConverter(*lampDocument, elementPointer), nullptr);

    const auto project = makeOf<kavel::Project>("Project");
    ASSERT_NE(project.get(), nullptr);
    auto* nested = qix::Object::castTo<kavel::Scene>(qix::findClass("Scene")->createObject());
    ASSERT_NE(nested, nullptr);
    project->masterScene.renderables.append(nested, false);
    struct Case
    {
        const char* what;
        qix::Object* owner;
        bool shared;
    } cases[] = {
        {"in the project's scene", &project->masterScene, true},
        {"in a nested scene", nested, false},
    };
    for (const Case& c : cases)
    {
        qix::OwnedPointer<kavel::Element> slot;
        slot.setOwner(c.owner);
        ASSERT_TRUE(converter->convertTyped(context, *sceneDocument, slot)) << c.what;
        auto* reference = qix::Object::castTo<kavel::ReferenceRenderable>(slot.get());
        ASSERT_NE(reference, nullptr) << c.what;
        EXPECT_EQ(reference->getOwner(), &slot);
        EXPECT_EQ(reference->referencer.shared.getValue(), c.shared) << c.what;
        EXPECT_TRUE(reference->referencer.address.isExternal()) << c.what;
        EXPECT_EQ(reference->referencer.address.file.getTarget(false), sceneDocument.get()) << c.what;
        slot.set(nullptr, false);
        slot.setOwner(nullptr);
    }

    qix::OwnedPointer<kavel::Element> refused;
    auto* kept = new SharedTestLamp();
    refused.set(kept, false);
    EXPECT_FALSE(converter->convertTyped(context, *lampDocument, refused));
    EXPECT_EQ(refused.get(), kept) << "left as it was";
    refused.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
