#pragma once

#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/Real.h>
#include <qix/VariableHolder.h>

namespace kavel
{
// A value of some value class with its speed per second, of the same class.
// The classes "ObjectAndSpeed(X)" declare them as members value and speed.
class ObjectAndSpeed : public qix::Object
{
public:
    ObjectAndSpeed() = default;
    // Takes both objects.
    ObjectAndSpeed(qix::Object* value, qix::Object* speed);

    qix::Object* getValue() const noexcept { return valueHolder.get(); }
    qix::Object* getSpeed() const noexcept { return speedHolder.get(); }
    // Takes both objects; the previous ones are deleted.
    void setValueAndSpeed(qix::Object* value, qix::Object* speed);
    qix::Class* getValueClass() const;

    // Both back to their class's default.
    void reset();
    // target := value + speed * dt, component by component (a value with
    // speed receives it in its value).
    void extrapolate(double dt, qix::Object& target) const;

    void setClass(qix::Class* classObject) override;
    juce::String toString() const override;
    bool equals(const qix::Object& other) const override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    // The generated classes' members: value, speed.
    qix::Object* getGeneratedVariable(int index) const;

protected:
    // "<value> degrees +<speed> degrees/s", with the unit given.
    juce::String toStringWithUnit(const juce::String& unit) const;

private:
    qix::VariableHolder valueHolder;
    qix::VariableHolder speedHolder;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ObjectAndSpeed, Object, .attributes = {{"friendlyName", "\"Position and Speed\""}, {"learnable", "True"}},
              .templates = {{.name = "ObjectAndSpeed", .create = &createGenerator}})
};

bool isObjectAndSpeed(const qix::Object* object);

// The concrete classes "ObjectAndSpeed(T)": a zero T as value and speed.
template <class T>
class ValueAndSpeed : public ObjectAndSpeed
{
public:
    ValueAndSpeed() : ObjectAndSpeed(new T(), new T()) {}
};

// The class object of a concrete value with speed, whose base is the generated class.
template <class T>
class ValueAndSpeedClass : public qix::DeclaredClass<T>
{
public:
    explicit ValueAndSpeedClass(const char* valueClass)
        : baseExpression(juce::String("ObjectAndSpeed(") + valueClass + ")")
    {
    }
    qix::Class* getBaseClass() override { return this->resolveClassExpression(baseExpression); }

private:
    const juce::String baseExpression;
};

class RealAndSpeed : public ValueAndSpeed<qix::Real>
{
public:
    static qix::Class* createRealAndSpeedClass() { return new ValueAndSpeedClass<RealAndSpeed>("Real"); }
    QIX_CLASS(RealAndSpeed, ObjectAndSpeed)
};

class Position3dAndSpeed : public ValueAndSpeed<Position3d>
{
public:
    static qix::Class* createPosition3dAndSpeedClass()
    {
        return new ValueAndSpeedClass<Position3dAndSpeed>("Position3d");
    }
    QIX_CLASS(Position3dAndSpeed, ObjectAndSpeed)
};

class MetersAndSpeed : public ValueAndSpeed<qix::Meters>
{
public:
    juce::String toString() const override { return toStringWithUnit("m"); }
    static qix::Class* createMetersAndSpeedClass() { return new ValueAndSpeedClass<MetersAndSpeed>("Meters"); }
    QIX_CLASS(MetersAndSpeed, ObjectAndSpeed)
};

class AngleAndSpeed : public ValueAndSpeed<qix::Angle>
{
public:
    juce::String toString() const override { return toStringWithUnit("degrees"); }
    static qix::Class* createAngleAndSpeedClass() { return new ValueAndSpeedClass<AngleAndSpeed>("Angle"); }
    QIX_CLASS(AngleAndSpeed, ObjectAndSpeed)
};

class Rotation3dAndSpeed : public ValueAndSpeed<EulerAngles>
{
public:
    static qix::Class* createRotation3dAndSpeedClass()
    {
        return new ValueAndSpeedClass<Rotation3dAndSpeed>("EulerAngles");
    }
    QIX_CLASS(Rotation3dAndSpeed, ObjectAndSpeed)
};
} // namespace kavel
