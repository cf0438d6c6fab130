// The geometry module's registry: its 27 rows in order with their bases,
// abstract flags and shader sources, the three enumerations, what new objects
// of its classes hold, the answers of the decorators and groups that do not
// forward yet, and the teardown in reverse.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <iterator>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
struct GeometryRegistryRow
{
    const char* name;
    const char* base;
    bool abstract;
    // Whether the class carries a shader source of its own.
    bool ownSource;
};

const GeometryRegistryRow geometryRegistryRows[] = {
    {"VertexAttributes", "Object", false, true},
    {"VertexModifier", "Object", true, true},
    {"HomogeneousVertexModifier", "VertexModifier", false, true},
    {"Transform2dVertexModifier", "VertexModifier", false, true},
    {"SphericalToCartesianVertexModifier", "VertexModifier", false, true},
    {"RenderToUVVertexModifier", "VertexModifier", false, true},
    {"GeometryProperty", "Enumeration", false, false},
    {"SurfaceSide", "Enumeration", false, false},
    {"Geometry", "Object", true, true},
    {"DummyGeometry", "Geometry", false, false},
    {"GroupGeometry", "Geometry", true, true},
    {"SelectionGroupGeometry", "GroupGeometry", false, false},
    {"OwnedGroupGeometry", "GroupGeometry", false, false},
    {"GeometryPrimitive", "NameableObject", false, false},
    {"BufferArrayGeometry", "Geometry", true, true},
    {"OwnedBufferArrayGeometry", "BufferArrayGeometry", false, false},
    {"ParametricGeometry", "BufferArrayGeometry", true, false},
    {"DecoratorGeometry", "Geometry", true, true},
    {"VertexModifiedGeometry", "DecoratorGeometry", false, true},
    {"HomogeneousTransformGeometry", "DecoratorGeometry", false, true},
    {"RenderedGeometry", "Geometry", true, false},
    {"PointsRenderedGeometry", "RenderedGeometry", true, true},
    {"LinesRenderedGeometry", "RenderedGeometry", true, false},
    {"Wireframe", "Enumeration", false, false},
    {"PlaneGeometry", "ParametricGeometry", false, true},
    {"BaseSphereGeometry", "ParametricGeometry", true, true},
    {"SphereGeometry", "BaseSphereGeometry", false, false},
};

class GeometryRegistryTest : public geometrytest::GeometryTest
{
protected:
    static qix::Library* geometryLibrary()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Graphics/Geometry");
    }

    template <class T>
    static qix::Ref<T> make(const juce::String& name)
    {
        qix::Class* c = qix::findClass(name);
        return c != nullptr ? qix::Ref<T>(dynamic_cast<T*>(c->createObject())) : qix::Ref<T>();
    }
};

TEST_F(GeometryRegistryTest, TheRowsInOrderWithTheirBasesAbstractFlagsAndSources)
{
    qix::Library* library = geometryLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Geometry");
    juce::StringArray names, expected;
    for (const qix::Class* c : library->getClasses())
        names.add(c->getName());
    for (const auto& row : geometryRegistryRows)
        expected.add(row.name);
    EXPECT_EQ(names, expected);

    for (const auto& row : geometryRegistryRows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        EXPECT_EQ(c->getBaseClass()->getName(), row.base);
        EXPECT_EQ(c->isAbstract(), row.abstract);
        EXPECT_EQ(c->getVersion(), 0);
        const qix::Ref<qix::Object> made(c->createObject());
        EXPECT_EQ(made.get() == nullptr, row.abstract) << "abstract classes give none by name";
        if (made)
        {
            EXPECT_EQ(made->getClass(), c);
        }
        const qix::StatePtr source = c->getAttribute("shaderSourceCode");
        const qix::StatePtr inherited = c->getBaseClass()->getAttribute("shaderSourceCode");
        EXPECT_EQ(source != nullptr && source.get() != inherited.get(), row.ownSource);
        if (row.ownSource)
        {
            EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"),
                      "KavelSDK/Graphics/Geometry/" + juce::String(row.name) + ".kglsl");
            const juce::String text = c->getTextAttribute("shaderSourceCode");
            EXPECT_TRUE(text.contains("struct " + juce::String(row.name))
                        || text.contains("interface " + juce::String(row.name)))
                << text;
        }
    }
    EXPECT_FALSE(qix::findClass("Geometry")->getBooleanAttribute("creatableInteractively", true));
}

TEST_F(GeometryRegistryTest, EnumerationsReadTheirIdentifiersAndShowTheirTexts)
{
    struct Case
    {
        const char* enumeration;
        const char* identifier;
        int value;
    };
    const Case cases[] = {{"GeometryProperty", "points", 0},    {"GeometryProperty", "linesAdjacency", 2},
                          {"GeometryProperty", "samplable", 8}, {"SurfaceSide", "front", 0},
                          {"SurfaceSide", "both", 2},           {"Wireframe", "all", 0},
                          {"Wireframe", "onlyOnV", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.enumeration) + "." + c.identifier);
        auto* e = dynamic_cast<qix::EnumerationClass*>(qix::findClass(c.enumeration));
        ASSERT_NE(e, nullptr);
        const int index = e->findElementIndex(c.identifier);
        ASSERT_GE(index, 0);
        EXPECT_EQ(e->getElementValue(index), c.value);
    }
    EXPECT_EQ(dynamic_cast<qix::EnumerationClass*>(qix::findClass("GeometryProperty"))->getNumElements(), 9);
    EXPECT_EQ(dynamic_cast<qix::EnumerationClass*>(qix::findClass("SurfaceSide"))->getNumElements(), 3);

    const auto wireframe = make<kavel::Wireframe>("Wireframe");
    ASSERT_NE(wireframe.get(), nullptr);
    EXPECT_EQ(wireframe->getValue(), 0);
    EXPECT_EQ(wireframe->getDisplayText(), "All");
    EXPECT_EQ(kavel::GeometryProperty().getValue(), 0);
    EXPECT_EQ(kavel::SurfaceSide().getValue(), 0);
}

TEST_F(GeometryRegistryTest, NewObjectsHoldTheirStartingValues)
{
    const auto homogeneous = make<kavel::HomogeneousVertexModifier>("HomogeneousVertexModifier");
    ASSERT_NE(homogeneous.get(), nullptr);
    EXPECT_EQ(homogeneous->matrix.getMatrix(), glm::mat4(1.0f));

    const auto transform2d = make<kavel::Transform2dVertexModifier>("Transform2dVertexModifier");
    ASSERT_NE(transform2d.get(), nullptr);
    EXPECT_EQ(transform2d->transform.get(), nullptr);
    const qix::VariableSignature* transformMember = transform2d->getClass()->findVariableDeclaration("transform");
    ASSERT_NE(transformMember, nullptr);
    ASSERT_NE(transformMember->declaredClass, nullptr);
    EXPECT_EQ(transformMember->declaredClass->getName(), "WeakPointer(Transform2d)");

    const auto placed = make<kavel::HomogeneousTransformGeometry>("HomogeneousTransformGeometry");
    ASSERT_NE(placed.get(), nullptr);
    EXPECT_EQ(placed->localMatrix.getMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(placed->geometry.get(), nullptr);
    EXPECT_FALSE(placed->ownGeometry.getValue());

    const auto modified = make<kavel::VertexModifiedGeometry>("VertexModifiedGeometry");
    ASSERT_NE(modified.get(), nullptr);
    EXPECT_EQ(modified->modifier.get(), nullptr);
    const qix::VariableSignature* modifierMember = modified->getClass()->findVariableDeclaration("modifier");
    ASSERT_NE(modifierMember, nullptr);
    ASSERT_NE(modifierMember->declaredClass, nullptr);
    EXPECT_EQ(modifierMember->declaredClass->getName(), "WeakPointer(VertexModifier)");

    EXPECT_NE(make<kavel::PlaneGeometry>("PlaneGeometry").get(), nullptr);

    // The rendered geometries' members are what shaders read; nothing shows them.
    const qix::Class* rendered = qix::findClass("RenderedGeometry");
    ASSERT_NE(rendered, nullptr);
    struct Member
    {
        const char* name;
        const char* type;
    };
    for (const Member& m :
         {Member{"geometryBuffer", "WeakPointer(Buffer)"}, Member{"geometryBufferNumVertices", "PositiveInteger"}})
    {
        SCOPED_TRACE(m.name);
        const qix::VariableSignature* declaration = rendered->findVariableDeclaration(m.name);
        ASSERT_NE(declaration, nullptr);
        ASSERT_NE(declaration->declaredClass, nullptr);
        EXPECT_EQ(declaration->declaredClass->getName(), m.type);
        EXPECT_TRUE(declaration->attributes.getBoolean("internal", false));
    }
}

// Until the decorators forward and the groups sum, they answer as a decorator
// whose geometry does not resolve and as an empty group.
TEST_F(GeometryRegistryTest, DecoratorsAndGroupsAnswerAsEmptyGeometries)
{
    geometrytest::DrawRecordingRenderer renderer;
    const qix::Ref<kavel::SphereGeometry> sphere(new kavel::SphereGeometry());
    const qix::Ref<kavel::HomogeneousVertexModifier> modifier(new kavel::HomogeneousVertexModifier());
    const qix::Ref<kavel::VertexModifiedGeometry> modified(new kavel::VertexModifiedGeometry(nullptr, modifier.get()));
    const auto placed = make<kavel::HomogeneousTransformGeometry>("HomogeneousTransformGeometry");
    const auto selection = make<kavel::SelectionGroupGeometry>("SelectionGroupGeometry");
    const auto owned = make<kavel::OwnedGroupGeometry>("OwnedGroupGeometry");
    ASSERT_NE(placed.get(), nullptr);
    ASSERT_NE(selection.get(), nullptr);
    ASSERT_NE(owned.get(), nullptr);
    kavel::Geometry* const geometries[] = {modified.get(), placed.get(), selection.get(), owned.get()};
    for (kavel::Geometry* geometry : geometries)
    {
        SCOPED_TRACE(geometry->getClassName());
        for (int32_t p = kavel::GeometryProperty::points; p <= kavel::GeometryProperty::samplable; ++p)
            EXPECT_FALSE(geometry->hasProperty(p)) << p;
        EXPECT_EQ(geometry->getNumPoints() + geometry->getNumLines() + geometry->getNumTriangles(), 0u);
        EXPECT_FALSE(geometry->render(renderer, 3, 1));
    }
    EXPECT_TRUE(renderer.calls.isEmpty()) << renderer.calls.joinIntoString("\n");
}

TEST_F(GeometryRegistryTest, ASelectionGroupDropsTheGeometriesThatAreGone)
{
    const auto group = make<kavel::SelectionGroupGeometry>("SelectionGroupGeometry");
    ASSERT_NE(group.get(), nullptr);
    qix::Ref<kavel::PlaneGeometry> plane(new kavel::PlaneGeometry());
    const qix::Ref<kavel::SphereGeometry> sphere(new kavel::SphereGeometry());
    group->setGeometries({plane.get(), sphere.get()});
    ASSERT_EQ(group->getNumGeometries(), 2);
    EXPECT_EQ(group->getGeometry(0), plane.get());
    plane = nullptr;
    EXPECT_EQ(group->getNumGeometries(), 1);
    EXPECT_EQ(group->getGeometry(0), sphere.get());
    EXPECT_EQ(group->getGeometry(1), nullptr);
    EXPECT_EQ(group->getGeometry(-1), nullptr);

    const auto owned = make<kavel::OwnedGroupGeometry>("OwnedGroupGeometry");
    ASSERT_NE(owned.get(), nullptr);
    owned->setGeometries({new kavel::PlaneGeometry()});
    ASSERT_EQ(owned->getNumGeometries(), 1);
    EXPECT_NE(dynamic_cast<kavel::PlaneGeometry*>(owned->getGeometry(0)), nullptr);
    EXPECT_EQ(owned->getGeometry(1), nullptr);
}

TEST_F(GeometryRegistryTest, EveryClassMatchesItsDeclaration)
{
    qix::Library* library = geometryLibrary();
    ASSERT_NE(library, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}

TEST_F(GeometryRegistryTest, TeardownGoesInReverseAndClearsTheAccessors)
{
    const juce::StringArray names = sdktest::recordDeinitialisation([] {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    });
    sdktest::expectDeinitialisedInReverse(names, geometryRegistryRows);

    EXPECT_EQ(kavel::VertexAttributes::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::HomogeneousVertexModifier::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::SelectionGroupGeometry::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::PointsRenderedGeometry::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::SphereGeometry::getStaticClass(), nullptr);
    // Put back for the fixture's teardown.
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
