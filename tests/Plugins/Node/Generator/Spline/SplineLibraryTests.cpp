// The spline registry's rows so far, the knot's type, and the generators:
// their own members, then their geometry's living in the geometry object, the
// circle's and rectangle's scale as a base matrix that rebuilds nothing, and
// "lines" to the conversion into a node.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Node/Generator/Spline/CircleSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/KnotSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/SplineNodeGenerators.h>
#include <Plugins/Node/Generator/Spline/StarSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/SvgSplineGeometry.h>
#include <Plugins/Node/NodeGeneratorConverters.h>

#include <KavelSDK/Node/Node.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/Enumeration.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using nodeplugintest::nodeModule;

const sdktest::CatalogueRow splineRows[] = {
    {"RectangleSplineGeometry", "ParametricGeometry"},
    {"RectangleNodeGenerator", "ParametricNodeGenerator(RectangleSplineGeometry)"},
    {"HelixSplineGeometry", "ParametricGeometry"},
    {"HelixNodeGenerator", "ParametricNodeGenerator(HelixSplineGeometry)"},
    {"StarSplineGeometry", "ParametricGeometry"},
    {"StarNodeGenerator", "ParametricNodeGenerator(StarSplineGeometry)"},
    {"JucePathSplineGeometry", "ParametricGeometry", true},
    {"TextSplineGeometry", "JucePathSplineGeometry"},
    {"TextNodeGenerator", "ParametricNodeGenerator(TextSplineGeometry)"},
    {"SvgSplineGeometry", "JucePathSplineGeometry"},
    {"ReferencedSvgSplineNodeGenerator", "NodeGenerator"},
    {"FileToReferencedSvgSplineNodeGenerator",
     "Converter({source = SvgFile, target = OwnedPointer(ReferencedSvgSplineNodeGenerator)})"},
    {"KnotType", "Enumeration"},
    {"KnotSplineGeometry", "ParametricGeometry"},
    {"KnotNodeGenerator", "ParametricNodeGenerator(KnotSplineGeometry)"},
    {"FunctionSplineGeometry", "ParametricGeometry"},
    {"FunctionSplineNodeGenerator", "ParametricNodeGenerator(FunctionSplineGeometry)"},
    {"SegmentSplineGeometry", "ParametricGeometry"},
    {"SegmentNodeGenerator", "ParametricNodeGenerator(SegmentSplineGeometry)"},
    {"CircleSplineGeometry", "ParametricGeometry"},
    {"CircleNodeGenerator", "ParametricNodeGenerator(CircleSplineGeometry)"}};

const char* const splineGenerators[] = {
    "RectangleNodeGenerator", "HelixNodeGenerator",  "StarNodeGenerator",
    "TextNodeGenerator",      "KnotNodeGenerator",   "FunctionSplineNodeGenerator",
    "SegmentNodeGenerator",   "CircleNodeGenerator", "ReferencedSvgSplineNodeGenerator"};

using SplineLibrary = nodeplugintest::NodePluginTest;

void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-6f) << "column " << column << " row " << row;
}

glm::vec3 applyPoint(const glm::mat4& m, const glm::vec3& p)
{
    return glm::vec3(m * glm::vec4(p, 1.0f));
}
} // namespace

TEST_F(SplineLibrary, TheRegistryDeclaresItsRowsInOrderWithDescriptionsForUsEnglishOnly)
{
    qix::Library* spline = nodeModule("Generator/Spline");
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->getName(), "Spline");
    sdktest::expectCatalogueRows(*spline, splineRows);
    for (const sdktest::CatalogueRow& row : splineRows)
    {
        SCOPED_TRACE(row.name);
        const qix::Class* c = qix::findClass(row.name);
        const juce::String name(row.name);
        const juce::String expected = name == "CircleSplineGeometry"      ? "Generates a circle spline."
                                      : name == "RectangleSplineGeometry" ? "Generates a rectangular spline."
                                      : name == "StarSplineGeometry"      ? "Generates a star spline."
                                      : name == "TextSplineGeometry"      ? "Generates a spline from a path."
                                                                          : "";
        EXPECT_EQ(c->getDescription("us-en"), expected);
        EXPECT_EQ(c->getDescription("fr-fr"), "");
        EXPECT_EQ(c->getDescription(""), "");
        EXPECT_EQ(c->getVersion(), 0);
        // Only the generators say what they draw.
        const bool generator = name.endsWith("NodeGenerator") && !name.startsWith("FileTo");
        EXPECT_EQ(c->getTextAttribute("mainGeometryType"), juce::String(generator ? "lines" : ""));
        if (generator && !name.startsWith("Referenced"))
        {
            const juce::String geometry =
                name == "FunctionSplineNodeGenerator"
                    ? juce::String("FunctionSplineGeometry")
                    : name.upToFirstOccurrenceOf("NodeGenerator", false, false) + "SplineGeometry";
            EXPECT_EQ(c->getClassAttribute("geometry"), qix::findClass(geometry));
        }
    }
    EXPECT_EQ(kavel::CircleSplineGeometry::getStaticClass(), qix::findClass("CircleSplineGeometry"));
    EXPECT_EQ(kavel::KnotType::getStaticClass(), qix::findClass("KnotType"));
    EXPECT_EQ(kavel::StarNodeGenerator::getStaticClass(), qix::findClass("StarNodeGenerator"));
    EXPECT_EQ(kavel::SvgSplineGeometry::getStaticClass(), qix::findClass("SvgSplineGeometry"));
    EXPECT_FALSE(
        qix::findClass("ReferencedSvgSplineNodeGenerator")->getBooleanAttribute("creatableInteractively", true));

    // The path base makes no object; its subclasses do.
    qix::Class* pathBase = qix::findClass("JucePathSplineGeometry");
    ASSERT_NE(pathBase, nullptr);
    EXPECT_TRUE(pathBase->isAbstract());
    EXPECT_EQ(pathBase->createInstance(), nullptr);
    EXPECT_FALSE(qix::findClass("TextSplineGeometry")->isAbstract());
    EXPECT_FALSE(qix::findClass("SvgSplineGeometry")->isAbstract());

    auto* knotType = dynamic_cast<qix::EnumerationClass*>(qix::findClass("KnotType"));
    ASSERT_NE(knotType, nullptr);
    ASSERT_EQ(knotType->getNumElements(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(knotType->getElementValue(i), i);
        EXPECT_EQ(knotType->getElementName(i), "knot" + juce::String(i + 1));
        EXPECT_EQ(knotType->getElementAttribute(i, "us-en"), "") << "identifiers only";
    }
    const qix::Ref<kavel::KnotSplineGeometry> knot =
        plugintest::makeByName<kavel::KnotSplineGeometry>("KnotSplineGeometry");
    ASSERT_TRUE(knot);
    EXPECT_EQ(knot->knotType.getValue(), kavel::KnotType::knot1);
}

TEST_F(SplineLibrary, EveryClassOfTheModuleMatchesItsDeclaration)
{
    qix::Library* spline = nodeModule("Generator/Spline");
    ASSERT_NE(spline, nullptr);
    // The function spline owns an element (its function), which is equal to
    // itself only: its state is compared instead.
    declarationtest::expectEveryClassMatchesItsDeclaration(*spline,
                                                           {"FunctionSplineGeometry", "FunctionSplineNodeGenerator"});
}

TEST_F(SplineLibrary, EachGeneratorShowsItsOwnMembersThenItsGeometrysLivingInTheGeometry)
{
    struct Case
    {
        const char* generator;
        std::vector<sdktest::MemberRow> rows;
    };
    const Case cases[] = {
        {"CircleNodeGenerator", {{"radius", "PositiveMeters"}, {"precision", "StrictlyPositiveInteger"}}},
        {"TextNodeGenerator",
         {{"maxDeviation", "PositiveMeters"},
          {"maxDistance", "PositiveMeters"},
          {"anchor", "Canvas2dPosition"},
          {"enableGroupId", "Boolean"},
          {"maxLineWidth", "PositiveReal"},
          {"text", "MultiLineString"},
          {"font", "Font"},
          {"justification", "Justification"}}},
        {"RectangleNodeGenerator",
         {{"size", "Size2d(PositiveMeters)"}, {"anchor", "Position3d"}, {"precision", "StrictlyPositiveInteger"}}},
        {"HelixNodeGenerator",
         {{"precision", "StrictlyPositiveInteger"},
          {"radius", "Interval(Meters)"},
          {"angleBegin", "Angle"},
          {"angleEnd", "Angle"}}},
        {"StarNodeGenerator",
         {{"precision", "StrictlyPositiveInteger"},
          {"innerRadius", "PositiveMeters"},
          {"outerRadius", "PositiveMeters"},
          {"branchesCount", "StrictlyPositiveInteger"}}},
        {"KnotNodeGenerator",
         {{"precision", "StrictlyPositiveInteger"},
          {"slice", "Interval(Percentage)"},
          {"offset", "Percentage"},
          {"knotType", "KnotType"}}},
        {"SegmentNodeGenerator", {{"segment", "Segment3d"}, {"precision", "StrictlyPositiveInteger"}}},
        {"FunctionSplineNodeGenerator",
         {{"function", "OwnedPointer(Function({input = Percentage, output = Position3d}))"},
          {"closed", "Boolean"},
          {"precision", "StrictlyPositiveInteger"}}},
    };
    const int first = qix::findClass("NodeGenerator")->getNumVariables();
    const int storage = qix::findClass("ParametricGeometry")->getNumVariables();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.generator);
        qix::Class* generatorClass = qix::findClass(c.generator);
        sdktest::expectMemberRows(generatorClass, c.rows, first);
        const qix::Ref<kavel::ParametricNodeGenerator> generator =
            plugintest::makeByName<kavel::ParametricNodeGenerator>(c.generator);
        ASSERT_TRUE(generator);
        const int own = juce::String(c.generator) == "CircleNodeGenerator"      ? 1
                        : juce::String(c.generator) == "RectangleNodeGenerator" ? 2
                                                                                : 0;
        kavel::Geometry* geometry = generator->getGeometryObject(true);
        ASSERT_NE(geometry, nullptr);
        for (int i = own; i < static_cast<int>(c.rows.size()); ++i)
        {
            qix::Object* member = generator->getVariable(first + i);
            EXPECT_EQ(member, geometry->getVariable(storage + i - own)) << c.rows[static_cast<size_t>(i)].name;
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(member->getOwner(), generator.get()) << "edits through the generator notify it";
        }
        EXPECT_EQ(generator->getVariableByName("positions"), nullptr) << "the mesh storage stays the geometry's";
        EXPECT_EQ(kavel::NodeGeneratorToNode::getMainGeometryType(*generator), graphics::GeometryType::lines);
    }
}

TEST_F(SplineLibrary, PrecisionSetThroughTheStarGeneratorIsTheGeometrysOwnAndRebuildsIt)
{
    const qix::Ref<kavel::StarNodeGenerator> star =
        plugintest::makeByName<kavel::StarNodeGenerator>("StarNodeGenerator");
    ASSERT_TRUE(star);
    auto* precision = qix::Object::castTo<qix::StrictlyPositiveInteger>(star->getVariableByName("precision"));
    ASSERT_NE(precision, nullptr);
    auto* geometry = qix::Object::castTo<kavel::StarSplineGeometry>(star->getGeometryObject(false));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(precision, &geometry->precision);
    geometry->ensureUpToDate();
    EXPECT_EQ(geometry->getNumPoints(), 60u);
    precision->setValue(2, true);
    EXPECT_EQ(geometry->precision.getValue(), 2);
    EXPECT_EQ(geometry->getNumPoints(), 24u) << "6 branches of 2 edges of 2 segments";

    // Saved with the generator, and loaded back into a new one's geometry.
    const qix::StatePtr saved = star->exportToState(false);
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->toText().contains("positions")) << saved->toText();
    const qix::Ref<kavel::StarNodeGenerator> again =
        plugintest::makeByName<kavel::StarNodeGenerator>("StarNodeGenerator");
    qix::ExecutionContext context;
    ASSERT_TRUE(again->loadFromState(context, *saved));
    auto* loaded = qix::Object::castTo<kavel::StarSplineGeometry>(again->getGeometryObject(false));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->precision.getValue(), 2);
    EXPECT_EQ(loaded->getNumPoints(), 24u);
}

TEST_F(SplineLibrary, TheCircleRadiusScalesTheUnitCircleAndRebuildsNothingWhilePrecisionRebuildsIt)
{
    const qix::Ref<kavel::CircleNodeGenerator> circle =
        plugintest::makeByName<kavel::CircleNodeGenerator>("CircleNodeGenerator");
    ASSERT_TRUE(circle);
    auto* geometry = qix::Object::castTo<kavel::CircleSplineGeometry>(circle->getGeometryObject(true));
    ASSERT_NE(geometry, nullptr);
    ASSERT_GT(geometry->getNumPoints(), 0u);
    expectMatrixNear(circle->getBaseMatrix(), glm::mat4(1.0f));
    // A mark in the built curve: a rebuild writes the position again.
    const glm::vec3 mark(7.0f, 7.0f, 7.0f);
    (*geometry->getPositions())[0] = mark;

    circle->radius.setValue(2.0, true);
    const glm::mat4 scaled = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 2.0f, 1.0f));
    expectMatrixNear(circle->getBaseMatrix(), scaled);
    expectMatrixNear(circle->getPlacementTransform().localMatrix.getMatrix(), scaled);
    EXPECT_EQ(geometry->getNumPoints(), 50u);
    EXPECT_EQ((*geometry->getPositions())[0], mark) << "the curve was not built again";

    geometry->precision.setValue(8, true);
    EXPECT_EQ(geometry->getNumPoints(), 8u);
    EXPECT_EQ((*geometry->getPositions())[0], glm::vec3(1.0f, 0.0f, 0.0f)) << "the precision rebuilds it";
    expectMatrixNear(circle->getPlacementTransform().localMatrix.getMatrix(), scaled);
}

TEST_F(SplineLibrary, TheRectangleIsScaledAboutItsAnchor)
{
    const qix::Ref<kavel::RectangleNodeGenerator> rectangle =
        plugintest::makeByName<kavel::RectangleNodeGenerator>("RectangleNodeGenerator");
    ASSERT_TRUE(rectangle);
    EXPECT_EQ(rectangle->size.getWidthValue(), 1.0);
    EXPECT_EQ(rectangle->size.getHeightValue(), 1.0);
    EXPECT_EQ(rectangle->anchor.getVector(), glm::vec3(0.0f));
    expectMatrixNear(rectangle->getBaseMatrix(), glm::mat4(1.0f));

    rectangle->size.linked.setValue(false, false);
    rectangle->size.setSize(4.0, 2.0, true);
    rectangle->anchor.setVector({0.5f, 0.5f, 0.0f}, true);
    const glm::mat4 expected =
        glm::translate(glm::scale(glm::mat4(1.0f), glm::vec3(4.0f, 2.0f, 1.0f)), glm::vec3(-0.5f, -0.5f, 0.0f));
    expectMatrixNear(rectangle->getBaseMatrix(), expected);
    expectMatrixNear(rectangle->getPlacementTransform().localMatrix.getMatrix(), expected);
    // The starting corner on the origin, the square reaching to -width and
    // -height.
    const glm::mat4 m = rectangle->getBaseMatrix();
    EXPECT_EQ(applyPoint(m, {0.5f, 0.5f, 0.0f}), glm::vec3(0.0f));
    EXPECT_EQ(applyPoint(m, {-0.5f, -0.5f, 0.0f}), glm::vec3(-4.0f, -2.0f, 0.0f));
}

class SplineConversion : public nodeplugintest::NodePluginWithStandInsTest
{
};

TEST_F(SplineConversion, EverySplineGeneratorBecomesANodeWithTheLineRenderer)
{
    qix::ObjectConverter* converter =
        qix::ObjectConverters::getInstance().findConverterOfClass(qix::findClass("NodeGeneratorToNode"));
    auto* toNode = dynamic_cast<kavel::NodeGeneratorToNode*>(converter);
    ASSERT_NE(toNode, nullptr);
    toNode->classes.renderers.points = "SpritesStandInRenderer";
    toNode->classes.renderers.lines = "WireframeStandInRenderer";
    toNode->classes.renderers.surfaces = "SurfaceStandInRenderer";
    for (const char* name : splineGenerators)
    {
        SCOPED_TRACE(name);
        const qix::Ref<kavel::NodeGenerator> generator = plugintest::makeByName<kavel::NodeGenerator>(name);
        ASSERT_TRUE(generator);
        qix::ObjectOwnedPointer source;
        source.set(generator.get(), false);
        qix::OwnedPointer<kavel::Node> target;
        qix::ExecutionContext context;
        ASSERT_TRUE(converter->convert(context, source, target));
        source.set(nullptr, false);
        ASSERT_NE(target.get(), nullptr);
        ASSERT_EQ(target->users.size(), 1);
        EXPECT_EQ(target->users.getElement(0)->getClass()->getName(), "WireframeStandInRenderer");
    }
    toNode->classes = {};
}
} // namespace KAVEL_TEST_UNIT
} // namespace
