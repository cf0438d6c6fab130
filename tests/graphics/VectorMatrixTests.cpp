#include "GraphicsTestSupport.h"

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <qix/values/Color.h>
#include <qix/values/GammaCorrection.h>
#include <qix/values/Real.h>

#include <glm/gtc/matrix_transform.hpp>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;
using graphics::Matrix3d;
using graphics::Matrix4d;
using graphics::Vector2d;
using graphics::Vector3d;
using graphics::Vector4d;

namespace
{
using VectorValues = GraphicsTest;
using MatrixValues = GraphicsTest;

std::vector<double> componentsOf(const Vector3d& v)
{
    return {v.getValue(0), v.getValue(1), v.getValue(2)};
}

std::vector<double> componentsOf(const Vector4d& v)
{
    return {v.x.getValue(), v.y.getValue(), v.z.getValue(), v.w.getValue()};
}

// Notifications received by every component of a 4x4 matrix since the marks.
struct ComponentMarks
{
    explicit ComponentMarks(const Matrix4d& m) : matrix(m)
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                marks[i][j] = component(i, j).getNumChanges();
    }
    const qix::Real& component(int column, int row) const
    {
        const Vector4d* columns[] = {&matrix.x, &matrix.y, &matrix.z, &matrix.w};
        const qix::Real* rows[] = {&columns[column]->x, &columns[column]->y, &columns[column]->z, &columns[column]->w};
        return *rows[row];
    }
    int changed() const
    {
        int count = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                count += component(i, j).getNumChanges() != marks[i][j] ? 1 : 0;
        return count;
    }
    const Matrix4d& matrix;
    uint64_t marks[4][4];
};
} // namespace

TEST_F(VectorValues, AVector3dMakesItsMembersFromTheRealAttributeOfItsClass)
{
    qix::Class* meters = qix::findClass("Meters");
    qix::Class* generated = qix::findClass("Vector3d(Meters)");
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->getBaseClass(), Vector3d::getStaticClass());
    EXPECT_EQ(generated->getClassAttribute("real"), meters);
    ASSERT_EQ(generated->getNumVariables(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(generated->getVariableDeclaration(i)->declaredClass, meters);

    auto position = make<Vector3d>("Vector3d(Meters)");
    ASSERT_NE(position.get(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(position->getNumericComponent(i)->getClass(), meters) << i;
    EXPECT_EQ(position->getVariableByName("y"), position->getY());

    // The plain class declares nothing and makes reals; so does a vector
    // whose class was never set, on first access.
    EXPECT_EQ(Vector3d::getStaticClass()->getNumVariables(), 0);
    auto plain = make<Vector3d>("Vector3d");
    EXPECT_EQ(plain->getX()->getClass(), qix::Real::getStaticClass());
    Vector3d bare;
    EXPECT_EQ(bare.getZ()->getClass(), qix::Real::getStaticClass());
    EXPECT_EQ(bare.getZ()->getOwner(), &bare);

    // The value constructor gives its members the class asked for.
    Vector3d inMeters(meters, 1.0, 2.0, 3.0);
    EXPECT_EQ(inMeters.getClass(), generated);
    EXPECT_EQ(componentsOf(inMeters), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(inMeters.getX()->getClass(), meters);
}

TEST_F(VectorValues, ConversionsGoThroughSinglePrecision)
{
    auto v3 = make<Vector3d>("Vector3d(Real)");
    qix::Real tenth(0.1);
    ASSERT_TRUE(v3->canConvertFrom(tenth));
    v3->convertFrom(tenth);
    EXPECT_EQ(v3->getValue(0), static_cast<double>(0.1f));
    EXPECT_NE(v3->getValue(0), 0.1);
    EXPECT_NEAR(v3->getValue(2), 0.100000001490116, 1e-15);

    Vector3d source(qix::Real::getStaticClass(), 0.1, 0.2, 0.3);
    v3->convertFrom(source);
    EXPECT_EQ(componentsOf(*v3), (std::vector<double>{0.1f, 0.2f, 0.3f}));

    // Colours are taken exactly, and so are colour shifts, which canConvertFrom does not announce.
    qix::Color color(0.1, 0.2, 0.3);
    v3->convertFrom(color);
    EXPECT_EQ(componentsOf(*v3), (std::vector<double>{0.1, 0.2, 0.3}));
    qix::ColorShift shift;
    shift.cyanRed.setValue(-0.5);
    shift.magentaGreen.setValue(0.25);
    shift.yellowBlue.setValue(0.1);
    EXPECT_FALSE(v3->canConvertFrom(shift));
    v3->convertFrom(shift);
    EXPECT_EQ(componentsOf(*v3), (std::vector<double>{-0.5, 0.25, 0.1}));
    v3->convertFrom(qix::StringObject("ignored"));
    EXPECT_EQ(componentsOf(*v3), (std::vector<double>{-0.5, 0.25, 0.1}));

    auto v4 = make<Vector4d>("Vector4d");
    v4->convertFrom(Vector2d(0.25, 0.5));
    EXPECT_EQ(componentsOf(*v4), (std::vector<double>{0.25, 0.5, 1.0, 1.0}));
    v4->convertFrom(Vector3d(qix::Real::getStaticClass(), 0.1, 2.0, 3.0));
    EXPECT_EQ(componentsOf(*v4), (std::vector<double>{0.1f, 2.0, 3.0, 1.0}));
    v4->convertFrom(qix::Real(0.1));
    EXPECT_EQ(componentsOf(*v4), (std::vector<double>{0.1f, 0.1f, 0.1f, 0.1f}));
    v4->convertFrom(qix::ColorWithAlpha(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(componentsOf(*v4), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_FALSE(v4->canConvertFrom(qix::Color(0.5)));
    EXPECT_TRUE(v4->canConvertFrom(qix::ColorWithAlpha(0.5, 1.0)));
}

TEST_F(VectorValues, AssigningToColoursClampsAndToGammaDropsNegatives)
{
    Vector3d v(qix::Real::getStaticClass(), 1.5, -0.2, 0.5);
    auto color = make<qix::Color>("Color");
    EXPECT_TRUE(v.canAssignTo(*color));
    v.assignTo(*color);
    EXPECT_EQ(color->red.getValue(), 1.0);
    EXPECT_EQ(color->green.getValue(), 0.0);
    EXPECT_EQ(color->blue.getValue(), 0.5);

    // Only the class Color itself is announced, although colours with alpha take the values too.
    auto withAlpha = make<qix::ColorWithAlpha>("ColorWithAlpha");
    EXPECT_FALSE(v.canAssignTo(*withAlpha));
    v.assignTo(*withAlpha);
    EXPECT_EQ(withAlpha->red.getValue(), 1.0);

    auto gamma = make<qix::GammaCorrection>("GammaCorrection");
    gamma->uniform.setValue(false);
    v.assignTo(*gamma);
    EXPECT_EQ(gamma->red.getValue(), 1.5);
    EXPECT_EQ(gamma->green.getValue(), 0.0);
    EXPECT_EQ(gamma->blue.getValue(), 0.5);

    Vector4d v4(1.5, -0.5, 0.25, 2.0);
    EXPECT_TRUE(v4.canAssignTo(*withAlpha));
    v4.assignTo(*withAlpha);
    EXPECT_EQ(withAlpha->red.getValue(), 1.0);
    EXPECT_EQ(withAlpha->green.getValue(), 0.0);
    EXPECT_EQ(withAlpha->blue.getValue(), 0.25);
    EXPECT_EQ(withAlpha->alpha.getValue(), 1.0);
}

TEST_F(VectorValues, ARealStateSetsEveryComponentAndOtherStatesGoToTheBaseRule)
{
    auto v2 = make<Vector2d>("Vector2d");
    auto v3 = make<Vector3d>("Vector3d(Real)");
    auto v4 = make<Vector4d>("Vector4d");
    ASSERT_TRUE(load(*v2, "2.0"));
    ASSERT_TRUE(load(*v3, "2.0"));
    ASSERT_TRUE(load(*v4, "2.0"));
    EXPECT_EQ(v2->toString(), "2 2");
    EXPECT_EQ(componentsOf(*v3), (std::vector<double>{2.0, 2.0, 2.0}));
    EXPECT_EQ(componentsOf(*v4), (std::vector<double>(4, 2.0)));

    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(load(*v3, "3"));
    EXPECT_EQ(errors.size(), 1) << "an integer state is no real state";
    EXPECT_EQ(componentsOf(*v3), (std::vector<double>{2.0, 2.0, 2.0}));

    ASSERT_TRUE(load(*v3, "{x = 1.5, z = -4.0}")) << errors.joinIntoString("\n");
    EXPECT_EQ(componentsOf(*v3), (std::vector<double>{1.5, 2.0, -4.0}));
    ASSERT_TRUE(load(*v2, "{0.5, 0.25}"));
    EXPECT_EQ(v2->getVector(), glm::vec2(0.5f, 0.25f));
}

TEST_F(VectorValues, NumericComponentsAndTexts)
{
    Vector2d v2(1.0, 2.0);
    EXPECT_EQ(v2.getNumNumericComponents(), 2);
    EXPECT_EQ(v2.getNumericComponent(0), &v2.x);
    EXPECT_EQ(v2.getNumericComponent(5), &v2.y);
    Vector3d v3(qix::Real::getStaticClass(), 1.0, 2.5, -3.0);
    EXPECT_EQ(v3.getNumericComponent(1), v3.getY());
    EXPECT_EQ(v3.getNumericComponent(2), v3.getZ());
    EXPECT_EQ(v3.getNumericComponent(5), v3.getX());
    Vector4d v4(glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(v4.getNumericComponent(3), &v4.w);
    EXPECT_EQ(v4.getNumericComponent(-1), &v4.x);
    graphics::IVector3d i3(glm::ivec3(7, -8, 9));
    EXPECT_EQ(i3.getNumNumericComponents(), 3);
    EXPECT_EQ(i3.getNumericComponent(5), &i3.x);
    graphics::IVector2d i2(4);
    EXPECT_EQ(i2.getNumericComponent(5), &i2.y);

    EXPECT_EQ(v2.toString(), "1 2");
    EXPECT_EQ(v3.toString(), "1 2.5 -3");
    EXPECT_EQ(v4.toString(), "1 2 3 4");
    EXPECT_EQ(i3.toString(), "7 -8 9");
    EXPECT_EQ(graphics::IVector4d(1, 2, 3, 4).toString(), "1 2 3 4");
}

TEST_F(VectorValues, CopiesAndComparisonsGoMemberByMember)
{
    auto a = make<Vector4d>("Vector4d");
    auto b = make<Vector4d>("Vector4d");
    a->setValues(1.0, 2.0, 3.0, 4.0);
    EXPECT_FALSE(a->equals(*b));
    const uint64_t mark = b->getNumChanges();
    a->copyTo(*b);
    EXPECT_TRUE(a->equals(*b));
    EXPECT_GT(changes(*b, mark), 0) << "the members report to their vector";

    graphics::IVector2d i(3, 4);
    graphics::IVector2d j;
    i.copyTo(j);
    EXPECT_TRUE(i.equals(j));
    EXPECT_EQ(j.getVector(), glm::ivec2(3, 4));

    Vector3d p(qix::Real::getStaticClass(), 1.0, 2.0, 3.0);
    auto q = make<Vector3d>("Vector3d(Real)");
    p.copyTo(*q);
    EXPECT_TRUE(p.equals(*q));
}

TEST_F(VectorValues, TheClassObjectsDeclareTheirMembersAndPresets)
{
    qix::Class* v2 = Vector2d::getStaticClass();
    const qix::StatePtr presets = v2->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->getNumVariables(), 9);
    const char* names[] = {"center", "left",        "topLeft", "top",       "topRight",
                           "right",  "bottomRight", "bottom",  "bottomLeft"};
    const double points[][2] = {{0.5, 0.5}, {0.0, 0.5}, {0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0},
                                {1.0, 0.5}, {1.0, 1.0}, {0.5, 1.0}, {0.0, 1.0}};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(presets->getVariableEntry(i).name, names[i]);
        Vector2d point;
        qix::ExecutionContext context;
        ASSERT_TRUE(point.loadFromState(context, *presets->getVariableEntry(i).state));
        EXPECT_EQ(point.x.getValue(), points[i][0]) << names[i];
        EXPECT_EQ(point.y.getValue(), points[i][1]) << names[i];
    }

    qix::Class* m4 = Matrix4d::getStaticClass();
    EXPECT_EQ(m4->getIntegerAttribute("heightWhenUsedInParameterRow", 0), 70);
    EXPECT_FALSE(m4->getBooleanAttribute("resizableWhenUsedInParameterRow", true));
    EXPECT_EQ(m4->getVariableDeclaration(3)->name, "w");
    EXPECT_EQ(m4->getVariableDeclaration(3)->declaredClass, Vector4d::getStaticClass());
    EXPECT_EQ(Matrix3d::getStaticClass()->getVariableDeclaration(0)->declaredClass, qix::findClass("Vector3d(Real)"));
    EXPECT_EQ(qix::findClass("IVector3d")->getVariableDeclaration(2)->declaredClass, qix::findClass("Integer"));
}

TEST_F(VectorValues, VectorBuffersComeBackFromTheSideFile)
{
    const juce::File folder = makeDirectory();
    auto buffer = make<graphics::Vector3Buffer>("Vector3Buffer");
    ASSERT_NE(buffer.get(), nullptr);
    EXPECT_EQ(buffer->getLayout().numComponents.getValue(), 3u);
    EXPECT_EQ(buffer->getLayout().componentType.getValue(), qix::BufferComponentType::float32);
    EXPECT_EQ(buffer->getStoredElementSize(), 12u);
    buffer->append({0.5f, -1.0f, 2.0f});
    buffer->append({1e30f, 0.0f, -0.25f});

    qix::ExecutionContext context;
    context.addView(new Messages(errors, warnings));
    const juce::File file = folder.getChildFile("points.state");
    ASSERT_TRUE(buffer->saveToFile(context, file));
    EXPECT_EQ(folder.getChildFile("points.state.bin").getSize(), 24);

    auto loaded = make<graphics::Vector3Buffer>("Vector3Buffer");
    ASSERT_TRUE(loaded->loadFromFile(context, file)) << errors.joinIntoString("\n");
    ASSERT_EQ(loaded->size(), 2);
    EXPECT_EQ((*loaded)[1], glm::vec3(1e30f, 0.0f, -0.25f));
    EXPECT_TRUE(loaded->equals(*buffer));

    for (const char* name : {"Vector2Buffer", "Vector4Buffer"})
    {
        auto other = make<qix::ResizableBuffer>(name);
        ASSERT_NE(other.get(), nullptr) << name;
        EXPECT_EQ(other->getStoredElementSize(), name[6] == '2' ? 8u : 16u) << name;
    }
}

TEST_F(MatrixValues, TheDefaultsAreIdentities)
{
    Matrix4d m;
    EXPECT_TRUE(m.isIdentity());
    EXPECT_EQ(m.getMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(m.toString(), "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1");

    auto made = make<Matrix4d>("Matrix4d");
    EXPECT_TRUE(made->isIdentity());
    EXPECT_EQ(save(*made, qix::ExportSkipDefaults), "void");

    Matrix3d m3;
    EXPECT_EQ(m3.getMatrix(), glm::mat3(1.0f));
    EXPECT_EQ(m3.toString(), "1 0 0\n0 1 0\n0 0 1");
    auto made3 = make<Matrix3d>("Matrix3d");
    EXPECT_EQ(made3->getMatrix(), glm::mat3(1.0f));
    EXPECT_EQ(made3->x.getClass(), qix::findClass("Vector3d(Real)"));
    EXPECT_EQ(save(*made3, qix::ExportSkipDefaults), "void");
}

TEST_F(MatrixValues, MembersAreColumns)
{
    const glm::mat4 translation = glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 6.0f, 7.0f));
    Matrix4d m(translation);
    EXPECT_EQ(componentsOf(m.w), (std::vector<double>{5.0, 6.0, 7.0, 1.0}));
    EXPECT_EQ(m.getMatrix(), translation);
    EXPECT_FALSE(m.isIdentity());

    glm::mat3 rotation(0.0f);
    rotation[0] = {0.0f, 1.0f, 0.0f};
    rotation[1] = {-1.0f, 0.0f, 0.0f};
    rotation[2] = {0.0f, 0.0f, 1.0f};
    auto m3 = make<Matrix3d>("Matrix3d");
    m3->setMatrix(rotation);
    EXPECT_EQ(componentsOf(m3->y), (std::vector<double>{-1.0, 0.0, 0.0}));
    EXPECT_EQ(m3->getMatrix(), rotation);
    auto copy = make<Matrix3d>("Matrix3d");
    EXPECT_FALSE(copy->equals(*m3));
    m3->copyTo(*copy);
    EXPECT_TRUE(copy->equals(*m3));
}

TEST_F(MatrixValues, SetMatrixWritesAllComponentsOrNone)
{
    auto m = make<Matrix4d>("Matrix4d");

    // Two elements 1e-5 off: the squares add up to 2e-10, below 1e-9.
    glm::mat4 close(1.0f);
    close[3][0] = 1e-5f;
    close[1][2] = 1e-5f;
    const uint64_t mark = m->getNumChanges();
    ComponentMarks untouched(*m);
    EXPECT_FALSE(m->setMatrix(close)) << "reported as written";
    EXPECT_EQ(changes(*m, mark), 0);
    EXPECT_EQ(untouched.changed(), 0);
    EXPECT_TRUE(m->isIdentity());

    // One element 1e-4 off (1e-8): every component is written, the small
    // difference too; components already equal report nothing.
    glm::mat4 far(1.0f);
    far[3][0] = 1e-4f;
    far[1][2] = 1e-5f;
    ComponentMarks written(*m);
    EXPECT_TRUE(m->setMatrix(far)) << "reported as left alone";
    EXPECT_EQ(written.changed(), 2);
    EXPECT_EQ(m->w.x.getValue(), static_cast<double>(1e-4f));
    EXPECT_EQ(m->y.z.getValue(), static_cast<double>(1e-5f));
    EXPECT_EQ(changes(*m, mark), 2) << "each changed component reports to the matrix";

    // The same matrix again changes nothing.
    ComponentMarks again(*m);
    m->setMatrix(far);
    EXPECT_EQ(again.changed(), 0);
}

TEST_F(MatrixValues, IdentityAndMirroringTests)
{
    glm::mat4 nearlyIdentity(1.0f);
    nearlyIdentity[2][2] = 1.0f + 1e-6f;
    EXPECT_FALSE(Matrix4d(nearlyIdentity).isIdentity());
    glm::mat4 tiny(1.0f);
    tiny[3][1] = 1e-10f;
    EXPECT_TRUE(Matrix4d(tiny).isIdentity());

    const struct
    {
        glm::vec3 scale;
        bool mirroring;
    } cases[] = {{{-1.0f, 1.0f, 1.0f}, true},
                 {{1.0f, 1.0f, 1.0f}, false},
                 {{0.0f, 1.0f, 1.0f}, false},
                 {{-1.0f, -1.0f, 1.0f}, false},
                 {{-1.0f, -1.0f, -1.0f}, true}};
    for (const auto& c : cases)
    {
        const glm::mat4 transform = glm::translate(glm::scale(glm::mat4(1.0f), c.scale), glm::vec3(-9.0f));
        EXPECT_EQ(graphics::isMirroringTransform(transform), c.mirroring);
        EXPECT_EQ(Matrix4d(transform).isMirroringTransform(), c.mirroring);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
