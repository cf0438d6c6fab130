// The Standard module's rows of the editing classes: accessors, dynamic
// variables with their generator, and presets.

#include "TestClasses.h"

#include <qix/state/Accessor.h>
#include <qix/state/DynamicVariable.h>
#include <qix/state/Preset.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class StandardEditingClasses : public ::testing::Test
{
protected:
    void SetUp() override { qix::initializeCoreLibraries(); }
    void TearDown() override
    {
        if (auto* top = qix::TopLevelLibrary::getInstanceIfExists())
            top->releasePrototypes();
        qix::shutdownCoreLibraries();
    }

    static juce::StringArray standardClassNames()
    {
        juce::StringArray names;
        const qix::Library* qixLibrary = qix::TopLevelLibrary::getInstance().findSubLibrary("Qix");
        const qix::Library* standard = qixLibrary != nullptr ? qixLibrary->findSubLibrary("Standard") : nullptr;
        if (standard != nullptr)
            for (const qix::Class* c : standard->getClasses())
                names.add(c->getName());
        return names;
    }
};

TEST_F(StandardEditingClasses, DeclaredInTheModulesOrder)
{
    const juce::StringArray names = standardClassNames();
    ASSERT_GE(names.size(), 8);
    EXPECT_EQ(names.indexOf("Accessor"), 1);
    EXPECT_EQ(names.indexOf("SelectionAccessor"), 2);
    const int program = names.indexOf("Program");
    ASSERT_GE(program, 0);
    EXPECT_EQ(names.indexOf("DynamicVariable"), program + 1);
    EXPECT_EQ(names.indexOf("DynamicVariableVector"), program + 2);
    const juce::StringArray presets = {"Preset", "DefaultPreset", "ObjectPresets", "PresetSelector",
                                       "MirrorablePresetSelector"};
    for (int i = 0; i < presets.size(); ++i)
        EXPECT_EQ(names[names.size() - presets.size() + i], presets[i]);
}

TEST_F(StandardEditingClasses, RowsGiveBasesAbstractionAndVariables)
{
    struct Row
    {
        const char* name;
        const char* base;
        bool abstract;
        std::vector<std::tuple<const char*, const char*, bool>> variables; // name, class, read-only
    };
    const Row rows[] = {
        {"Accessor", "Object", false, {}},
        {"SelectionAccessor", "Accessor", false, {}},
        {"DynamicVariable",
         "Object",
         true,
         {{"friendlyName", "String", false},
          {"defaultValue", "ObjectOwnedPointer", true},
          {"parameters", "Map({key=String,value=State})", true}}},
        {"DynamicVariableVector", "OwnedVector(DynamicVariable)", true, {}},
        {"Preset", "Object", true, {{"name", "String", false}}},
        {"DefaultPreset", "Preset", false, {}},
        {"ObjectPresets", "Object", true, {{"presets", "OwnedVector(Preset)", false}}},
        {"PresetSelector", "Object", true, {{"modified", "Boolean", true}}},
        {"MirrorablePresetSelector", "PresetSelector", true, {{"currentPreset", "WeakPointer(Preset)", false}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        EXPECT_EQ(c->getBaseClass(), qix::findClass(row.base));
        EXPECT_EQ(c->isAbstract(), row.abstract);
        const qix::Ref<qix::Object> instance(c->createObject());
        EXPECT_EQ(instance.get() == nullptr, row.abstract);
        const int inherited = c->getBaseClass()->getNumVariables();
        ASSERT_EQ(c->getNumVariables(), inherited + static_cast<int>(row.variables.size()));
        for (size_t i = 0; i < row.variables.size(); ++i)
        {
            const auto& [name, className, readOnly] = row.variables[i];
            const qix::VariableSignature* d = c->getVariableDeclaration(inherited + static_cast<int>(i));
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->name, name);
            EXPECT_EQ(d->declaredClass, qix::findClass(className)) << name;
            EXPECT_EQ(d->readOnly, readOnly) << name;
        }
    }
}

TEST_F(StandardEditingClasses, InstancesByName)
{
    qix::Ref<qix::Object> selectionAccessor(qix::findClass("SelectionAccessor")->createObject());
    EXPECT_NE(qix::Object::castTo<qix::SelectionAccessor>(selectionAccessor.get()), nullptr);
    qix::Ref<qix::Object> defaults(qix::findClass("DefaultPreset")->createObject());
    ASSERT_NE(qix::Object::castTo<qix::DefaultPreset>(defaults.get()), nullptr);
    EXPECT_EQ(static_cast<qix::DefaultPreset*>(defaults.get())->getName(), "Default");

    qix::Class* generated = qix::findClass("DynamicVariable(Percentage)");
    ASSERT_NE(generated, nullptr);
    EXPECT_FALSE(generated->isAbstract());
    EXPECT_EQ(generated->getBaseClass(), qix::findClass("DynamicVariable"));
    EXPECT_EQ(generated->getClassAttribute("value"), qix::Percentage::getStaticClass());
    ASSERT_EQ(generated->getNumVariables(), 4);
    EXPECT_EQ(generated->getVariableDeclaration(3)->name, "value");
    EXPECT_EQ(generated->getVariableDeclaration(3)->declaredClass, qix::Percentage::getStaticClass());
    qix::Ref<qix::Object> variable(generated->createObject());
    auto* dynamic = qix::Object::castTo<qix::DynamicVariable>(variable.get());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_NE(qix::Object::castTo<qix::Percentage>(dynamic->getValue()), nullptr);
    EXPECT_EQ(dynamic->getVariableByName("value"), dynamic->getValue());
}

TEST_F(StandardEditingClasses, RemovingTheModuleTakesTheGeneratorAlong)
{
    ASSERT_NE(qix::findClass("DynamicVariable(Percentage)"), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("Qix");
    EXPECT_EQ(qix::DynamicVariable::getStaticClass(), nullptr);
    EXPECT_EQ(qix::Accessor::getStaticClass(), nullptr);
    EXPECT_EQ(qix::MirrorablePresetSelector::getStaticClass(), nullptr);
    juce::String error;
    EXPECT_EQ(qix::ClassRegistry::getInstance().findClassWithError("DynamicVariable(Percentage)", error), nullptr);
    EXPECT_TRUE(error.startsWith("Could not find class")) << error;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
