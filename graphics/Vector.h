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
// Nine points of the unit square; y grows downwards.
inline constexpr const char* vector2dPresets = "{\n"
                                               "center = {x=0.5, y=0.5},\n"
                                               "left = {x=0.0, y=0.5},\n"
                                               "topLeft = {x=0.0, y=0.0},\n"
                                               "top = {x=0.5, y=0.0},\n"
                                               "topRight = {x=1.0, y=0.0},\n"
                                               "right = {x=1.0, y=0.5},\n"
                                               "bottomRight = {x=1.0, y=1.0},\n"
                                               "bottom = {x=0.5, y=1.0},\n"
                                               "bottomLeft = {x=0.0, y=1.0}\n"
                                               "}";

// The generator of the classes "Vector3d(X)" (see Vector3dClassGenerator).
qix::ClassGenerator* createVector3dClassGenerator();

// Two real components; member values are doubles, the rendering side reads
// them in single precision.
class Vector2d : public qix::Object
{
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

    QIX_CLASS(Vector2d, Object, .attributes = {{"presets", vector2dPresets}},
              .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}})
};

// Three components of a number class chosen per class: the class attribute
// "real" of the object's class, else qix::Real. The plain class declares no
// members; the generated classes "Vector3d(X)" declare x, y and z of class X.
// Members are created when the class is set or on first access.
class Vector3d : public qix::Object
{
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

    QIX_CLASS(Vector3d, Object, .templates = {{.name = "Vector3d", .create = &createVector3dClassGenerator}})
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

    QIX_CLASS(Vector4d, Object, .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}, {QIX_MEMBER(z)}, {QIX_MEMBER(w)}})
};

class IVector2d : public qix::Object
{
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

    QIX_CLASS(IVector2d, Object, .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}})
};

class IVector3d : public qix::Object
{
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

    QIX_CLASS(IVector3d, Object, .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}, {QIX_MEMBER(z)}})
};

class IVector4d : public qix::Object
{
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

    QIX_CLASS(IVector4d, Object, .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}, {QIX_MEMBER(z)}, {QIX_MEMBER(w)}})
};

// Contiguous single-precision vectors in the core buffer layout.
} // namespace graphics

template <>
struct qix::VectorBufferClassName<glm::vec2, 2, qix::BufferComponentType::float32>
{
    static const char* get() { return "Vector2Buffer"; }
};
template <>
struct qix::VectorBufferClassName<glm::vec3, 3, qix::BufferComponentType::float32>
{
    static const char* get() { return "Vector3Buffer"; }
};
template <>
struct qix::VectorBufferClassName<glm::vec4, 4, qix::BufferComponentType::float32>
{
    static const char* get() { return "Vector4Buffer"; }
};

namespace graphics
{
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
