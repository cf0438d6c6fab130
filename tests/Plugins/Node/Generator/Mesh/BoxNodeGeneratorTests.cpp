// The box generator: its size, then its box's parameters shown as its own;
// the size as a scale of the unit box that rebuilds nothing; a face toggled
// through it rebuilding the box; older generator states.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>
#include <Plugins/Node/Generator/Mesh/BoxNodeGenerator.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::BoxGeometry;
using kavel::BoxNodeGenerator;

using BoxGenerator = nodeplugintest::NodePluginTest;

qix::Ref<BoxNodeGenerator> makeBoxGenerator()
{
    return plugintest::makeByName<BoxNodeGenerator>("BoxNodeGenerator");
}

TEST_F(BoxGenerator, ItShowsItsSizeThenTheBoxsParametersLivingInTheBox)
{
    qix::Class* c = qix::findClass("BoxNodeGenerator");
    const sdktest::MemberRow rows[] = {{"size", "Size3d(PositiveMeters)"},
                                       {"precision", "Precision3d"},
                                       {"uvMode", "BoxUVMode"},
                                       {"faces", "CubeFacesActivation"},
                                       {"widthSlice", "Interval(Percentage)"},
                                       {"heightSlice", "Interval(Percentage)"},
                                       {"wireframe", "Wireframe"},
                                       {"axisWireframe", "AxisWireframe"}};
    const int first = qix::findClass("NodeGenerator")->getNumVariables();
    sdktest::expectMemberRows(c, rows, first);
    EXPECT_TRUE(c->getVariableDeclaration(first)->attributes.getBoolean("oftenAnimated", false));
    EXPECT_TRUE(c->getVariableDeclaration(first + 3)->attributes.getBoolean("advanced", false));
    EXPECT_FALSE(c->getVariableDeclaration(first + 1)->attributes.getBoolean("advanced", false));

    qix::Ref<BoxNodeGenerator> generator = makeBoxGenerator();
    ASSERT_NE(generator.get(), nullptr);
    EXPECT_EQ(generator->size.getValues(), glm::dvec3(1.0));
    EXPECT_TRUE(generator->size.linked.getValue());
    auto* precision = generator->getVariableByName("precision");
    auto* box = qix::Object::castTo<BoxGeometry>(generator->getGeometryObject(false));
    ASSERT_NE(box, nullptr) << "reading a parameter makes the box";
    EXPECT_EQ(precision, &box->precision);
    EXPECT_EQ(box->precision.x.getValue(), 10);
    EXPECT_EQ(generator->getVariableByName("faces"), &box->faces);
    EXPECT_EQ(generator->getVariableByName("axisWireframe"), &box->axisWireframe);
    EXPECT_EQ(generator->getVariableByName("positions"), nullptr);
}

TEST_F(BoxGenerator, ASizeScalesTheUnitBoxWithoutARebuild)
{
    qix::Ref<BoxNodeGenerator> generator = makeBoxGenerator();
    auto* box = qix::Object::castTo<BoxGeometry>(generator->getGeometryObject(true));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getNumTriangles(), 1200u);
    const glm::vec3 mark(7.0f);
    (*box->getPositions())[0] = mark;

    generator->size.linked.setValue(false, true);
    generator->size.setSize(2.0, 3.0, 4.0);
    const glm::mat4 expected = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(generator->getBaseMatrix(), expected);
    EXPECT_EQ(generator->getPlacementTransform().localMatrix.getMatrix(), expected);
    EXPECT_EQ(box->getNumTriangles(), 1200u);
    EXPECT_EQ((*box->getPositions())[0], mark) << "the box was not built again";
    EXPECT_EQ(generator->getBoundingBox().max, glm::vec3(1.0f, 1.5f, 2.0f));
}

TEST_F(BoxGenerator, AFaceOrAPrecisionEditedThroughTheGeneratorRebuildsTheBox)
{
    qix::Ref<BoxNodeGenerator> generator = makeBoxGenerator();
    auto* faces = qix::Object::castTo<kavel::CubeFacesActivation>(generator->getVariableByName("faces"));
    ASSERT_NE(faces, nullptr);
    auto* box = qix::Object::castTo<BoxGeometry>(generator->getGeometryObject(false));
    ASSERT_EQ(box->getNumTriangles(), 1200u);
    faces->positiveX.setValue(false, true);
    EXPECT_EQ(box->getNumTriangles(), 1000u);
    EXPECT_EQ(box->getFaceFirstVertex(BoxGeometry::positiveXFace), -1);

    // The repairs reach the box's counts through the generator as well.
    auto* precision = qix::Object::castTo<kavel::Precision3d>(generator->getVariableByName("precision"));
    ASSERT_NE(precision, nullptr);
    precision->uniform.setValue(false, true);
    precision->y.setValue(0, true);
    EXPECT_EQ(precision->y.getValue(), 2);
    EXPECT_EQ(box->getNumTriangles(), 2u * (10 * 2 + 2 * (10 * 2) + 2 * (10 * 10)));
}

TEST_F(BoxGenerator, OlderGeneratorStatesLoadTheirSidesAndFaces)
{
    struct Case
    {
        const char* state;
        // Negative for a side the case does not look at.
        glm::dvec3 size;
        int offFace;
    };
    const Case cases[] = {
        {"{width=2}", {2, -1, -1}, -1},
        {"{size={linked=False}, height=3, length=0.5}", {1, 3, 0.5}, -1},
        {"{front=False}", {1, 1, 1}, BoxGeometry::positiveZFace},
        {"{back=False, size={x=2, y=2, z=2}}", {2, 2, 2}, BoxGeometry::negativeZFace},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        qix::Ref<BoxNodeGenerator> generator = makeBoxGenerator();
        ASSERT_TRUE(plugintest::loadText(*generator, c.state));
        const glm::dvec3 size = generator->size.getValues();
        for (int k = 0; k < 3; ++k)
            if (c.size[k] >= 0.0)
                EXPECT_EQ(size[k], c.size[k]) << k;
        auto* box = qix::Object::castTo<BoxGeometry>(generator->getGeometryObject(true));
        ASSERT_NE(box, nullptr);
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(dynamic_cast<qix::Boolean*>(box->faces.getVariable(f))->getValue(), f != c.offFace) << f;
        EXPECT_EQ(generator->getBaseMatrix(), glm::scale(glm::mat4(1.0f), glm::vec3(size)));
    }

    // A saved generator keeps the box's parameters and loads them back.
    qix::Ref<BoxNodeGenerator> saved = makeBoxGenerator();
    saved->size.linked.setValue(false, true);
    saved->size.setSize(1.5, 2.5, 3.5);
    auto* box = qix::Object::castTo<BoxGeometry>(saved->getGeometryObject(true));
    box->faces.negativeY.setValue(false, true);
    box->uvMode.setValue(kavel::BoxUVMode::crossHorizontal);
    const qix::StatePtr state = saved->exportToState(false);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->toText().contains("positions")) << state->toText();
    qix::Ref<BoxNodeGenerator> loaded = makeBoxGenerator();
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *state));
    auto* again = qix::Object::castTo<BoxGeometry>(loaded->getGeometryObject(false));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->faces.negativeY.getValue());
    EXPECT_EQ(again->uvMode.getValue(), kavel::BoxUVMode::crossHorizontal);
    EXPECT_EQ(loaded->size.getValues(), glm::dvec3(1.5, 2.5, 3.5));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
