#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Tool/SharedElement.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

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

class SharedTestLibrary : public qix::Library
{
public:
    SharedTestLibrary() { declare<SharedTestLamp>(); }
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
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
