#include "PointerTestSupport.h"

#include <qix/containers/ObjectOption.h>
#include <qix/values/StringObject.h>
#include <qix/containers/StringVector.h>
#include <qix/core/VariableDependencies.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
// Elements named through a "name" string, and a label that wins over it.
class PtNamed : public qix::Object
{
public:
    qix::StringObject name;

    QIX_CLASS(PtNamed, Object, .members = {{QIX_MEMBER(name)}})
};

class PtLabelled : public PtNamed
{
public:
    qix::StringObject label;

    QIX_CLASS(PtLabelled, PtNamed, .members = {{QIX_MEMBER(label)}})
};

class NamingLibrary : public qix::Library
{
public:
    NamingLibrary()
    {
        declare<PtNamed>();
        declare<PtLabelled>();
    }
    juce::String getName() const override { return "NamingTest"; }
};

class Naming : public PointerFixture
{
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new NamingLibrary());
        names.setClass(qix::findClass("OwnedVector(PtNamed)"));
    }
    void TearDown() override
    {
        names.clear(false);
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("NamingTest");
        PointerFixture::TearDown();
    }

    PtNamed* named(const juce::String& text)
    {
        auto* n = fresh<PtNamed>("PtNamed");
        n->name.setValue(text, false);
        return n;
    }

    juce::String insertUnique(const juce::String& text)
    {
        PtNamed* n = named(text);
        names.insert(names.size(), n, true, true);
        return n->name.getValue();
    }

    qix::ObjectOwnedVector names;
};
} // namespace

TEST_F(Naming, InsertWithUniqueNamesRenamesAppendDoesNot)
{
    struct Case
    {
        std::vector<const char*> present;
        const char* inserted;
        const char* expected;
    };
    const Case cases[] = {
        {{"Layer", "Layer 2"}, "Layer", "Layer 3"},       {{"Layer 07", "Layer 08"}, "Layer 07", "Layer 09"},
        {{"Layer 9", "Layer 10"}, "Layer 9", "Layer 11"}, {{"Other"}, "Layer", "Layer"},
        {{"Layer 9999"}, "Layer 9999", "Layer 10000"},    {{""}, "", ""},
    };
    for (const auto& c : cases)
    {
        names.clear(false);
        for (auto* p : c.present)
            names.append(named(p), false);
        EXPECT_EQ(insertUnique(c.inserted), c.expected) << c.inserted;
    }

    names.clear(false);
    names.append(named("Layer"), false);
    PtNamed* twin = named("Layer");
    names.append(twin, true);
    EXPECT_EQ(twin->name.getValue(), "Layer") << "append keeps the name";
    EXPECT_EQ(names.findByLabelOrName("Layer"), names.getElement(0));
}

TEST_F(Naming, SearchGivesUpAfterNineThousandNineHundredNinetyNine)
{
    for (int i = 9998; i <= 10000; ++i)
        names.append(named("Take " + juce::String(i)), false);
    EXPECT_EQ(insertUnique("Take 9998"), "Take 9998") << "9999 and the next are taken: the name stays";
}

TEST_F(Naming, LabelWinsOverNameAndStringsNameThemselves)
{
    auto* labelled = fresh<PtLabelled>("PtLabelled");
    labelled->name.setValue("n", false);
    labelled->label.setValue("Shape", false);
    names.append(labelled, false);
    auto* second = fresh<PtLabelled>("PtLabelled");
    second->label.setValue("Shape", false);
    names.insert(0, second, false, true);
    EXPECT_EQ(second->label.getValue(), "Shape 2");
    EXPECT_EQ(names.findByLabelOrName("Shape 2"), second);

    qix::StringVector strings;
    strings.setStrings(juce::StringArray("a", "b", "a"), true);
    EXPECT_EQ(strings.getClassName(), "StringVector");
    EXPECT_EQ(strings.getElementClass(), qix::findClass("String"));
    EXPECT_EQ(strings.indexOf(juce::String("b")), 1);
    EXPECT_FALSE(strings.contains(juce::String("c")));
    strings.insert(3, new qix::StringObject("a"), false, true);
    EXPECT_EQ(strings.getStringArray().joinIntoString(","), "a,b,a,a 2");
}

TEST_F(Naming, StringVectorSetStringsNotifiesAsAsked)
{
    qix::StringVector strings;
    ChangeCounter counter;
    counter.directOnly = true;
    counter.observe(&strings);
    strings.setStrings(juce::StringArray("x", "y"), false);
    EXPECT_EQ(counter.count, 0);
    strings.setStrings(juce::StringArray("x", "z"), true);
    EXPECT_EQ(counter.count, 0) << "only the element changed";
    strings.setStrings(juce::StringArray("x"), false);
    EXPECT_EQ(counter.count, 1) << "shrinking notifies by itself";
    EXPECT_EQ(strings.getStrings(), (std::vector<juce::String>{"x"}));
}

TEST_F(Naming, OptionsReceiveTheirValueWithTheirClass)
{
    qix::Class* optionClass = qix::findClass("Option(PtValue)");
    ASSERT_NE(optionClass, nullptr);
    EXPECT_EQ(optionClass->getBaseClassIfKnown(), qix::findClass("ObjectOption"));
    ASSERT_EQ(optionClass->getNumVariables(), 2);
    EXPECT_EQ(optionClass->getVariableDeclaration(1)->declaredClass, qix::findClass("PtValue"));

    qix::Ref<qix::ObjectOption> option(static_cast<qix::ObjectOption*>(optionClass->createObject()));
    ASSERT_NE(option->getValue(), nullptr);
    EXPECT_EQ(option->getVariable(0), &option->enabled);
    EXPECT_EQ(option->getVariable(1), option->getValue());
    EXPECT_EQ(option->getValue()->getOwner(), option.get());
    EXPECT_FALSE(option->isEnabled());

    static_cast<PtValue*>(option->getValue())->set(6);
    option->setEnabled(true);
    const auto state = stateOf(*option);
    qix::Ref<qix::ObjectOption> loaded(static_cast<qix::ObjectOption*>(optionClass->createObject()));
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *state));
    EXPECT_TRUE(loaded->isEnabled());
    EXPECT_EQ(static_cast<PtValue*>(loaded->getValue())->get(), 6);

    qix::Ref<qix::Object> plain(qix::findClass("ObjectOption")->createObject());
    EXPECT_EQ(static_cast<qix::ObjectOption*>(plain.get())->getValue(), nullptr);

    qix::Option<PtValue> typed;
    ASSERT_NE(typed.getValue(), nullptr);
    EXPECT_EQ(typed.getClassName(), "Option(PtValue)");
}

TEST_F(Naming, ADisabledOptionsValueIsNotEditable)
{
    struct Declared : qix::VariableDependenciesDeclarator
    {
        std::vector<qix::Object*> objects;
        void declare(qix::Object* object) override { objects.push_back(object); }
    };
    qix::Option<PtValue> option;
    for (const bool enabled : {false, true, false})
    {
        option.setEnabled(enabled);
        EXPECT_EQ(option.getValue()->isEditable(), enabled) << enabled;
        EXPECT_TRUE(option.enabled.isEditable()) << "the flag itself stays editable";
        Declared declared;
        EXPECT_EQ(option.getValue()->declareDependencies(declared), enabled);
        EXPECT_EQ(declared.objects, std::vector<qix::Object*>{&option.enabled})
            << "whoever asks hears when the flag changes";
    }
}

TEST_F(Naming, TemplatesAreGeneratedOnce)
{
    qix::Class* first = qix::findClass("OwnedVector(PtNamed)");
    EXPECT_EQ(qix::findClass("OwnedVector(PtNamed)"), first);
    EXPECT_EQ(qix::getOwnedVectorClass(qix::findClass("PtNamed")), first);
    EXPECT_EQ(first->getBaseClassIfKnown(), qix::findClass("ObjectOwnedVector"));
    EXPECT_EQ(first->getClassAttribute("target"), qix::findClass("PtNamed"));
    EXPECT_EQ(qix::findClass("StringVector")->getBaseClassIfKnown(), qix::findClass("OwnedVector(String)"));
    EXPECT_EQ(qix::Class::getStaticClass(), qix::findClass("Class"));
    EXPECT_EQ(qix::findClass("Container")->createObject(), nullptr);
    EXPECT_EQ(qix::findClass("ObjectSelection")->getIntegerAttribute("heightWhenUsedInParameterRow", 0), 70);
    EXPECT_EQ(qix::findClass("NamedObjectMap")->getClassAttribute("key"), qix::findClass("String"));
    qix::Ref<qix::Object> named(qix::findClass("NamedObjectMap")->createObject());
    EXPECT_EQ(named->getClassName(), "NamedObjectMap");
    for (const char* text : {"WeakPointer(PtNamed)", "OwnedPointer(PtNamed)", "SharedPointer(PtNamed)",
                             "Selection(PtNamed)", "Map({key=String,value=PtNamed})", "Option(PtNamed)"})
    {
        qix::Class* c = qix::findClass(text);
        ASSERT_NE(c, nullptr) << text;
        EXPECT_EQ(qix::findClass(text), c) << text;
        qix::Ref<qix::Object> instance(c->createObject());
        ASSERT_TRUE(instance) << text;
        EXPECT_EQ(instance->getClass(), c) << text;
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
