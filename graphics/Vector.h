#pragma once

#include <qix/Buffer.h>
#include <qix/ClassRegistry.h>
#include <qix/Integer.h>
#include <qix/Real.h>
#include <qix/VariableHolder.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace graphics
{
// Two real components; member values are doubles, the rendering side reads
// them in single precision.
class Vector2d : public qix::Object
{
    QIX_OBJECT(Vector2d)

public:
    Vector2d();
    explicit Vector2d(const glm::vec2& v);
    explicit Vector2d(double both);
    Vector2d(double xValue, double yValue);

    qix::Real x, y;

    glm::vec2 getVector() const;

    void copyTo(qix::Object& target) const override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;
    bool load(qix::ObjectImporter& importer) override;
    int getNumNumericComponents() const override { return 2; }
    qix::Object* getNumericComponent(int index) const override;
};

// Three components of a number class chosen per class: the class attribute
// "real" of the object's class, else qix::Real. The plain class declares no
// members; the generated classes "Vector3d(X)" declare x, y and z of class X.
// Members are created when the class is set or on first access.
class Vector3d : public qix::Object
{
    QIX_OBJECT(Vector3d)

public:
    Vector3d() = default;
    // Members of the number class (qix::Real when none), class "Vector3d(X)".
    Vector3d(qix::Class* numberClass, double xValue, double yValue, double zValue);

    qix::Object* getX() { return getXConst(); }
    qix::Object* getY() { return getYConst(); }
    qix::Object* getZ() { return getZConst(); }
    qix::Object* getXConst() const;
    qix::Object* getYConst() const;
    qix::Object* getZConst() const;
    void ensureMembers() const;

    // Each member with change notification.
    void setValues(double xValue, double yValue, double zValue);
    void setVector(const glm::vec3& v, bool notify);
    glm::vec3 getVector() const;
    double getValue(int index) const;

    void setClass(qix::Class* classObject) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    juce::String toString() const override;
    bool load(qix::ObjectImporter& importer) override;
    int getNumNumericComponents() const override { return 3; }
    qix::Object* getNumericComponent(int index) const override;

private:
    mutable qix::VariableHolder members[3];

    qix::Object* member(int index) const;
    void createMissingMembers(qix::Class* numberClass) const;
    void setMember(int index, double value, bool notify);
};

// The generator of the classes "Vector3d(X)", X being the class of the components.
class Vector3dClassGenerator : public qix::TemplateClassGenerator
{
public:
    class Vector3dClass;

    qix::TemplateGeneratedClass* createClass() override;
    void declareParameters(qix::ExecutionContext& context) override;
};

class Vector4d : public qix::Object
{
    QIX_OBJECT(Vector4d)

public:
    Vector4d();
    explicit Vector4d(const glm::vec4& v);
    explicit Vector4d(double all);
    Vector4d(double xValue, double yValue, double zValue, double wValue);

    qix::Real x, y, z, w;

    // Each member with change notification.
    void setValues(double xValue, double yValue, double zValue, double wValue);
    void setVector(const glm::vec4& v);
    glm::vec4 getVector() const;

    void copyTo(qix::Object& target) const override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;
    bool load(qix::ObjectImporter& importer) override;
    int getNumNumericComponents() const override { return 4; }
    qix::Object* getNumericComponent(int index) const override;

private:
    void adoptMembers();
};

class IVector2d : public qix::Object
{
    QIX_OBJECT(IVector2d)

public:
    IVector2d();
    explicit IVector2d(const glm::ivec2& v);
    explicit IVector2d(int both);
    IVector2d(int xValue, int yValue);

    qix::Integer x, y;

    glm::ivec2 getVector() const { return {x.getValue(), y.getValue()}; }

    void copyTo(qix::Object& target) const override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;
    int getNumNumericComponents() const override { return 2; }
    qix::Object* getNumericComponent(int index) const override;
};

class IVector3d : public qix::Object
{
    QIX_OBJECT(IVector3d)

public:
    IVector3d();
    explicit IVector3d(const glm::ivec3& v);
    explicit IVector3d(int all);
    IVector3d(int xValue, int yValue, int zValue);

    qix::Integer x, y, z;

    glm::ivec3 getVector() const { return {x.getValue(), y.getValue(), z.getValue()}; }

    void copyTo(qix::Object& target) const override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;
    int getNumNumericComponents() const override { return 3; }
    qix::Object* getNumericComponent(int index) const override;
};

class IVector4d : public qix::Object
{
    QIX_OBJECT(IVector4d)

public:
    IVector4d();
    explicit IVector4d(const glm::ivec4& v);
    explicit IVector4d(int all);
    IVector4d(int xValue, int yValue, int zValue, int wValue);

    qix::Integer x, y, z, w;

    glm::ivec4 getVector() const { return {x.getValue(), y.getValue(), z.getValue(), w.getValue()}; }

    void copyTo(qix::Object& target) const override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;
    int getNumNumericComponents() const override { return 4; }
    qix::Object* getNumericComponent(int index) const override;
};

// Contiguous single-precision vectors in the core buffer layout.
using Vector2Buffer = qix::VectorBuffer<glm::vec2, 2, qix::BufferComponentType::float32>;
using Vector3Buffer = qix::VectorBuffer<glm::vec3, 3, qix::BufferComponentType::float32>;
using Vector4Buffer = qix::VectorBuffer<glm::vec4, 4, qix::BufferComponentType::float32>;

// The numeric value of a number object, 0 for anything else.
double getNumberValue(const qix::Object* object);
// A double as the nearest single-precision value, back in double precision.
inline double throughSinglePrecision(double value)
{
    return static_cast<double>(static_cast<float>(value));
}
} // namespace graphics
