#include "TestClasses.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kerneltest;

namespace
{
class GeneratedTestClass : public qix::TemplateGeneratedClass
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("Object"); }
};

// A one-parameter template whose instances hold nothing, and a two-parameter
// one whose second parameter must be a Toy.
class BoxGenerator : public qix::TemplateClassGenerator
{
public:
    static int generated;
    qix::TemplateGeneratedClass* createClass() override
    {
        ++generated;
        return new GeneratedTestClass();
    }
    void declareParameters(qix::ExecutionContext&) override { declareParameter("T", "Object"); }
};
int BoxGenerator::generated = 0;

class PairGenerator : public qix::TemplateClassGenerator
{
public:
    qix::TemplateGeneratedClass* createClass() override { return new GeneratedTestClass(); }
    void declareParameters(qix::ExecutionContext&) override
    {
        declareParameter("first", "Object");
        declareParameter("second", "Toy");
        declareParameter("ignored", "NoSuchClass"); // not a known class: not declared
    }
};

// The abstract class the generated boxes derive from.
class Box : public qix::Object
{
    QIX_CLASS(Box, Object, .abstract = true)
};

class TemplateLibrary : public qix::Library
{
public:
    TemplateLibrary()
    {
        declare<Box>();
        declareClassGenerator("Box", new BoxGenerator());
        declareClassGenerator("Pair", new PairGenerator());
    }
    ~TemplateLibrary() override { removeEverything(); }
    juce::String getName() const override { return "Templates"; }
};

class ClassExpressions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new KernelTestLibrary());
        top.addSubLibrary(new TemplateLibrary());
        BoxGenerator::generated = 0;
    }
    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("Templates");
        top.removeSubLibrary("KernelTest");
        qix::shutdownCoreLibraries();
    }

    static const qix::ClassExpression* parse(const juce::String& text, juce::String* error = nullptr)
    {
        juce::String ignored;
        return qix::ClassRegistry::getInstance().parseClassExpression(text, error != nullptr ? *error : ignored);
    }

    static juce::String resolveError(const juce::String& text)
    {
        juce::String error;
        qix::ClassRegistry::getInstance().findClassWithError(text, error);
        return error;
    }
};
} // namespace

TEST_F(ClassExpressions, AreInternedByText)
{
    EXPECT_EQ(parse("Box(Toy)"), parse("Box(Toy)"));
    EXPECT_EQ(parse("Box(Toy)"), parse("Box( Toy )"));
    EXPECT_EQ(parse("Pair({first=Toy,second=Gadget})"), parse("Pair({first = Toy, second = Gadget})"));
    EXPECT_NE(parse("Box(Toy)"), parse("Box(Gadget)"));
    EXPECT_EQ(parse("Toy"), qix::ClassRegistry::getInstance().internName("Toy"));
    EXPECT_EQ(parse("Toy:diff")->getOuter(), parse("Toy"));
    EXPECT_TRUE(parse("Box(Toy)")->equals(parse("Box(Toy)")));
    EXPECT_FALSE(parse("Box(Toy)")->equals(parse("Box(Gadget)")));
}

TEST_F(ClassExpressions, ParseFailures)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    for (const auto& c : {Case{"", "Empty class expression"}, Case{"Box()", "Could not parse class expression: Box()"},
                          Case{"Box(Toy) extra", "Could not parse class expression: Box(Toy) extra"},
                          Case{"Toy:", "Could not parse class expression: Toy:"}})
    {
        juce::String error;
        EXPECT_EQ(parse(c.text, &error), nullptr) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST_F(ClassExpressions, TemplateClassesAreGeneratedOnceOnFirstUse)
{
    EXPECT_EQ(BoxGenerator::generated, 0);
    qix::Class* first = qix::findClass("Box(Toy)");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qix::findClass("Box(Toy)"), first);
    EXPECT_EQ(qix::findTemplateClass("Box", qix::findClass("Toy")), first);
    EXPECT_EQ(BoxGenerator::generated, 1);
    EXPECT_EQ(first->getName(), "Box(Toy)");
    EXPECT_EQ(first->getIdentifierText(), "ToyBox");
    EXPECT_TRUE(first->isInitialized());
    EXPECT_EQ(first->getClassAttribute("T"), qix::findClass("Toy")) << "parameters become class attributes";

    qix::Class* derived = qix::findClass("Box(Gadget)");
    EXPECT_TRUE(first->inheritsFrom(qix::findClass("Box"))) << "every instance inherits from the bare template";
    EXPECT_TRUE(derived->inheritsFrom(first)) << "Gadget inherits from Toy";
    EXPECT_FALSE(first->inheritsFrom(derived));
    EXPECT_FALSE(first->inheritsFrom(qix::findClass("Box(KernelNumber)")));
}

TEST_F(ClassExpressions, ResolutionFailures)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    for (const auto& c : {
             Case{"Missing", "Could not find class \"Missing\""},
             Case{"Crate(Toy)", "Could not find class generator \"Crate\""},
             Case{"Pair(Toy)", "Wrong type: expected variables, found classExpression (in Toy)"},
             Case{"Pair({first=Toy, third=Toy})", "Could not find parameter third"},
             Case{"Pair({first=Toy, second=KernelNumber})",
                  "Cannot generate class Pair: parameter KernelNumber does not inherit from Toy"},
             Case{"Pair({first=Missing, second=Toy})", "Could not find class \"Missing\""},
             Case{"Toy:other", "Could not find parameter other in class Toy"},
         })
    {
        EXPECT_EQ(qix::findClass(c.text), nullptr) << c.text;
        EXPECT_EQ(resolveError(c.text), c.error) << c.text;
    }
    EXPECT_EQ(qix::findClass("Toy:interpolationKey"), qix::findClass("Toy"));
    EXPECT_EQ(qix::findClass("Toy:diff"), qix::findClass("Toy"));
    EXPECT_NE(qix::findClass("Pair({first=Toy, second=Gadget})"), nullptr) << "a failed generation leaves no trace";
    EXPECT_NE(qix::findClass("Pair({first=KernelNumber})"), nullptr) << "undeclared parameters may be left unset";
}

TEST_F(ClassExpressions, ParameterNamesResolveInsideGeneratedClasses)
{
    qix::Class* box = qix::findClass("Box(Gadget)");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->resolveClassExpression("T"), qix::findClass("Gadget"));
    EXPECT_EQ(box->resolveClassExpression("Box(T)"), box);
    EXPECT_EQ(box->resolveClassExpression("T:diff"), qix::findClass("Gadget"));
}

TEST_F(ClassExpressions, GeneratedClassesGoWithTheirGenerator)
{
    ASSERT_NE(qix::findClass("Box(Toy)"), nullptr);
    qix::TopLevelLibrary::getInstance().removeSubLibrary("Templates");
    EXPECT_EQ(qix::findClass("Box(Toy)"), nullptr);
    qix::TopLevelLibrary::getInstance().addSubLibrary(new TemplateLibrary());
}

// Singleton sets hold instances of generated classes too: those classes must be
// deinitialised (and the sets told) before their generator deletes them, and
// before the class they derive from comes down.
TEST_F(ClassExpressions, GeneratedClassesAreDeinitialisedJustBeforeTheirGeneratorsPlace)
{
    class Recorder : public qix::AutoDeclaredSingletons
    {
    public:
        explicit Recorder(juce::StringArray& target) : AutoDeclaredSingletons("Object"), names(target) {}
        void classInitialized(qix::Class*) override {}
        void classDeinitialized(qix::Class* c) override { names.add(c->getName()); }
        juce::StringArray& names;
    };

    const qix::Class* pair = qix::findClass("Pair({first = Gadget, second = Toy})");
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(qix::findClass("Box(Toy)"), nullptr);
    ASSERT_NE(qix::findClass("Box(Gadget)"), nullptr);
    const juce::String pairName = pair->getName();

    juce::StringArray names;
    auto& registry = qix::ClassRegistry::getInstance();
    auto* recorder = new Recorder(names);
    registry.addAutoDeclaredSingletons(recorder);
    qix::TopLevelLibrary::getInstance().removeSubLibrary("Templates");
    registry.removeAutoDeclaredSingletons(recorder);

    EXPECT_EQ(names.joinIntoString(" | "),
              juce::StringArray(pairName, "Box(Gadget)", "Box(Toy)", "Box").joinIntoString(" | "));
    qix::TopLevelLibrary::getInstance().addSubLibrary(new TemplateLibrary());
}

// Plug-ins come and go while other threads resolve template classes: a
// generator's arrival and departure must not race the registry's lookups.
TEST_F(ClassExpressions, GeneratorsComeAndGoWhileAnotherThreadResolvesTemplateClasses)
{
    auto& registry = qix::ClassRegistry::getInstance();
    std::thread churn([&registry] {
        BoxGenerator spare;
        spare.name = "SpareBox";
        for (int i = 0; i < 300; ++i)
        {
            registry.addClassGenerator(&spare);
            registry.removeClassGenerator(&spare);
        }
    });
    int resolved = 0;
    for (int i = 0; i < 300; ++i)
        resolved += qix::findClass("Box(Toy)") != nullptr ? 1 : 0;
    churn.join();
    EXPECT_EQ(resolved, 300);
    EXPECT_EQ(qix::findClass("SpareBox(Toy)"), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
