// Upgrading the class tags of old documents to today's class names.

#include "StateTestSupport.h"

#include <qix/core/Class.h>
#include <qix/core/ClassRenames.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/PointerLibrary.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace qix;
using namespace qix::testing;

namespace
{
class Plain : public Object
{
    QIX_CLASS(Plain, Object)
};

// One C++ type serves every plain test class, so that no class object claims
// the type's static slot.
using PlainClass = SimpleTemplateClassGenerator<Plain>::GeneratedClass;

// Makes a class for any parameters: a stand-in for templates whose real
// parameter classes live in other modules.
class AnyParameterGenerator : public ClassGenerator
{
public:
    Class* generateClass(const StatePtr&, juce::String&) override { return new PlainClass("Object"); }
};

// New classes of some renames; others are left out on purpose, so that their
// renames find no class and keep the old tag.
class RenamesTestLibrary : public Library
{
public:
    RenamesTestLibrary()
    {
        for (const char* name :
             {"Vector2d", "Range1d", "LinkModifier", "ParameterToolMenu", "Position2DdefaultWidget", "PointLight",
              "GenerationParticleAction", "ChangeGroupParticleAction", "GenerationVertexMask", "VideoProjector",
              "UVCameraMappingNodeModifier", "ToonMaterial"})
            declareClass(name, new PlainClass("Object"));
        for (const char* name : {"SharedElement", "Size2d", "ParameterTool", "FunctionLinkModifier", "FalloffFunction"})
            declareClassGenerator(name, new AnyParameterGenerator());
    }
    juce::String getName() const override { return "RenamesTest"; }
};

class Renames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initializeCoreLibraries();
        TopLevelLibrary::getInstance().addSubLibrary(new RenamesTestLibrary());
    }

    void TearDown() override
    {
        auto& top = TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("RenamesTest");
        shutdownCoreLibraries();
    }

    static StatePtr tagged(const ClassExpression* tag, StatePtr state = new State())
    {
        state->setClassExpression(tag);
        return state;
    }

    static StatePtr tagged(const char* tagText, StatePtr state = new State())
    {
        const ClassExpression* tag = expr(tagText);
        EXPECT_NE(tag, nullptr) << tagText;
        return tagged(tag, std::move(state));
    }

    static std::string upgradedText(const char* tagText)
    {
        const ClassExpression* upgraded = tagged(tagText)->getUpgradedClassExpression();
        return upgraded != nullptr ? upgraded->toString().toStdString() : "<none>";
    }

    static const ClassExpression* classExpressionOf(const char* text)
    {
        const Class* found = findClass(text);
        return found != nullptr ? found->getExpression() : nullptr;
    }
};

struct Case
{
    const char* tag;
    const char* expected;
};
} // namespace

TEST_F(Renames, TableHasOneRowPerOldTextAndNoRowKeepsItsName)
{
    std::set<std::string> oldTexts;
    for (const auto& row : getClassRenameRows())
    {
        EXPECT_TRUE(oldTexts.insert(row.oldText).second) << "second row for " << row.oldText;
        EXPECT_STRNE(row.oldText, row.newText);

        // Old texts are whole plain names; new texts are class expressions.
        const ClassExpression* old = expr(row.oldText);
        ASSERT_NE(old, nullptr) << row.oldText;
        EXPECT_EQ(old->getKind(), ClassExpression::Name) << row.oldText;
        EXPECT_EQ(old->toString(), juce::String(row.oldText));
        EXPECT_NE(expr(row.newText), nullptr) << row.newText;
    }
    EXPECT_EQ(oldTexts.size(), getClassRenameRows().size());
}

TEST_F(Renames, StateWithoutTagHasNoUpgrade)
{
    State state;
    EXPECT_EQ(state.getUpgradedClassExpression(), nullptr);

    juce::String error = "stale";
    EXPECT_EQ(state.getUpgradedClass(&error), nullptr);
    EXPECT_EQ(error, "no class expression");
    EXPECT_EQ(state.getUpgradedClass(), nullptr);
}

TEST_F(Renames, TableRenamesWholeTextsToRegisteredClassesInOneStep)
{
    const Case cases[] = {
        {"Vector2", "Vector2d"},
        {"Range1D", "Range1d"},
        {"RuleAction", "LinkModifier"},
        {"VariableToolMenu", "ParameterToolMenu"},
        {"Position2DDefaultWidget", "Position2DdefaultWidget"},
        {"OmniLight", "PointLight"},
        // One step: the new name is itself an old name of another class.
        {"SetGenerationParticleAction", "GenerationParticleAction"},
        {"FilterGroupIdVertexMask", "GenerationVertexMask"},
        // The new class is not registered: the tag stays.
        {"LoopCue", "LoopCue"},
        {"Transport", "Transport"},
        // Only whole texts match, exactly and case-sensitively.
        {"OwnedVector(Vector2)", "OwnedVector(Vector2)"},
        {"vector2", "vector2"},
        {"Vector2d", "Vector2d"},
        {"BlurShape1dClassGenerator", "BlurShape1dClassGenerator"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upgradedText(c.tag), c.expected) << c.tag;

    EXPECT_EQ(tagged("Vector2")->getUpgradedClassExpression(), classExpressionOf("Vector2d"));
}

TEST_F(Renames, TableRenameLeavesTheStateAlone)
{
    StatePtr state = tagged("FilterGroupIdVertexMask", list({{"a", in(2)}}));
    const StatePtr before = new State(*state);
    EXPECT_EQ(state->getUpgradedClassExpression()->toString(), "GenerationVertexMask");
    EXPECT_TRUE(state->equals(*before)) << state->toString();
    EXPECT_EQ(state->getClassExpression(), expr("FilterGroupIdVertexMask")) << "the caller decides whether to retag";
}

TEST_F(Renames, NamedRulesGiveTheirExpressionWithoutLookingForTheClass)
{
    const Case cases[] = {
        {"CompositeLayerGenerator", "Compo"},
        {"CompoLayerGenerator", "Compo"},
        {"Identity2DPlacement", "Fit2dPlacement"},
        {"GravityForceNodeInteractor", "GravityField"},
        {"DefaultNodeRenderer", "GroupNodeUser"},
        {"RendererNodeUser", "GroupNodeUser"},
        {"DmxMapperVideoTarget", "ProcessorCompo"},
        {"Mapping3DStageElement", "MappingStageElement"},
        {"ElementProjectItem", "SharedElement(Element)"},
        {"SetupProjectItem", "SharedElement(Setup)"},
        {"NodeRendererContent", "SharedElement(NodeUser)"},
        // Not upgraded again, although its own rule would rename it.
        {"GenerateTexCoordsNodeModifier", "GenerateUVNodeModifier"},
    };
    for (const auto& c : cases)
    {
        const ClassExpression* upgraded = tagged(c.tag)->getUpgradedClassExpression();
        EXPECT_EQ(upgraded, expr(c.expected)) << c.tag;
        if (upgraded->getKind() == ClassExpression::Name)
        {
            EXPECT_EQ(findClass(c.expected), nullptr) << c.expected << " needs no class";
        }
    }
    EXPECT_EQ(expr("SharedElement(Element)")->getKind(), ClassExpression::TemplateInstance);
}

TEST_F(Renames, RulesByClassNeedTheRegistryToKnowTheNewClass)
{
    const Case cases[] = {
        {"StandardVideoProjector", "VideoProjector"},
        {"GenerateUVNodeModifier", "UVCameraMappingNodeModifier"},
        // Template instances are generated on demand.
        {"MetersFalloffFunction", "FalloffFunction(PositiveMeters)"},
        {"FalloffFunction", "FalloffFunction(PositiveMeters)"},
        {"ContentProjectItem", "SharedElement(Element)"},
    };
    for (const auto& c : cases)
    {
        const ClassExpression* upgraded = tagged(c.tag)->getUpgradedClassExpression();
        ASSERT_NE(classExpressionOf(c.expected), nullptr) << c.expected;
        EXPECT_EQ(upgraded, classExpressionOf(c.expected)) << c.tag;
    }

    // No class, no generator: the tag stays.
    for (const char* tag : {"TileLedScreen", "SetupContent", "ProjectContent", "DirectProcessorItem"})
        EXPECT_EQ(upgradedText(tag), tag);
}

TEST_F(Renames, SuffixRulesRewriteTheWholeTextIntoOnePlainName)
{
    const Case cases[] = {
        {"SkeletonMaterial", "SkeletonNodeRenderer"},
        {"Material", "NodeRenderer"},
        {"MeshGenerator", "NodeGenerator"},
        {"MeshGeneratorToOwnedMeshGenerator", "NodeGeneratorToOwnedNodeGenerator"},
        {"CircleSplineGenerator", "CircleNodeGenerator"},
        {"AudioVisualizationView", "AudioVisualizerView"},
        // Parameters included: the result is a name, not a template instance.
        {"OwnedPointer(SkeletonMaterial):Material", "OwnedPointer(SkeletonNodeRenderer):NodeRenderer"},
    };
    for (const auto& c : cases)
    {
        const ClassExpression* upgraded = tagged(c.tag)->getUpgradedClassExpression();
        ASSERT_NE(upgraded, nullptr) << c.tag;
        EXPECT_EQ(upgraded->getKind(), ClassExpression::Name) << c.tag;
        EXPECT_EQ(upgraded->getName().toStdString(), c.expected) << c.tag;
        EXPECT_EQ(upgraded, ClassRegistry::getInstance().internName(c.expected)) << c.tag;
    }

    // Only the end of the whole text counts.
    for (const char* tag : {"OwnedVector(SkeletonMaterial)", "MaterialLibrary", "SplineGeneratorFactory"})
        EXPECT_EQ(upgradedText(tag), tag);
}

// Suffix rules come before everything else and do not ask the registry: a
// class of today whose name ends with one of these suffixes cannot be loaded
// under its own name.
TEST_F(Renames, SuffixRulesCatchRegisteredClassesToo)
{
    ASSERT_NE(findClass("ToonMaterial"), nullptr);
    EXPECT_EQ(upgradedText("ToonMaterial"), "ToonNodeRenderer");
}

TEST_F(Renames, SizeAndVariableToolTemplatesKeepTheirClassParameter)
{
    const Case cases[] = {
        {"Size2(Meters)", "Size2d(Meters)"},
        {"Size3(Meters)", "Size3d(Meters)"},
        {"VariableTool(Percentage)", "ParameterTool(Percentage)"},
        {"VariableTool(OwnedVector(Meters))", "ParameterTool(OwnedVector(Meters))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tagged(c.tag)->getUpgradedClassExpression(), expr(c.expected)) << c.tag;

    // Without a class parameter, the class of the default parameter when there is one.
    EXPECT_EQ(tagged("Size2(3)")->getUpgradedClassExpression(), classExpressionOf("Size2d(Real)"));
    EXPECT_EQ(tagged("Size2({a=Meters, b=Meters})")->getUpgradedClassExpression(), classExpressionOf("Size2d(Real)"));
    EXPECT_EQ(tagged("VariableTool(1.5)")->getUpgradedClassExpression(),
              classExpressionOf("ParameterTool(Percentage)"));
    EXPECT_EQ(upgradedText("Size3(3)"), "Size3(3)") << "no Size3d generator";
}

TEST_F(Renames, ProjectItemsBecomeSharedElementsOfTheirFirstEntry)
{
    const Case cases[] = {
        {"ContentProjectItem('Compo void, 2)", "SharedElement(Compo)"},
        {"ElementBankItem({first='Scene void})", "SharedElement(Scene)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tagged(c.tag)->getUpgradedClassExpression(), expr(c.expected)) << c.tag;

    // No entries, or a first entry without a class: shared elements of any element.
    for (const char* tag : {"ContentProjectItem(Compo)", "ElementBankItem(3)", "ContentProjectItem(1, 'Compo void)"})
        EXPECT_EQ(tagged(tag)->getUpgradedClassExpression(), classExpressionOf("SharedElement(Element)")) << tag;
}

TEST_F(Renames, FunctionRuleActionParametersGetFreshUidsFromAGeneratorSeededWithZero)
{
    // The first 64-bit draw after seeding with 0 (the seed step leaves the state at 11).
    constexpr uint64_t key = 11 * 0x5DEECE66DULL + 11;

    StatePtr source = tagged("Number", in(1));
    source->setUid(1);
    const StatePtr parameters = list({{"source", source}, {"targets", list({{"", weak(1)}, {"", weak(7)}})}});
    const ClassExpression* old = ClassRegistry::getInstance().internTemplateInstance("FunctionRuleAction", parameters);

    const ClassExpression* upgraded = tagged(old)->getUpgradedClassExpression();
    ASSERT_NE(upgraded, nullptr);
    EXPECT_EQ(upgraded->getKind(), ClassExpression::TemplateInstance);
    EXPECT_EQ(upgraded->getName(), "FunctionLinkModifier");
    const State& renewed = *upgraded->getParameters();
    EXPECT_TRUE(renewed.equals(*parameters->renewUids(key))) << renewed.toString();
    EXPECT_EQ(renewed.getVariableState(0).getUid(), 1 ^ key);
    EXPECT_EQ(renewed.getVariableState(1).getVariableState(0).getWeakPointerUid(), 1 ^ key);
    EXPECT_EQ(renewed.getVariableState(1).getVariableState(1).getWeakPointerUid(), 7u);
    EXPECT_EQ(parameters->getVariableState(0).getUid(), 1u) << "the old parameters stay as they were";

    EXPECT_EQ(tagged(old)->getUpgradedClassExpression(), upgraded) << "every load gives the same expression";

    // Anything but two entries: the class of the default parameters.
    for (const char* tag : {"FunctionRuleAction(Percentage)", "FunctionRuleAction(Percentage, Real, Real)"})
        EXPECT_EQ(tagged(tag)->getUpgradedClassExpression(),
                  classExpressionOf("FunctionLinkModifier(Percentage, Real)"))
            << tag;
}

TEST_F(Renames, VariableToolTakesTheClassOfItsValue)
{
    EXPECT_EQ(tagged("VariableTool", list({{"value", owned(tagged("Vector2d", vd()))}}))->getUpgradedClassExpression(),
              expr("ParameterTool(Vector2d)"));

    // Otherwise the tag stays.
    const StatePtr unchanged[] = {
        tagged("VariableTool", list({{"value", vd()}})),
        tagged("VariableTool", list({{"value", owned(vd())}})),
        tagged("VariableTool", list({{"value", owned(tagged("NoSuchClass", vd()))}})),
        tagged("VariableTool", list({{"other", owned(tagged("Vector2d", vd()))}})),
        tagged("VariableTool", vd()),
    };
    for (const auto& state : unchanged)
        EXPECT_EQ(state->getUpgradedClassExpression(), expr("VariableTool")) << state->toString();
}

TEST_F(Renames, GenerationVertexMaskGainsGroupIdOneWhenItHasNone)
{
    StatePtr withoutId = tagged("GenerationVertexMask", list({{"a", in(2)}}));
    EXPECT_EQ(withoutId->getUpgradedClassExpression(),
              ClassRegistry::getInstance().internName("GroupSelectorVertexMask"));
    ASSERT_EQ(withoutId->getNumVariables(), 2);
    EXPECT_EQ(withoutId->getVariableEntry(1).name, "id");
    EXPECT_TRUE(withoutId->getVariableState(1).equals(*in(1)));

    StatePtr withId = tagged("GenerationVertexMask", list({{"id", in(4)}, {"a", in(2)}}));
    EXPECT_EQ(withId->getUpgradedClassExpression()->toString(), "GroupSelectorVertexMask");
    ASSERT_EQ(withId->getNumVariables(), 2);
    EXPECT_EQ(withId->findVariable("id")->getInteger(), 4);

    StatePtr empty = tagged("GenerationVertexMask", vd());
    EXPECT_EQ(empty->getUpgradedClassExpression()->toString(), "GroupSelectorVertexMask");
    ASSERT_EQ(empty->getNumVariables(), 1);
    EXPECT_EQ(empty->getVariableEntry(0).name, "id");
    EXPECT_TRUE(empty->getVariableState(0).equals(*in(1)));
}

TEST_F(Renames, UpgradedClassUsesTheReportingLookupWhenAskedTo)
{
    juce::String error = "stale";
    EXPECT_EQ(tagged("Vector2")->getUpgradedClass(&error), findClass("Vector2d"));
    EXPECT_TRUE(error.isEmpty()) << error;
    EXPECT_EQ(tagged("Vector2")->getUpgradedClass(), findClass("Vector2d"));

    const Case failures[] = {
        {"LoopCue", "Could not find class \"LoopCue\""},
        {"SkeletonMaterial", "Could not find class \"SkeletonNodeRenderer\""},
        {"Size3(3)", "Could not find class generator \"Size3\""},
    };
    for (const auto& c : failures)
    {
        EXPECT_EQ(tagged(c.tag)->getUpgradedClass(&error), nullptr) << c.tag;
        EXPECT_EQ(error.toStdString(), c.expected);
    }
}

TEST_F(Renames, ImporterCreatesObjectsOfTheUpgradedClass)
{
    ExecutionContext context;

    StatePtr vector = tagged("Vector2", vd());
    ObjectImporter importer(context, vector);
    Ref<Object> created = importer.createPointedObject(nullptr, nullptr);
    ASSERT_NE(created.get(), nullptr);
    EXPECT_EQ(created->getClassName(), "Vector2d");
    EXPECT_EQ(vector->getClassExpression(), classExpressionOf("Vector2d")) << "the State takes the new tag";

    // Renames that find no class keep the old tag, and the importer says why.
    RecordingContext recording;
    StatePtr unknown = tagged("LoopCue", vd());
    ObjectImporter failing(recording.context, unknown);
    EXPECT_EQ(failing.createPointedObject(nullptr, nullptr), nullptr);
    EXPECT_EQ(unknown->getClassExpression(), expr("LoopCue"));
    ASSERT_EQ(recording.recording.errors.size(), 1u);
    EXPECT_EQ(recording.recording.errors[0],
              "Could not find class \"LoopCue\" (in ObjectImporter::createPointedObject)");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
