#include "ValueTestSupport.h"

#include <qix/containers/NativeFile.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Seed.h>
#include <qix/runtime/StandardLibrary.h>
#include <qix/values/Trigger.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

namespace
{
const char* const atomicClasses[] = {"Void",
                                     "Trigger",
                                     "AsyncTrigger",
                                     "Boolean",
                                     "Enumeration",
                                     "Number",
                                     "Integer",
                                     "PositiveInteger",
                                     "PositiveInteger7Bits",
                                     "PositiveInteger8Bits",
                                     "PositiveInteger9Bits",
                                     "PositiveInteger14Bits",
                                     "StrictlyPositiveInteger",
                                     "BoundedPositiveInteger",
                                     "Real",
                                     "PositiveReal",
                                     "UnboundedPercentage",
                                     "Percentage",
                                     "SignedPercentage",
                                     "Angle",
                                     "SignedAngle",
                                     "SingleTurnAngle",
                                     "PositiveAngle",
                                     "Meters",
                                     "Millimeters",
                                     "PositiveMeters",
                                     "PositiveMillimeters",
                                     "Pixels",
                                     "PositivePixels",
                                     "Seconds",
                                     "LuminousPower",
                                     "Illuminance",
                                     "Brightness",
                                     "Frequency",
                                     "Decibel",
                                     "RelativeTime",
                                     "String",
                                     "ConfigurableString",
                                     "StringWithChoices",
                                     "MultiLineString",
                                     "SourceCode",
                                     "NameableObject",
                                     "ClassObject"};

qix::Library* atomicModule()
{
    return qix::TopLevelLibrary::getInstance().findLibraryByPath("Qix/Atomic");
}
} // namespace

TEST_F(ValueTypes, AtomicModuleDeclaresItsClassesInOrder)
{
    qix::Library* atomic = atomicModule();
    ASSERT_NE(atomic, nullptr);
    const auto& classes = atomic->getClasses();
    ASSERT_EQ(classes.size(), std::size(atomicClasses));
    for (size_t i = 0; i < classes.size(); ++i)
    {
        EXPECT_EQ(classes[i]->getName(), atomicClasses[i]);
        EXPECT_EQ(qix::findClass(atomicClasses[i]), classes[i]) << atomicClasses[i];
    }
}

TEST_F(ValueTypes, AggregateHoldsTheCoreModulesInOrder)
{
    qix::Library* aggregate = qix::TopLevelLibrary::getInstance().findSubLibrary("Qix");
    ASSERT_NE(aggregate, nullptr);
    juce::StringArray names;
    for (int i = 0; i < aggregate->getNumSubLibraries(); ++i)
        names.add(aggregate->getSubLibrary(i)->getName());
    EXPECT_EQ(names[0], "Core");
    EXPECT_EQ(names[1], "Atomic");
    EXPECT_EQ(names[names.size() - 1], "Standard");
}

TEST_F(ValueTypes, AttributesAreInheritedAndOverridden)
{
    const qix::Class* percentage = qix::findClass("Percentage");
    ASSERT_NE(percentage, nullptr);
    EXPECT_EQ(percentage->getRealAttribute("minimum", -9), 0.0);
    EXPECT_EQ(percentage->getRealAttribute("maximum", -9), 1.0);
    EXPECT_EQ(percentage->getTextAttribute("unit"), "%");
    EXPECT_EQ(percentage->getClassAttribute("diff"), qix::findClass("SignedPercentage"));

    const qix::Class* signedPercentage = qix::findClass("SignedPercentage");
    EXPECT_EQ(signedPercentage->getRealAttribute("minimum", 0), -1.0);
    EXPECT_EQ(signedPercentage->getRealAttribute("maximum", 0), 1.0);

    const qix::Class* angle = qix::findClass("Angle");
    const qix::StatePtr presets = angle->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->getNumVariables(), 7);
    EXPECT_EQ(presets->getVariableEntry(6).name, "10turns");
    EXPECT_NEAR(presets->getVariable(1)->getReal(), qix::pi / 2, 1e-15);

    EXPECT_EQ(qix::findClass("MultiLineString")->getFriendlyName(), "Multi-line Text");
    EXPECT_EQ(qix::findClass("Integer")->getTextAttribute("allowedCharacters"), "()+-*/0123456789o");
    EXPECT_EQ(qix::findClass("Void")->getBooleanAttribute("animatable", true), false);
}

TEST_F(ValueTypes, AbstractClassesHaveNoInstances)
{
    for (const char* name : {"Number", "ConfigurableString"})
        EXPECT_EQ(qix::findClass(name)->createObject(), nullptr) << name;
}

TEST_F(ValueTypes, FactoriesGiveTheDocumentedDefaults)
{
    EXPECT_EQ(make<qix::StrictlyPositiveInteger>("StrictlyPositiveInteger")->getValue(), 1);
    EXPECT_EQ(make<qix::Decibel>("Decibel")->getValue(), 1.0);
    EXPECT_EQ(make<qix::Integer>("Integer")->getValue(), 0);
    EXPECT_EQ(make<qix::Rational>("Rational")->toString(), "0/1");
    EXPECT_EQ(make<qix::PixelRectangle>("PixelRectangle")->toString(), "0 0 0 0");
    EXPECT_EQ(make<qix::Enumeration>("Enumeration")->getValue(), 0);
}

TEST_F(ValueTypes, StringMembersAreStringObjectsNamedString)
{
    auto nameable = make<qix::NameableObject>("NameableObject");
    ASSERT_TRUE(nameable);
    const qix::VariableSignature* d = nameable->getClass()->getVariableDeclaration(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->name, "name");
    EXPECT_EQ(d->declaredClass, qix::StringObject::getStaticClass());
    EXPECT_EQ(nameable->getVariable(0), &nameable->name);
    EXPECT_EQ(nameable->name.getClassName(), "String");
    nameable->setName("camera");
    EXPECT_EQ(nameable->toString(), "camera");
}

TEST_F(ValueTypes, StandardModuleRowsResolveTheirMembers)
{
    auto size = make<qix::PixelSize>("PixelSize");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->getVariableByName("height"), &size->height);
    auto seed = make<qix::Seed>("Seed");
    ASSERT_TRUE(seed);
    EXPECT_EQ(seed->getVariableByName("incrementAtActivation"), &seed->incrementAtActivation);
    EXPECT_EQ(qix::findClass("BoundedMemorySize")->getTextAttribute("unit"), "bytes");
    EXPECT_EQ(qix::findClass("NativeDirectory")->getBaseClassIfKnown(), qix::findClass("NativeFile"));
    auto justification = make<qix::Enumeration>("Justification");
    ASSERT_TRUE(justification);
    EXPECT_EQ(justification->toString(), "centred");
}

TEST_F(ValueTypes, MemberDefaultsLoadThroughTheValueClasses)
{
    auto holder = make<Holder>("ValueHolder");
    ASSERT_TRUE(holder);
    EXPECT_NEAR(holder->angle.getValue(), qix::pi / 6, 1e-12);
    EXPECT_EQ(holder->amount.getValue(), 0.25);
    EXPECT_EQ(holder->timeBase.toString(), "25/1");
    EXPECT_EQ(holder->mode.getValue(), 1);
    EXPECT_EQ(holder->cache.getValue(), 4352u);
    EXPECT_EQ(holder->label.getValue(), "none");
    EXPECT_TRUE(holder->enabled.getValue());
    EXPECT_EQ(holder->getNumChanges(), 0u);
}

TEST_F(ValueTypes, DestroyingTheModulesEmptiesTheStaticAccessors)
{
    ASSERT_NE(qix::Percentage::getStaticClass(), nullptr);
    ASSERT_NE(qix::Rational::getStaticClass(), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("ValueTest");
    top.removeSubLibrary("Qix");
    EXPECT_EQ(qix::Percentage::getStaticClass(), nullptr);
    EXPECT_EQ(qix::Enumeration::getStaticClass(), nullptr);
    EXPECT_EQ(qix::StringObject::getStaticClass(), nullptr);
    EXPECT_EQ(qix::Rational::getStaticClass(), nullptr);
    EXPECT_EQ(qix::NativeFile::getStaticClass(), nullptr);
    juce::String error;
    EXPECT_EQ(qix::ClassRegistry::getInstance().findClassWithError("Enumeration({a, b})", error), nullptr);
    EXPECT_TRUE(error.startsWith("Could not find class generator")) << error;
}
} // namespace KAVEL_TEST_UNIT
} // namespace
