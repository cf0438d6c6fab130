#include <qix/core/ClassRegistry.h>
#include <qix/values/Color.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Enumeration.h>
#include <qix/core/ExecutionContext.h>
#include <qix/values/Integer.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
std::vector<std::string>& teardownLog()
{
    static std::vector<std::string> log;
    return log;
}

// A class with every field of a declaration given.
class Gauge : public qix::Object
{
public:
    Gauge() = default;
    explicit Gauge(double initialLevel) : level(initialLevel) {}

    qix::PositiveReal level{0.5};
    qix::StringObject label;
    qix::Integer hidden;

    QIX_CLASS(Gauge, Object, .name = "DeclarationGauge", .version = 3,
              .attributes = {{"learnable", "True"}, {"friendlyName", "\"Level gauge\""}, {"maximum", "2.0"}},
              .members = {{QIX_MEMBER(level), .attributes = {{"default", "0.5"}, {"unit", "\"bar\""}}},
                          {QIX_MEMBER(label), .type = "String"},
                          {.name = "secret", .member = &Gauge::hidden, .readOnly = true}})
};

// A subclass with one more member; it inherits the members and attributes.
class DialGauge : public Gauge
{
public:
    qix::Angle needle;

    QIX_CLASS(DialGauge, Gauge, .attributes = {{"learnable", "False"}}, .members = {{QIX_MEMBER(needle)}})
};

// Abstract in C++, so abstract in the registry unless it says otherwise.
class Shape : public qix::Object
{
public:
    virtual double area() const = 0;

    QIX_CLASS(Shape, Object)
};

// Concrete in C++ but declared abstract.
class Blueprint : public qix::Object
{
    QIX_CLASS(Blueprint, Object, .abstract = true)
};

// Tells the teardown log which of the module's classes still exist when it goes.
class WitnessGenerator : public qix::ClassGenerator
{
public:
    ~WitnessGenerator() override
    {
        teardownLog().push_back(std::string("generator with Gauge ")
                                + (qix::findClass("DeclarationGauge") != nullptr ? "present" : "gone") + " and Spin "
                                + (qix::findClass("DeclarationSpin") != nullptr ? "present" : "gone"));
    }
    qix::Class* generateClass(const qix::StatePtr&, juce::String& errorText) override
    {
        errorText = "nothing to generate";
        return nullptr;
    }
};

// A container-like class whose template makes instances of itself over a parameter.
class Crate : public qix::Object
{
    QIX_CLASS(Crate, Object, .attributes = {{"target", "Object"}},
              .templates = {{.name = "Crate", .parameters = {{"target", "Number"}}},
                            {.name = "Witness", .create = &qix::makeGenerator<WitnessGenerator>}})
};

class Spin : public qix::Enumeration
{
public:
    enum : int32_t
    {
        left = 1,
        right = 2
    };

    QIX_ENUMERATION(Spin, .name = "DeclarationSpin", .attributes = {{"learnable", "True"}},
                    .elements = {{"left", left, "Anticlockwise"}, {"right", right}})
};

class DeclarationTestLibrary : public qix::Library
{
public:
    DeclarationTestLibrary()
    {
        declare<Gauge>();
        declare<DialGauge>();
        declare<Shape>();
        declare<Blueprint>();
        declare<Crate>();
        declare<Spin>();
    }
    juce::String getName() const override { return "DeclarationTest"; }
};

class Declarations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        teardownLog().clear();
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new DeclarationTestLibrary());
    }
    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("DeclarationTest");
        qix::shutdownCoreLibraries();
    }

    static std::string attributeNames(const qix::StateMap& attributes)
    {
        juce::StringArray names;
        for (int i = 0; i < attributes.size(); ++i)
            names.add(attributes.getEntryName(i) + "=" + attributes.getEntryState(i)->toString());
        return names.joinIntoString(", ").toStdString();
    }

    static juce::String exported(const qix::Object& object) { return qix::exportObjectToState(object, 0)->toText(); }
};
} // namespace

TEST_F(Declarations, ColorShiftIsOneTableBesideTheClass)
{
    qix::Class* shift = qix::findClass("ColorShift");
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift, qix::ColorShift::getStaticClass());
    EXPECT_EQ(shift->getBaseClassIfKnown(), qix::Object::getStaticClass());
    ASSERT_EQ(shift->getNumVariables(), 3);
    const char* names[] = {"cyanRed", "magentaGreen", "yellowBlue"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(shift->getVariableDeclaration(i)->name, names[i]);
        EXPECT_EQ(shift->getVariableDeclaration(i)->declaredClass, qix::findClass("SignedPercentage"));
        EXPECT_FALSE(shift->getVariableDeclaration(i)->readOnly);
    }

    // Made with new, the members belong to their object and notify it.
    qix::ColorShift made;
    EXPECT_EQ(made.cyanRed.getOwner(), &made);
    EXPECT_EQ(made.magentaGreen.getOwner(), &made);
    EXPECT_EQ(made.yellowBlue.getOwner(), &made);
    const uint64_t before = made.getNumChanges();
    made.yellowBlue.setValue(-0.5);
    EXPECT_GT(made.getNumChanges(), before);

    qix::Ref<qix::Object> created(shift->createObject());
    auto* fromClass = static_cast<qix::ColorShift*>(created.get());
    EXPECT_EQ(fromClass->cyanRed.getOwner(), fromClass);
    fromClass->yellowBlue.setValue(-0.5);
    EXPECT_TRUE(made.equals(*fromClass));
    EXPECT_EQ(exported(made), exported(*fromClass));
}

TEST_F(Declarations, EveryFieldOfTheTableReachesTheRegistry)
{
    qix::Class* gauge = qix::findClass("DeclarationGauge");
    ASSERT_NE(gauge, nullptr) << "the declared name, not the C++ one";
    EXPECT_EQ(qix::findClass("Gauge"), nullptr);
    EXPECT_EQ(gauge->getVersion(), 3);
    EXPECT_FALSE(gauge->isAbstract());
    EXPECT_EQ(attributeNames(gauge->getAttributes()), "learnable=True, friendlyName=\"Level gauge\", maximum=2.");
    EXPECT_EQ(gauge->getFriendlyName(), "Level gauge");

    ASSERT_EQ(gauge->getNumVariables(), 3);
    const qix::VariableSignature* level = gauge->getVariableDeclaration(0);
    EXPECT_EQ(level->name, "level");
    EXPECT_EQ(level->declaredClass, qix::findClass("PositiveReal")) << "the member's own class by default";
    EXPECT_EQ(attributeNames(level->attributes), "default=0.5, unit=\"bar\"");
    EXPECT_FALSE(level->readOnly);
    EXPECT_EQ(gauge->getVariableDeclaration(1)->declaredClass, qix::findClass("String"));
    EXPECT_EQ(gauge->getVariableDeclaration(2)->name, "secret");
    EXPECT_TRUE(gauge->getVariableDeclaration(2)->readOnly);

    Gauge made;
    EXPECT_EQ(gauge->getVariable(&made, 2), &made.hidden);
    EXPECT_EQ(made.getVariableByName("secret"), &made.hidden);
}

TEST_F(Declarations, ASubclassAddsItsMembersAfterItsBasesAndOverridesAttributes)
{
    qix::Class* dial = qix::findClass("DialGauge");
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->getBaseClassIfKnown(), qix::findClass("DeclarationGauge"));
    ASSERT_EQ(dial->getNumVariables(), 4);
    EXPECT_EQ(dial->getVariableDeclaration(3)->name, "needle");
    EXPECT_FALSE(dial->getBooleanAttribute("learnable", true));
    EXPECT_EQ(dial->getRealAttribute("maximum", 0.0), 2.0);

    // Members of every level belong to the object, whichever constructor made it.
    DialGauge made;
    for (int i = 0; i < dial->getNumVariables(); ++i)
        EXPECT_EQ(dial->getVariable(&made, i)->getOwner(), &made) << i;
    Gauge valued(1.5);
    EXPECT_EQ(valued.level.getValue(), 1.5);
    EXPECT_EQ(valued.level.getOwner(), &valued);
    EXPECT_EQ(valued.hidden.getOwner(), &valued);
}

// A caller that found a member of one instance may find it in any other
// instance of the class at the same distance, inherited members too; an
// index outside the class has no place.
TEST_F(Declarations, DeclaredMembersLieAtTheSameDistanceInEveryInstance)
{
    qix::Class* gauge = qix::findClass("DeclarationGauge");
    qix::Class* dial = qix::findClass("DialGauge");
    ASSERT_NE(gauge, nullptr);
    ASSERT_NE(dial, nullptr);
    Gauge gauges[2] = {Gauge(), Gauge(1.5)};
    DialGauge dials[2];
    const struct
    {
        qix::Class* classObject;
        qix::Object* instances[2];
        int index;
        bool fixed;
    } cases[] = {{gauge, {&gauges[0], &gauges[1]}, 0, true},   {gauge, {&gauges[0], &gauges[1]}, 2, true},
                 {gauge, {&gauges[0], &gauges[1]}, -1, false}, {gauge, {&gauges[0], &gauges[1]}, 3, false},
                 {dial, {&dials[0], &dials[1]}, 0, true},      {dial, {&dials[0], &dials[1]}, 2, true},
                 {dial, {&dials[0], &dials[1]}, 3, true},      {dial, {&dials[0], &dials[1]}, 4, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.classObject->isVariableAtFixedPlace(c.index), c.fixed)
            << c.classObject->getName() << " " << c.index;
        if (!c.fixed)
            continue;
        const auto distance = [&](qix::Object* instance) {
            return reinterpret_cast<const char*>(c.classObject->getVariable(instance, c.index))
                   - reinterpret_cast<const char*>(instance);
        };
        EXPECT_EQ(distance(c.instances[0]), distance(c.instances[1])) << c.classObject->getName() << " " << c.index;
    }
}

TEST_F(Declarations, TheDefaultLiteralMatchesTheConstructedValue)
{
    qix::Class* gauge = qix::findClass("DeclarationGauge");
    qix::Ref<qix::Object> created(gauge->createObject());
    Gauge made;
    EXPECT_EQ(static_cast<Gauge*>(created.get())->level.getValue(), 0.5);
    EXPECT_TRUE(made.equals(*created));
    EXPECT_EQ(exported(made), exported(*created));
}

TEST_F(Declarations, AbstractnessFollowsTheCppClassUnlessDeclared)
{
    EXPECT_TRUE(qix::findClass("Shape")->isAbstract());
    EXPECT_EQ(qix::findClass("Shape")->createObject(), nullptr);
    EXPECT_TRUE(qix::findClass("Blueprint")->isAbstract());
    EXPECT_EQ(qix::findClass("Blueprint")->createObject(), nullptr);
}

TEST_F(Declarations, TemplatesDeclaredWithTheirClassMakeInstancesOfIt)
{
    qix::Class* numbers = qix::findClass("Crate(Integer)");
    ASSERT_NE(numbers, nullptr);
    EXPECT_TRUE(numbers->inheritsFrom(qix::findClass("Crate")));
    EXPECT_EQ(numbers->getClassAttribute("target"), qix::findClass("Integer"));
    qix::Ref<qix::Object> crate(numbers->createObject());
    ASSERT_NE(crate.get(), nullptr);
    EXPECT_NE(dynamic_cast<Crate*>(crate.get()), nullptr);
    EXPECT_EQ(qix::findClass("Crate(String)"), nullptr) << "the parameter must be a Number";
}

TEST_F(Declarations, EnumerationsListTheirElementsBesideTheirConstants)
{
    auto* spin = dynamic_cast<qix::EnumerationClass*>(qix::findClass("DeclarationSpin"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin, Spin::getStaticClass());
    EXPECT_TRUE(spin->getBooleanAttribute("learnable", false));
    ASSERT_EQ(spin->getNumElements(), 2);
    EXPECT_EQ(spin->getElementName(1), "right");
    EXPECT_EQ(spin->getElementValue(1), Spin::right);
    EXPECT_EQ(spin->getElementDisplayText(0), "Anticlockwise");
    EXPECT_EQ(spin->getElementDisplayText(1), "Right");
    Spin value(Spin::right);
    EXPECT_EQ(value.toString(), "right");
}

TEST_F(Declarations, AModuleGoesInExactlyTheReverseOrderOfItsList)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("DeclarationTest");
    // Spin was declared after Crate and its generators, so it went first.
    EXPECT_EQ(teardownLog(), std::vector<std::string>({"generator with Gauge present and Spin gone"}));
    top.addSubLibrary(new DeclarationTestLibrary());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
