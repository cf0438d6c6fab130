// The mesh registry's sixteen rows, the box's value types and the sphere
// generator: the geometry's parameters shown as the generator's own, the
// radius as a scale of the unit sphere.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Node/Generator/Mesh/MeshValueTypes.h>
#include <Plugins/Node/Generator/Mesh/SphereNodeGenerator.h>

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Type/Precision.h>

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

const sdktest::CatalogueRow meshRows[] = {
    {"AutoResolutionPlaneNodeGenerator", "ParametricNodeGenerator(PlaneGeometry)"},
    {"AutoResolutionFrustum", "Frustum"},
    {"SphereNodeGenerator", "ParametricNodeGenerator(SphereGeometry)"},
    {"TorusGeometry", "ParametricGeometry"},
    {"TorusNodeGenerator", "ParametricNodeGenerator(TorusGeometry)"},
    {"AxisWireframe", "Enumeration"},
    {"CubeFacesActivation", "Object"},
    {"BoxUVMode", "Enumeration"},
    {"BoxGeometry", "ParametricGeometry"},
    {"BoxNodeGenerator", "ParametricNodeGenerator(BoxGeometry)"},
    {"CylinderGeometry", "ParametricGeometry"},
    {"CylinderNodeGenerator", "ParametricNodeGenerator(CylinderGeometry)"},
    {"GeosphereGeometry", "BaseSphereGeometry"},
    {"GeosphereNodeGenerator", "ParametricNodeGenerator(GeosphereGeometry)"},
    {"CapsuleGeometry", "ParametricGeometry"},
    {"CapsuleNodeGenerator", "ParametricNodeGenerator(CapsuleGeometry)"}};

using MeshLibrary = nodeplugintest::NodePluginTest;

void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-6f) << "column " << column << " row " << row;
}

kavel::SphereNodeGenerator* asSphere(const qix::Ref<qix::Object>& made)
{
    return qix::Object::castTo<kavel::SphereNodeGenerator>(made.get());
}
} // namespace

TEST_F(MeshLibrary, TheRegistryDeclaresItsRowsInOrderWithDescriptionsForUsEnglishOnly)
{
    qix::Library* mesh = nodeModule("Generator/Mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getName(), "Mesh");
    sdktest::expectCatalogueRows(*mesh, meshRows);
    for (const sdktest::CatalogueRow& row : meshRows)
    {
        SCOPED_TRACE(row.name);
        const qix::Class* c = qix::findClass(row.name);
        const juce::String name(row.name);
        const juce::String expected = name == "SphereNodeGenerator"      ? "Generates a sphere mesh."
                                      : name == "TorusNodeGenerator"     ? "Generates a torus mesh."
                                      : name == "BoxNodeGenerator"       ? "Generates a box mesh."
                                      : name == "CylinderNodeGenerator"  ? "Generates a cylinder mesh."
                                      : name == "GeosphereNodeGenerator" ? "Generates a geosphere mesh."
                                      : name == "CapsuleNodeGenerator"   ? "Generates a capsule mesh."
                                                                         : "";
        EXPECT_EQ(c->getDescription("us-en"), expected);
        EXPECT_EQ(c->getDescription("fr-fr"), "");
        EXPECT_EQ(c->getDescription(""), "");
        EXPECT_EQ(c->getVersion(), 0);
        EXPECT_FALSE(c->isAbstract());
        // Only the two that size themselves to a composition ask for one.
        const bool composed = name.startsWith("AutoResolution");
        const qix::StatePtr required = c->getAttribute("requiresAncestorOfClass");
        EXPECT_EQ(required != nullptr ? required->toString() : juce::String(),
                  composed ? "CompoBasedLayerModifier" : "");
    }
    EXPECT_EQ(kavel::SphereNodeGenerator::getStaticClass(), qix::findClass("SphereNodeGenerator"));
    EXPECT_EQ(qix::findClass("SphereNodeGenerator")->getClassAttribute("geometry"), qix::findClass("SphereGeometry"));
    EXPECT_EQ(qix::findClass("BoxNodeGenerator")->getClassAttribute("geometry"), qix::findClass("BoxGeometry"));
    EXPECT_EQ(qix::findClass("GeosphereNodeGenerator")->getClassAttribute("geometry"),
              qix::findClass("GeosphereGeometry"));
    for (const char* shape : {"Torus", "Cylinder", "Capsule"})
        EXPECT_EQ(qix::findClass(juce::String(shape) + "NodeGenerator")->getClassAttribute("geometry"),
                  qix::findClass(juce::String(shape) + "Geometry"))
            << shape;
    EXPECT_EQ(qix::findClass("AutoResolutionPlaneNodeGenerator")->getClassAttribute("geometry"),
              qix::findClass("PlaneGeometry"));
}

TEST_F(MeshLibrary, EveryClassOfTheModuleMatchesItsDeclaration)
{
    qix::Library* mesh = nodeModule("Generator/Mesh");
    ASSERT_NE(mesh, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*mesh);
}

TEST_F(MeshLibrary, TheBoxEnumerationsNameTheirElementsAndTheFacesStartAllActive)
{
    struct Case
    {
        const char* enumeration;
        const char* identifiers[4];
        const char* names[4];
    };
    const Case cases[] = {
        {"AxisWireframe",
         {"completeAxis", "xYAxisWireframe", "yZAxisWireframe", "xZAxisWireframe"},
         {"Complete Wireframe", "XY Axis Wireframe", "YZ Axis Wireframe", "XZ Axis Wireframe"}},
        {"BoxUVMode",
         {"repeatOnEachFace", "horizontalSplit", "verticalSplit", "crossHorizontal"},
         {"Repeat on each face (1:1)", "Horizontal split (6:1)", "Vertical split (1:6)", "Cross Horizontal (4:3)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.enumeration);
        auto* enumeration = dynamic_cast<qix::EnumerationClass*>(qix::findClass(c.enumeration));
        ASSERT_NE(enumeration, nullptr);
        ASSERT_EQ(enumeration->getNumElements(), 4);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(enumeration->getElementValue(i), i);
            EXPECT_EQ(enumeration->getElementName(i), c.identifiers[i]);
            EXPECT_EQ(enumeration->getElementAttribute(i, "us-en"), c.names[i]);
        }
        const qix::Ref<qix::Object> made(enumeration->createObject());
        auto* value = dynamic_cast<qix::Enumeration*>(made.get());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getValue(), 0);
    }

    const qix::Ref<qix::Object> made(qix::findClass("CubeFacesActivation")->createObject());
    ASSERT_NE(made.get(), nullptr);
    const char* const faces[] = {"positiveX", "negativeX", "positiveY", "negativeY", "positiveZ", "negativeZ"};
    ASSERT_EQ(made->getNumVariables(), 6);
    for (int i = 0; i < 6; ++i)
    {
        auto* flag = dynamic_cast<qix::Boolean*>(made->getVariable(i));
        ASSERT_NE(flag, nullptr) << faces[i];
        EXPECT_EQ(made->getClass()->getVariableDeclaration(i)->name, faces[i]);
        EXPECT_TRUE(flag->getValue()) << faces[i];
    }
}

TEST_F(MeshLibrary, TheSphereGeneratorShowsItsRadiusThenItsGeometrysParametersLivingInTheGeometry)
{
    qix::Class* sphereClass = qix::findClass("SphereNodeGenerator");
    ASSERT_NE(sphereClass, nullptr);
    const sdktest::MemberRow rows[] = {{"radius", "PositiveMeters"},
                                       {"precision", "Precision2d"},
                                       {"longitudeSlice", "Interval(Percentage)"},
                                       {"latitudeSlice", "Interval(Percentage)"},
                                       {"wireframe", "Wireframe"}};
    const int first = qix::findClass("NodeGenerator")->getNumVariables();
    sdktest::expectMemberRows(sphereClass, rows, first);
    EXPECT_EQ(sphereClass->getVariableDeclaration(first)->attributes.getBoolean("oftenAnimated", false), true);
    EXPECT_EQ(sphereClass->getVariableDeclaration(first + 2)->attributes.getBoolean("advanced", false), true);

    const qix::Ref<kavel::SphereNodeGenerator> fresh(new kavel::SphereNodeGenerator());
    EXPECT_EQ(fresh->getGeometryObject(false), nullptr) << "no geometry before it is needed";
    kavel::SphereNodeGenerator* sphere = fresh.get();
    EXPECT_EQ(sphere->radius.getValue(), 1.0);
    auto* precision = qix::Object::castTo<kavel::Precision2d>(sphere->getVariableByName("precision"));
    ASSERT_NE(precision, nullptr);
    auto* geometry = qix::Object::castTo<kavel::SphereGeometry>(sphere->getGeometryObject(false));
    ASSERT_NE(geometry, nullptr) << "reading a parameter makes the geometry";
    EXPECT_EQ(precision, &geometry->precision);
    EXPECT_EQ(precision->x.getValue(), 80);
    EXPECT_EQ(precision->y.getValue(), 50);
    EXPECT_EQ(precision->getOwner(), sphere) << "edits through the generator notify it";
    EXPECT_EQ(sphere->getVariableByName("longitudeSlice"), &geometry->longitudeSlice);
    EXPECT_EQ(sphere->getVariableByName("wireframe"), &geometry->wireframe);
    EXPECT_EQ(sphere->getVariableByName("positions"), nullptr) << "the mesh storage stays the geometry's";
}

TEST_F(MeshLibrary, ARadiusChangeScalesTheUnitSphereAtOnceAndRebuildsNothing)
{
    const qix::Ref<qix::Object> made(qix::findClass("SphereNodeGenerator")->createObject());
    kavel::SphereNodeGenerator* sphere = asSphere(made);
    ASSERT_NE(sphere, nullptr);
    auto* geometry = qix::Object::castTo<kavel::SphereGeometry>(sphere->getGeometryObject(true));
    ASSERT_NE(geometry, nullptr);
    ASSERT_GT(geometry->getNumTriangles(), 0u);
    // A mark in the built mesh: a rebuild writes the position again.
    graphics::Vector3Buffer* positions = geometry->getPositions();
    ASSERT_NE(positions, nullptr);
    const glm::vec3 mark(7.0f, 7.0f, 7.0f);
    (*positions)[0] = mark;

    sphere->radius.setValue(2.0, true);
    const glm::mat4 expected = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    expectMatrixNear(sphere->getBaseMatrix(), expected);
    expectMatrixNear(sphere->getPlacementTransform().localMatrix.getMatrix(), expected);
    EXPECT_GT(geometry->getNumTriangles(), 0u);
    EXPECT_EQ((*geometry->getPositions())[0], mark) << "the mesh was not built again";
    EXPECT_FLOAT_EQ(sphere->getBoundingSphere().radius, 2.0f);

    geometry->precision.x.setValue(40, true);
    EXPECT_GT(geometry->getNumTriangles(), 0u);
    EXPECT_NE((*geometry->getPositions())[0], mark) << "a parameter of the geometry rebuilds it";
}

TEST_F(MeshLibrary, ASavedSphereGeneratorLoadsWithItsRadiusAndItsGeometrysPrecision)
{
    const qix::Ref<qix::Object> made(qix::findClass("SphereNodeGenerator")->createObject());
    kavel::SphereNodeGenerator* sphere = asSphere(made);
    ASSERT_NE(sphere, nullptr);
    sphere->radius.setValue(3.5, true);
    auto* precision = qix::Object::castTo<kavel::Precision2d>(sphere->getVariableByName("precision"));
    ASSERT_NE(precision, nullptr);
    precision->setPrecision(12, 7, false);
    ASSERT_EQ(precision->x.getValue(), 12);
    const qix::StatePtr saved = sphere->exportToState(false);
    ASSERT_NE(saved, nullptr);
    const juce::String text = saved->toText();
    EXPECT_FALSE(text.contains("positions")) << text;

    const qix::Ref<qix::Object> again(qix::findClass("SphereNodeGenerator")->createObject());
    kavel::SphereNodeGenerator* loaded = asSphere(again);
    ASSERT_NE(loaded, nullptr);
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *saved));
    EXPECT_EQ(loaded->radius.getValue(), 3.5);
    auto* loadedGeometry = qix::Object::castTo<kavel::SphereGeometry>(loaded->getGeometryObject(false));
    ASSERT_NE(loadedGeometry, nullptr);
    EXPECT_EQ(loadedGeometry->precision.x.getValue(), 12);
    EXPECT_EQ(loadedGeometry->precision.y.getValue(), 7);
    expectMatrixNear(loaded->getBaseMatrix(), glm::scale(glm::mat4(1.0f), glm::vec3(3.5f)));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
