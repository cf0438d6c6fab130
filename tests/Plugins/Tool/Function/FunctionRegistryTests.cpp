#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Tool/Function/Color/ColorFunctions.h>
#include <Plugins/Tool/Function/ComponentFunctions.h>
#include <Plugins/Tool/Function/PercentageFunctions.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow functionRows[] = {{"ConstantFunction", "ScalarFunction", true},
                                              {"FunctionWrapMode", "Enumeration"},
                                              {"ParametricScalarFunctionParameters", "Object", true},
                                              {"ParametricScalarFunction", "ScalarFunction", true},
                                              {"FalloffFunction", "ScalarFunction", true},
                                              {"PercentageFunction", nullptr, true},
                                              {"ColorLevelFunction", "PercentageFunction"},
                                              {"ToneBalanceFunction", "PercentageFunction"},
                                              {"ComponentFunction", "Function"},
                                              {"SeparateFunction", "BufferisableFunction", true}};

const sdktest::CatalogueRow colorRows[] = {{"UniformColorFunction", "ColorFunction"},
                                           {"BitoneColorFunction", "ColorFunction"},
                                           {"TritoneColorFunction", "ColorFunction"},
                                           {"QuadritoneColorFunction", "ColorFunction"}};

// A class of the module with the origin of its dialect source (none for the
// enumeration and the abstract percentage functions) and whether it is
// declared deprecated.
struct SourceRow
{
    const char* name;
    const char* origin;
    bool deprecated = false;
};

const SourceRow sourceRows[] = {
    {"ConstantFunction", "Plugins/Tool/Function/ConstantFunction.kglsl", true},
    {"FunctionWrapMode", nullptr},
    {"ParametricScalarFunctionParameters", "Plugins/Tool/Function/ParametricScalarFunctionParameters.kglsl"},
    {"ParametricScalarFunction", "Plugins/Tool/Function/ParametricScalarFunction.kglsl"},
    {"FalloffFunction", "Plugins/Tool/Function/FalloffFunction.kglsl"},
    {"PercentageFunction", nullptr},
    {"ColorLevelFunction", "Plugins/Tool/Function/ColorLevelFunction.kglsl"},
    {"ToneBalanceFunction", "Plugins/Tool/Function/ToneBalanceFunction.kglsl"},
    {"ComponentFunction", nullptr},
    {"SeparateFunction", nullptr},
    {"UniformColorFunction", "Plugins/Tool/Function/Color/UniformColorFunction.kglsl"},
    {"BitoneColorFunction", "Plugins/Tool/Function/Color/BitoneColorFunction.kglsl"},
    {"TritoneColorFunction", "Plugins/Tool/Function/Color/TritoneColorFunction.kglsl"},
    {"QuadritoneColorFunction", "Plugins/Tool/Function/Color/QuadritoneColorFunction.kglsl"}};

// A class of a family, made by its expression: its base, friendly name,
// main parameter object, its argument classes and its own members.
struct GeneratedRow
{
    const char* expression;
    const char* plain;
    const char* base;
    const char* friendlyName;
    const char* mainParameterObject;
    const char* input;
    const char* output;
    std::vector<sdktest::MemberRow> members;
};

const GeneratedRow generatedRows[] = {
    {"ConstantFunction({input=Seconds,output=Real})",
     "ConstantFunction",
     "Function({input = Seconds, output = Real})",
     "Constant",
     "",
     "Seconds",
     "Real",
     {{"value", "Real"}}},
    {"ParametricScalarFunctionParameters({input=Percentage,output=Angle})",
     "ParametricScalarFunctionParameters",
     "ParametricScalarFunctionParameters",
     nullptr,
     "",
     "Percentage",
     "Angle",
     {{"minimum", "Angle"},
      {"maximum", "Angle"},
      {"inverse", "Boolean"},
      {"period", "Percentage"},
      {"offset", "Percentage"},
      {"phase", "Percentage"},
      {"wrapMode", "FunctionWrapMode"},
      {"repetitions", "StrictlyPositiveInteger"}}},
    {"ParametricScalarFunction({input=Percentage,output=Angle})",
     "ParametricScalarFunction",
     "ScalarFunction({input = Percentage, output = Angle})",
     "Parametric",
     "parameters",
     "Percentage",
     "Angle",
     {{"shape", "OwnedPointer(FunctionShape)"},
      {"parameters", "ParametricScalarFunctionParameters({input = Percentage, output = Angle})"}}},
    {"FalloffFunction(PositiveAngle)",
     "FalloffFunction",
     "ScalarFunction({input = PositiveAngle, output = Percentage})",
     "Falloff",
     "",
     "PositiveAngle",
     "Percentage",
     {{"exponent", "PositiveReal"}, {"interval", "Interval(PositiveAngle)"}}},
    {"ComponentFunction({input=Seconds,output=Real})",
     "ComponentFunction",
     "Function({input = Seconds, output = Real})",
     "Component",
     "",
     "Seconds",
     "Real",
     {}},
    {"SeparateFunction({input=Seconds,output=Real})",
     "SeparateFunction",
     "BufferisableFunction({input = Seconds, output = Real})",
     "Separate",
     "",
     "Seconds",
     "Real",
     {{"<unnamed component>", "OwnedPointer(Function({input = Seconds, output = Real}))"}}},
};

class FunctionRegistry : public toolplugintest::ToolPluginTest
{
protected:
    static qix::Library* functions() { return toolplugintest::toolModule("Function"); }
};

TEST_F(FunctionRegistry, ItHoldsItsSubRegistriesFirstThenItsRowsInOrder)
{
    ASSERT_NE(functions(), nullptr);
    juce::StringArray subs;
    for (int i = 0; i < functions()->getNumSubLibraries(); ++i)
        subs.add(functions()->getSubLibrary(i)->getName());
    EXPECT_EQ(subs.joinIntoString(" "), "Shape Color Noise");
    sdktest::expectCatalogueRows(*functions(), functionRows);
    EXPECT_EQ(functions()->getClassGeneratorNames().joinIntoString(" "),
              "ConstantFunction ParametricScalarFunctionParameters ParametricScalarFunction FalloffFunction "
              "ComponentFunction SeparateFunction");
    EXPECT_EQ(qix::findClass("PercentageFunction")->getBaseClass(),
              qix::findClass("ScalarFunction({input=Percentage,output=Percentage})"));

    qix::Library* colors = toolplugintest::toolModule("Function/Color");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->getName(), "Color");
    EXPECT_EQ(colors->getLocalizedName("us-en"), "");
    sdktest::expectCatalogueRows(*colors, colorRows);

    EXPECT_EQ(kavel::ConstantFunction::getStaticClass(), qix::findClass("ConstantFunction"));
    EXPECT_EQ(kavel::ToneBalanceFunction::getStaticClass(), qix::findClass("ToneBalanceFunction"));
    EXPECT_EQ(kavel::ComponentFunction::getStaticClass(), qix::findClass("ComponentFunction"));
    EXPECT_EQ(kavel::SeparateFunction::getStaticClass(), qix::findClass("SeparateFunction"));
    EXPECT_EQ(kavel::QuadritoneColorFunction::getStaticClass(), qix::findClass("QuadritoneColorFunction"));
}

TEST_F(FunctionRegistry, EachClassCarriesItsOwnSourceAndTheConstantIsDeprecated)
{
    for (const SourceRow& row : sourceRows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getVersion(), 0);
        EXPECT_EQ(c->getBooleanAttribute("deprecated", false), row.deprecated);
        if (row.origin == nullptr)
        {
            EXPECT_EQ(c->getAttribute("shaderSourceCodeOrigin"),
                      c->getBaseClass()->getAttribute("shaderSourceCodeOrigin"));
            continue;
        }
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), row.origin);
        EXPECT_TRUE(c->getTextAttribute("shaderSourceCode").contains("struct " + juce::String(row.name)));
    }
    // The colour functions name none of their own: theirs come from their names.
    const char* const friendlyNames[] = {"Uniform", "Bitone", "Tritone", "Quadritone"};
    for (size_t i = 0; i < std::size(colorRows); ++i)
    {
        qix::Class* c = qix::findClass(colorRows[i].name);
        EXPECT_EQ(c->getAttribute("friendlyName"), c->getBaseClass()->getAttribute("friendlyName")) << c->getName();
        EXPECT_EQ(c->getFriendlyName(), friendlyNames[i]);
    }
}

TEST_F(FunctionRegistry, AFilePlantedAtAnOriginPathChangesNothing)
{
    juce::TemporaryFile folder;
    const juce::File directory = folder.getFile();
    ASSERT_TRUE(directory.createDirectory());
    for (const SourceRow& row : sourceRows)
        if (row.origin != nullptr)
        {
            const juce::File file = directory.getChildFile(row.origin);
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(file.replaceWithText("struct " + juce::String(row.name) + " { float planted; };"));
        }
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(directory.setAsCurrentWorkingDirectory());
    for (const SourceRow& row : sourceRows)
    {
        if (row.origin == nullptr)
            continue;
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        const juce::String embedded = c->getTextAttribute("shaderSourceCode");
        // The class declares its attributes again, as at start-up.
        c->deinitialize();
        c->initialize();
        EXPECT_EQ(c->getTextAttribute("shaderSourceCode"), embedded);
        EXPECT_FALSE(embedded.contains("planted"));
    }
    previous.setAsCurrentWorkingDirectory();
    directory.deleteRecursively();
}

TEST_F(FunctionRegistry, TheWrapModesAreClampRepeatAndMirroredRepeat)
{
    auto* c = dynamic_cast<qix::EnumerationClass*>(qix::findClass("FunctionWrapMode"));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getNumElements(), 3);
    const char* const names[] = {"clamp", "repeat", "mirroredRepeat"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(c->getElementName(i), names[i]);
        EXPECT_EQ(c->getElementValue(i), i);
    }
    kavel::FunctionWrapMode mode;
    EXPECT_EQ(mode.getValue(), kavel::FunctionWrapMode::clamp);

    struct Case
    {
        int32_t mode;
        double f;
        double wrapped;
    };
    const Case cases[] = {{0, -0.5, 0.0},   {0, 0.25, 0.25}, {0, 1.5, 1.0}, {1, 1.25, 0.25},
                          {1, -0.25, 0.75}, {1, 2.0, 0.0},   {2, 1.5, 0.5}, {2, 1.75, 0.25},
                          {2, 0.75, 0.75},  {2, -0.5, 0.5},  {7, 1.5, 1.0}, {-1, -2.0, 0.0}};
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(kavel::FunctionWrapMode::apply(k.mode, k.f), k.wrapped) << k.mode << " " << k.f;
}

TEST_F(FunctionRegistry, AFamilyMakesEachClassOnceOnItsResolvedBaseWithItsOwnMembers)
{
    for (const GeneratedRow& row : generatedRows)
    {
        SCOPED_TRACE(row.expression);
        qix::Class* c = qix::findClass(row.expression);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(qix::findClass(row.expression), c) << "made once";
        EXPECT_FALSE(c->isAbstract());
        ASSERT_NE(c->getBaseClass(), nullptr);
        EXPECT_EQ(c->getBaseClass()->getName(), row.base);
        if (row.friendlyName != nullptr)
            EXPECT_EQ(c->getTextAttribute("friendlyName"), row.friendlyName);
        EXPECT_EQ(c->getTextAttribute("mainParameterObject"), row.mainParameterObject);
        EXPECT_EQ(c->getClassAttribute("input"), qix::findClass(row.input));
        EXPECT_EQ(c->getClassAttribute("output"), qix::findClass(row.output));
        // The plain and the typed classes carry the very same source.
        const qix::Class* plain = qix::findClass(row.plain);
        EXPECT_EQ(c->getAttribute("shaderSourceCode"), plain->getAttribute("shaderSourceCode"));
        EXPECT_EQ(c->getBooleanAttribute("deprecated", false), plain->getBooleanAttribute("deprecated", false));
        const int first = c->getNumVariables() - static_cast<int>(row.members.size());
        sdktest::expectMemberRows(c, row.members, first);

        // An instance counts as its plain family class.
        const qix::Ref<qix::Object> made(c->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), c);
        EXPECT_TRUE(made->getClass()->inheritsFrom(plain)) << "a member of the family";
        // The settings rest on their plain class; the functions do not.
        EXPECT_EQ(c->getBaseClass()->inheritsFrom(plain), juce::String(row.base) == row.plain);
        for (int i = first; i < c->getNumVariables(); ++i)
        {
            qix::Object* member = made->getVariable(i);
            ASSERT_NE(member, nullptr) << i;
            EXPECT_EQ(member->getOwner(), made.get()) << i;
            EXPECT_TRUE(member->getClass()->inheritsFrom(c->getVariableDeclaration(i)->declaredClass)) << i;
        }
    }
    EXPECT_NE(qix::findClass("FalloffFunction(PositiveMeters)"), nullptr);
    EXPECT_TRUE(qix::findClass("FalloffFunction(PositiveMeters)")->inheritsFrom(qix::findClass("FalloffFunction")));
    EXPECT_FALSE(qix::findClass("ColorLevelFunction")->inheritsFrom(qix::findClass("FalloffFunction")));
}

TEST_F(FunctionRegistry, ARecordFieldThatNamesNoParameterMakesNoClass)
{
    const char* const expressions[] = {"ConstantFunction({input=Real,value=Real})",
                                       "ParametricScalarFunction({input=Real,outputs=Real})",
                                       "ParametricScalarFunctionParameters({period=Real,output=Real})"};
    for (const char* expression : expressions)
    {
        juce::String error;
        EXPECT_EQ(qix::ClassRegistry::getInstance().findClassWithError(expression, error), nullptr) << expression;
        EXPECT_TRUE(error.startsWith("Could not find parameter ")) << expression << ": " << error;
    }
    juce::String error;
    EXPECT_EQ(qix::ClassRegistry::getInstance().findClassWithError("FalloffFunction({input=Real,output=Real})", error),
              nullptr);
    EXPECT_TRUE(error.isNotEmpty()) << "one class, not a record";
    EXPECT_EQ(qix::findClass("ConstantFunction({input=NoSuchClass,output=Real})"), nullptr);
}

// Writes down the observed registries as they are deleted, and whether the
// module's own classes were gone by then.
class SubRegistryDeletions : public qix::View
{
public:
    ~SubRegistryDeletions() override
    {
        for (auto& [library, name] : names)
            library->removeObserver(this);
    }
    void watch(qix::Library& library)
    {
        for (int i = 0; i < library.getNumSubLibraries(); ++i)
        {
            qix::Library* sub = library.getSubLibrary(i);
            names[sub] = sub->getName();
            sub->addObserver(this);
        }
    }
    void objectDeleted(qix::Object* observed) override
    {
        const auto found = names.find(observed);
        if (found == names.end())
            return;
        deleted.add(found->second);
        if (kavel::ConstantFunction::getStaticClass() != nullptr
            || kavel::ToneBalanceFunction::getStaticClass() != nullptr)
            deletedBeforeTheClasses.add(found->second);
        names.erase(found);
    }
    juce::StringArray deleted;
    juce::StringArray deletedBeforeTheClasses;

private:
    std::map<qix::Object*, juce::String> names;
};

TEST_F(FunctionRegistry, TakingItDownUndeclaresItsClassesLastFirstAndThenItsSubRegistries)
{
    ASSERT_NE(qix::findClass("ParametricScalarFunction({input=Percentage,output=Angle})"), nullptr);
    ASSERT_NE(qix::findClass("SeparateFunction({input=Real,output=Real})"), nullptr);
    SubRegistryDeletions deletions;
    deletions.watch(*functions());
    const juce::StringArray names =
        sdktest::recordDeinitialisation([] { toolplugintest::removeToolPlugin(qix::TopLevelLibrary::getInstance()); });
    sdktest::expectDeinitialisedInReverse(names, functionRows);
    sdktest::expectDeinitialisedInReverse(names, colorRows);
    EXPECT_EQ(deletions.deleted.joinIntoString(" "), "Noise Color Shape");
    EXPECT_TRUE(deletions.deletedBeforeTheClasses.isEmpty()) << deletions.deletedBeforeTheClasses.joinIntoString(" ");
    EXPECT_TRUE(names.contains("ParametricScalarFunction({input = Percentage, output = Angle})"))
        << names.joinIntoString(" ");
    for (const auto& row : functionRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    for (const auto& row : colorRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::ConstantFunction::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::FunctionWrapMode::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::PercentageFunction::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ComponentFunction::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::SeparateFunction::getStaticClass(), nullptr);
    EXPECT_FALSE(qix::isKnownClassExpression("SeparateFunction({input=Real,output=Real})"));
    EXPECT_EQ(kavel::UniformColorFunction::getStaticClass(), nullptr);
    EXPECT_FALSE(qix::isKnownClassExpression("ParametricScalarFunction({input=Percentage,output=Angle})"));
    EXPECT_NE(qix::findClass("ColorFunction"), nullptr);
}

TEST_F(FunctionRegistry, EveryClassMatchesItsDeclaration)
{
    declarationtest::expectEveryClassMatchesItsDeclaration(*functions());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
