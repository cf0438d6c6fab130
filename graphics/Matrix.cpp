#include <graphics/Matrix.h>

#include <graphics/MemberwiseCopy.h>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <array>
#include <cmath>

namespace graphics
{
namespace
{
// The Matrix3d columns are "Vector3d(Real)" values.
qix::Class* realClass()
{
    return qix::Real::getStaticClass();
}

std::array<qix::Object*, 3> columnsOf3(Matrix3d& m)
{
    return {&m.x, &m.y, &m.z};
}

std::array<qix::Object*, 4> columnsOf4(Matrix4d& m)
{
    return {&m.x, &m.y, &m.z, &m.w};
}
} // namespace

// --- Matrix3d ---------------------------------------------------------------------------------------

Matrix3d::Matrix3d() : x(realClass(), 1.0, 0.0, 0.0), y(realClass(), 0.0, 1.0, 0.0), z(realClass(), 0.0, 0.0, 1.0)
{
}

Matrix3d::Matrix3d(const glm::mat3& m) : Matrix3d()
{
    setMatrix(m);
}

glm::mat3 Matrix3d::getMatrix() const
{
    return glm::mat3(x.getVector(), y.getVector(), z.getVector());
}

void Matrix3d::setMatrix(const glm::mat3& m)
{
    x.setVector(m[0], true);
    y.setVector(m[1], true);
    z.setVector(m[2], true);
}

void Matrix3d::copyTo(qix::Object& target) const
{
    copyMembers(*this, target, &columnsOf3);
}

bool Matrix3d::equals(const qix::Object& other) const
{
    const auto* o = dynamic_cast<const Matrix3d*>(&other);
    return o != nullptr && x.equals(o->x) && y.equals(o->y) && z.equals(o->z);
}

juce::String Matrix3d::toString() const
{
    return x.toString() + "\n" + y.toString() + "\n" + z.toString();
}

// --- Matrix4d ---------------------------------------------------------------------------------------

Matrix4d::Matrix4d() : Matrix4d(glm::mat4(1.0f))
{
}

// The columns are built with their values, so nobody is told of them.
Matrix4d::Matrix4d(const glm::mat4& m) : x(m[0]), y(m[1]), z(m[2]), w(m[3])
{
}

namespace
{
// A column as Vector4d::getVector gives it, read here without a call: every
// draw reads the matrices of its uniform block.
glm::vec4 columnOf(const Vector4d& column)
{
    return {static_cast<float>(column.x.getValue()), static_cast<float>(column.y.getValue()),
            static_cast<float>(column.z.getValue()), static_cast<float>(column.w.getValue())};
}
} // namespace

glm::mat4 Matrix4d::getMatrix() const
{
    return glm::mat4(columnOf(x), columnOf(y), columnOf(z), columnOf(w));
}

bool Matrix4d::setMatrix(const glm::mat4& m)
{
    const Vector4d* const columns[4] = {&x, &y, &z, &w};
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        glm::vec4 d = columnOf(*columns[i]) - m[i];
        d *= d;
        sum += d.x + d.y + d.z + d.w;
    }
    if (sum < 1e-9f)
        return false;
    // The components are plain reals (their class is known here, so each
    // write is called directly): one already holding its new value changes
    // nothing and tells nobody.
    const auto write = [](Vector4d& column, const glm::vec4& value) {
        column.x.qix::Real::setValue(static_cast<double>(value.x), true);
        column.y.qix::Real::setValue(static_cast<double>(value.y), true);
        column.z.qix::Real::setValue(static_cast<double>(value.z), true);
        column.w.qix::Real::setValue(static_cast<double>(value.w), true);
    };
    write(x, m[0]);
    write(y, m[1]);
    write(z, m[2]);
    write(w, m[3]);
    return true;
}

bool Matrix4d::isIdentity() const
{
    const glm::mat4 m = getMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const float expected = i == j ? 1.0f : 0.0f;
            if (std::fabs(m[i][j] - expected) > 1e-9f)
                return false;
        }
    return true;
}

bool Matrix4d::isMirroringTransform() const
{
    return graphics::isMirroringTransform(getMatrix());
}

void Matrix4d::copyTo(qix::Object& target) const
{
    copyMembers(*this, target, &columnsOf4);
}

bool Matrix4d::equals(const qix::Object& other) const
{
    const auto* o = dynamic_cast<const Matrix4d*>(&other);
    return o != nullptr && x.equals(o->x) && y.equals(o->y) && z.equals(o->z) && w.equals(o->w);
}

juce::String Matrix4d::toString() const
{
    return x.toString() + "\n" + y.toString() + "\n" + z.toString() + "\n" + w.toString();
}

bool isMirroringTransform(const glm::mat4& m)
{
    return glm::determinant(glm::mat3(m)) < 0.0f;
}
} // namespace graphics
