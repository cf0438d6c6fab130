#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Tool/DecomposeTimeTool.h>
#include <Plugins/Tool/Link/Source/LinkSources.h>
#include <Plugins/Tool/Link/Target/LinkTargets.h>
#include <Plugins/Tool/Parameter/MatFiles.h>
#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterCurve.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/View.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Every registry of the tree, depth first in the order they are made, with
// the registries each makes.
struct TreeRow
{
    const char* path;
    const char* subLibraries;
};
const TreeRow tree[] = {
    {"Link", "Modifier Source Target"},
    {"Link/Modifier", ""},
    {"Link/Source", ""},
    {"Link/Target", ""},
    {"Parameter", ""},
    {"Function", "Shape Color Noise"},
    {"Function/Shape", ""},
    {"Function/Color", ""},
    {"Function/Noise", ""},
    {"Memory", ""},
    {"Animation", ""},
    {"Instantiator", ""},
    {"Script", ""},
};

const sdktest::CatalogueRow rootRows[] = {{"DecomposeTimeTool", "Tool"}};
const sdktest::CatalogueRow sourceRows[] = {
    {"ParameterLinkSource", "LinkSource"},
    {"SinglePrecisionDeviceLinkSource", "DeviceLinkSource"},
    {"DoublePrecisionDeviceLinkSource", "SinglePrecisionDeviceLinkSource"},
    {"ClockLinkSource", "LinkSource"},
};
const sdktest::CatalogueRow targetRows[] = {
    {"ParameterLinkTarget", "LinkTarget"},
    {"SinglePrecisionDeviceLinkTarget", "DeviceLinkTarget"},
};
const sdktest::CatalogueRow parameterRows[] = {
    {"ParameterBankPreset", "Preset"},
    {"ParameterBankPresets", "ObjectPresets"},
    {"ParameterBankPresetSelector", "MirrorablePresetSelector"},
    {"ParameterTool", "ExposableTool", true},
    {"ParameterCurve", "Tool", true},
    {"MatFileContent", "Object"},
    {"MatFile", "DataFile"},
    {"MatFileFormat", "FileFormat(MatFileContent)"},
    {"ReferencedMatFileParameter", "Tool"},
    {"MatFileToReferencedMatFileParameter",
     "Converter({source = MatFile, target = OwnedPointer(ReferencedMatFileParameter)})"},
    {"ParameterBank", "Bank"},
};

// The handles the registries keep, one per class of the tree.
std::vector<qix::Class*> keptHandles()
{
    return {kavel::DecomposeTimeTool::getStaticClass(),
            kavel::ParameterLinkSource::getStaticClass(),
            kavel::SinglePrecisionDeviceLinkSource::getStaticClass(),
            kavel::DoublePrecisionDeviceLinkSource::getStaticClass(),
            kavel::ClockLinkSource::getStaticClass(),
            kavel::ParameterLinkTarget::getStaticClass(),
            kavel::SinglePrecisionDeviceLinkTarget::getStaticClass(),
            kavel::ParameterBankPreset::getStaticClass(),
            kavel::ParameterBankPresets::getStaticClass(),
            kavel::ParameterBankPresetSelector::getStaticClass(),
            kavel::ParameterTool::getStaticClass(),
            kavel::ParameterCurve::getStaticClass(),
            kavel::MatFileContent::getStaticClass(),
            kavel::MatFile::getStaticClass(),
            kavel::MatFileFormat::getStaticClass(),
            kavel::ReferencedMatFileParameter::getStaticClass(),
            kavel::MatFileToReferencedMatFileParameter::getStaticClass(),
            kavel::ParameterBank::getStaticClass()};
}

// Writes down the observed registries as they are deleted, by the name each
// had, and whether the decompose-time tool's class was gone by then.
class DeletionRecorder : public qix::View
{
public:
    ~DeletionRecorder() override
    {
        for (auto& [library, name] : names)
            library->removeObserver(this);
    }
    void watch(qix::Library* library)
    {
        names[library] = library->getName();
        library->addObserver(this);
        for (int i = 0; i < library->getNumSubLibraries(); ++i)
            watch(library->getSubLibrary(i));
    }
    void objectDeleted(qix::Object* observed) override
    {
        const auto found = names.find(observed);
        if (found == names.end())
            return;
        deleted.add(found->second);
        if (kavel::DecomposeTimeTool::getStaticClass() != nullptr)
            deletedBeforeTheTool.add(found->second);
        names.erase(found);
    }
    juce::StringArray deleted;
    juce::StringArray deletedBeforeTheTool;

private:
    std::map<qix::Object*, juce::String> names;
};

class ToolPlugin : public toolplugintest::ToolPluginTest
{
protected:
    static qix::Library* tool() { return qix::TopLevelLibrary::getInstance().findSubLibrary("Tool"); }
};

TEST_F(ToolPlugin, ItsTreeHoldsTheRegistriesByNameInTheirOrder)
{
    ASSERT_NE(tool(), nullptr);
    juce::StringArray top;
    for (int i = 0; i < tool()->getNumSubLibraries(); ++i)
        top.add(tool()->getSubLibrary(i)->getName());
    EXPECT_EQ(top.joinIntoString(" "), "Link Parameter Function Memory Animation Instantiator Script");
    EXPECT_EQ(kavel::ToolLibrary::getSubLibraryNames(), top);
    for (const TreeRow& row : tree)
    {
        SCOPED_TRACE(row.path);
        qix::Library* module = toolplugintest::toolModule(row.path);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->getName(), juce::String(row.path).fromLastOccurrenceOf("/", false, false));
        juce::StringArray subs;
        for (int i = 0; i < module->getNumSubLibraries(); ++i)
            subs.add(module->getSubLibrary(i)->getName());
        EXPECT_EQ(subs.joinIntoString(" "), row.subLibraries);
    }
}

TEST_F(ToolPlugin, OnlyTheRootHasALocalizedNameAndOnlyForUsEnglish)
{
    struct Case
    {
        const char* language;
        const char* name;
    };
    const Case cases[] = {{"us-en", "Tools"}, {"en-us", ""}, {"US-EN", ""}, {"fr-fr", ""}, {"", ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(tool()->getLocalizedName(c.language), c.name) << c.language;
        for (const TreeRow& row : tree)
            EXPECT_EQ(toolplugintest::toolModule(row.path)->getLocalizedName(c.language), "")
                << row.path << " " << c.language;
    }
}

TEST_F(ToolPlugin, EachRegistryDeclaresItsClassesAndGeneratorsInOrder)
{
    sdktest::expectCatalogueRows(*tool(), rootRows);
    sdktest::expectCatalogueRows(*toolplugintest::toolModule("Link/Source"), sourceRows);
    sdktest::expectCatalogueRows(*toolplugintest::toolModule("Link/Target"), targetRows);
    sdktest::expectCatalogueRows(*toolplugintest::toolModule("Parameter"), parameterRows);
    EXPECT_EQ(toolplugintest::toolModule("Parameter")->getClassGeneratorNames().joinIntoString(" "),
              "ParameterTool ParameterCurve");
    for (const TreeRow& row : tree)
    {
        const juce::String path(row.path);
        // The modifier and function modules' own tests check their rows.
        if (path == "Link/Modifier" || path == "Link/Source" || path == "Link/Target" || path == "Parameter"
            || path == "Function" || path == "Function/Shape" || path == "Function/Color")
            continue;
        // So do the noise and cue modules'.
        if (path == "Function/Noise" || path == "Animation")
            continue;
        const qix::Library* module = toolplugintest::toolModule(path);
        EXPECT_TRUE(module->getClasses().empty()) << row.path;
        EXPECT_TRUE(module->getClassGeneratorNames().isEmpty()) << row.path;
    }
    for (qix::Class* handle : keptHandles())
        EXPECT_NE(handle, nullptr);
}

TEST_F(ToolPlugin, EveryClassOfTheTreeMatchesItsDeclaration)
{
    declarationtest::expectEveryClassMatchesItsDeclaration(*tool());
}

// The registries that hold no class yet are there all the same: found and
// removed by name like the others, and the plug-in's own teardown then
// passes over them.
TEST_F(ToolPlugin, TheEmptyRegistriesAreFoundAndRemovedByName)
{
    for (const char* name : {"Memory", "Instantiator", "Script"})
    {
        SCOPED_TRACE(name);
        qix::Library* module = tool()->findSubLibrary(name);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->getName(), name);
        const int before = tool()->getNumSubLibraries();
        tool()->removeSubLibrary(name);
        EXPECT_EQ(tool()->findSubLibrary(name), nullptr);
        EXPECT_EQ(tool()->getNumSubLibraries(), before - 1);
    }
    EXPECT_EQ(tool()->getNumSubLibraries(), 4);
    EXPECT_NE(tool()->findSubLibrary("Animation"), nullptr);
}

TEST_F(ToolPlugin, AParameterToolClassIsMadeOnFirstUseAndItsToolHoldsAValueOfThatClass)
{
    qix::Class* generated = qix::findClass("ParameterTool(Percentage)");
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(qix::findClass("ParameterTool(Percentage)"), generated) << "made once";
    EXPECT_FALSE(generated->isAbstract());
    EXPECT_EQ(generated->getBaseClass(), kavel::ParameterTool::getStaticClass());
    EXPECT_EQ(generated->getTextAttribute("friendlyName"), "Parameter");
    EXPECT_EQ(generated->getTextAttribute("mainValue"), "value");
    EXPECT_EQ(generated->getClassAttribute("value"), qix::Percentage::getStaticClass());
    ASSERT_GT(generated->getNumVariables(), 0);
    const qix::VariableSignature* last = generated->getVariableDeclaration(generated->getNumVariables() - 1);
    EXPECT_EQ(last->name, "value");
    EXPECT_EQ(last->declaredClass, qix::Percentage::getStaticClass());

    const auto parameter = toolplugintest::makeByName<kavel::ParameterTool>("ParameterTool(Percentage)");
    ASSERT_NE(parameter.get(), nullptr);
    qix::Object* value = parameter->getValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getClass(), qix::Percentage::getStaticClass());
    EXPECT_EQ(value->getOwner(), parameter.get()) << "held by the tool";
    EXPECT_EQ(parameter->getVariableByName("value"), value);
    EXPECT_EQ(parameter->getExposedObject(), value);
    EXPECT_EQ(parameter->modifiers.size(), 0);
    EXPECT_EQ(parameter->targets.size(), 0);
    EXPECT_EQ(parameter->applyNow.getCount(), 0u);
    EXPECT_FALSE(parameter->pending);
    EXPECT_EQ(parameter->getTypeColour(), 0xFF91FF64u);
}

// The curve's history function is an owned buffer function of the curve's
// value class, made with the curve.
TEST_F(ToolPlugin, ACurveClassDeclaresItsValuesFunctionAsAnOwnedBufferFunction)
{
    qix::Class* generated = qix::findClass("ParameterCurve(Real)");
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->getBaseClass(), kavel::ParameterCurve::getStaticClass());
    const qix::VariableSignature* last = generated->getVariableDeclaration(generated->getNumVariables() - 1);
    EXPECT_EQ(last->name, "values");
    EXPECT_TRUE(last->readOnly);
    EXPECT_EQ(last->declaredClass, qix::findClass("OwnedBufferScalarFunction({input=PositiveInteger,output=Real})"));
    ASSERT_NE(last->declaredClass, nullptr);
    EXPECT_EQ(kavel::parameterCurveValuesClassText("Real"),
              "OwnedBufferScalarFunction({input=PositiveInteger,output=Real})");
    const auto curve = toolplugintest::makeByName<kavel::ParameterCurve>("ParameterCurve(Real)");
    ASSERT_NE(curve.get(), nullptr);
    ASSERT_NE(curve->getValues(), nullptr);
    EXPECT_EQ(curve->getVariableByName("values"), curve->getValues());
    EXPECT_EQ(curve->getValues()->getClass(), last->declaredClass);
    EXPECT_EQ(curve->getValues()->getOwner(), curve.get());
    EXPECT_EQ(curve->historySize.getValue(), 256);
    EXPECT_FALSE(curve->updateOnlyChanges.getValue());
}

TEST_F(ToolPlugin, TearingItDownGoesInTheReverseOrderAndLeavesNoClassGeneratorOrHandle)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    ASSERT_NE(qix::findClass("ParameterTool(Percentage)"), nullptr);
    ASSERT_NE(qix::findClass("ParameterCurve(Real)"), nullptr);
    DeletionRecorder recorder;
    recorder.watch(tool());
    const juce::StringArray deinitialised =
        sdktest::recordDeinitialisation([&top] { toolplugintest::removeToolPlugin(top); });

    EXPECT_EQ(recorder.deleted.joinIntoString(" "),
              "Script Instantiator Animation Memory Noise Color Shape Function Parameter Target Source Modifier "
              "Link Tool");
    EXPECT_TRUE(recorder.deletedBeforeTheTool.isEmpty()) << "the tool's class goes first";
    sdktest::expectDeinitialisedInReverse(deinitialised, parameterRows);
    EXPECT_TRUE(deinitialised.contains("ParameterTool(Percentage)"));

    EXPECT_EQ(tool(), nullptr);
    for (qix::Class* handle : keptHandles())
        EXPECT_EQ(handle, nullptr);
    std::vector<const char*> names{"ParameterTool(Percentage)", "ParameterCurve(Real)"};
    for (const auto& row : rootRows)
        names.push_back(row.name);
    for (const auto& row : sourceRows)
        names.push_back(row.name);
    for (const auto& row : targetRows)
        names.push_back(row.name);
    for (const auto& row : parameterRows)
        names.push_back(row.name);
    for (const char* name : names)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_FALSE(qix::isKnownClassExpression("ParameterTool(Real)"));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
