#include <graphics/Vector.h>

#include <graphics/KnownTypeCast.h>
#include <graphics/MemberwiseCopy.h>

#include <qix/core/CachedCast.h>
#include <qix/values/Color.h>
#include <qix/values/GammaCorrection.h>
#include <qix/core/ObjectImporter.h>

#include <array>
#include <typeinfo>

namespace graphics
{
namespace
{
qix::Object* mutableMember(const qix::Object& member)
{
    return const_cast<qix::Object*>(&member);
}

template <class V>
std::array<qix::Object*, 2> members2(V& v)
{
    return {&v.x, &v.y};
}

template <class V>
std::array<qix::Object*, 3> members3(V& v)
{
    return {&v.x, &v.y, &v.z};
}

template <class V>
std::array<qix::Object*, 4> members4(V& v)
{
    return {&v.x, &v.y, &v.z, &v.w};
}

// True when the state is a real: every component takes its value.
bool loadRealState(qix::ObjectImporter& importer, double& value)
{
    const qix::State& state = importer.getCurrentState();
    if (state.getKind() != qix::State::Kind::Real)
        return false;
    value = state.getReal();
    return true;
}

template <class... M>
juce::String joinTexts(const M&... members)
{
    juce::StringArray texts;
    (texts.add(members.toString()), ...);
    return texts.joinIntoString(" ");
}

} // namespace

double getNumberValue(const qix::Object* object)
{
    // Members are plain reals but for vectors of another number class; the
    // matrices of every draw read theirs here.
    const auto* number = castWithKnownType<qix::Number>(object, &typeid(qix::Real));
    return number != nullptr ? number->getNumericValue() : 0.0;
}

// --- Vector2d ---------------------------------------------------------------------------------------

Vector2d::Vector2d() : Vector2d(0.0, 0.0)
{
}

Vector2d::Vector2d(const glm::vec2& v) : Vector2d(v.x, v.y)
{
}

Vector2d::Vector2d(double both) : Vector2d(both, both)
{
}

Vector2d::Vector2d(double xValue, double yValue) : x(xValue), y(yValue)
{
}

glm::vec2 Vector2d::getVector() const
{
    return {static_cast<float>(x.getValue()), static_cast<float>(y.getValue())};
}

void Vector2d::copyTo(qix::Object& target) const
{
    copyMembers<Vector2d, 2>(*this, target, &members2<Vector2d>);
}

bool Vector2d::equals(const qix::Object& other) const
{
    const auto* o = dynamic_cast<const Vector2d*>(&other);
    return o != nullptr && x.equals(o->x) && y.equals(o->y);
}

juce::String Vector2d::toString() const
{
    return joinTexts(x, y);
}

bool Vector2d::load(qix::ObjectImporter& importer)
{
    double value = 0.0;
    if (!loadRealState(importer, value))
        return qix::Object::load(importer);
    x.setValue(value, true);
    y.setValue(value, true);
    return true;
}

qix::Object* Vector2d::getNumericComponent(int index) const
{
    return mutableMember(index == 0 ? x : y);
}

// --- Vector3d ---------------------------------------------------------------------------------------

Vector3d::Vector3d(qix::Class* numberClass, double xValue, double yValue, double zValue)
{
    qix::Class* realClass = numberClass != nullptr ? numberClass : qix::Real::getStaticClass();
    createMissingMembers(realClass);
    setMember(0, xValue, false);
    setMember(1, yValue, false);
    setMember(2, zValue, false);
    if (realClass != nullptr && Vector3d::getStaticClass() != nullptr)
        if (qix::Class* generated = qix::findTemplateClass("Vector3d", realClass))
            setClass(generated);
}

qix::Object* Vector3d::member(int index) const
{
    if (members[0].get() == nullptr || members[1].get() == nullptr || members[2].get() == nullptr)
        ensureMembers();
    return members[index].get();
}

qix::Object* Vector3d::getXConst() const
{
    return member(0);
}

qix::Object* Vector3d::getYConst() const
{
    return member(1);
}

qix::Object* Vector3d::getZConst() const
{
    return member(2);
}

void Vector3d::ensureMembers() const
{
    const qix::Class* c = getClass();
    createMissingMembers(c != nullptr ? c->getClassAttribute("real") : nullptr);
}

void Vector3d::createMissingMembers(qix::Class* numberClass) const
{
    for (auto& holder : members)
    {
        if (holder.get() != nullptr)
            continue;
        qix::Object* created = numberClass != nullptr ? numberClass->createObject(nullptr) : nullptr;
        if (created == nullptr && qix::Real::getStaticClass() != nullptr)
            created = qix::Real::getStaticClass()->createObject(nullptr);
        if (created == nullptr)
            created = new qix::Real();
        holder.set(created, const_cast<Vector3d*>(this));
    }
}

void Vector3d::setMember(int index, double value, bool notify)
{
    qix::Object* m = member(index);
    if (auto* real = dynamic_cast<qix::Real*>(m))
        real->setValue(value, notify);
    else if (auto* integer = dynamic_cast<qix::Integer*>(m))
        integer->setValue(qix::roundToInt32(value), notify);
    else if (auto* number = dynamic_cast<qix::Number*>(m))
        number->setNumericValue(value);
}

void Vector3d::setValues(double xValue, double yValue, double zValue)
{
    setMember(0, xValue, true);
    setMember(1, yValue, true);
    setMember(2, zValue, true);
}

void Vector3d::setVector(const glm::vec3& v, bool notify)
{
    for (int i = 0; i < 3; ++i)
        setMember(i, static_cast<double>(v[i]), notify);
}

glm::vec3 Vector3d::getVector() const
{
    return {static_cast<float>(getValue(0)), static_cast<float>(getValue(1)), static_cast<float>(getValue(2))};
}

double Vector3d::getValue(int index) const
{
    return getNumberValue(member(index));
}

void Vector3d::setClass(qix::Class* classObject)
{
    qix::Object::setClass(classObject);
    ensureMembers();
}

bool Vector3d::canAssignTo(const qix::Object& target) const
{
    const qix::Class* colorClass = qix::Color::getStaticClass();
    if (colorClass != nullptr && target.getClass() == colorClass)
        return true;
    return qix::Object::canAssignTo(target);
}

void Vector3d::assignTo(qix::Object& target) const
{
    if (auto* color = dynamic_cast<qix::Color*>(&target))
    {
        color->setRGB(getValue(0), getValue(1), getValue(2));
        return;
    }
    if (auto* gamma = dynamic_cast<qix::GammaCorrection*>(&target))
    {
        // The channels are non-negative reals: a negative value becomes 0.
        gamma->red.setNumericValue(getValue(0));
        gamma->green.setNumericValue(getValue(1));
        gamma->blue.setNumericValue(getValue(2));
        return;
    }
    qix::Object::assignTo(target);
}

bool Vector3d::canConvertFrom(const qix::Object& source) const
{
    return dynamic_cast<const Vector3d*>(&source) != nullptr || dynamic_cast<const qix::Number*>(&source) != nullptr
           || dynamic_cast<const qix::Color*>(&source) != nullptr;
}

void Vector3d::convertFrom(const qix::Object& source)
{
    if (const auto* v = dynamic_cast<const Vector3d*>(&source))
        setValues(throughSinglePrecision(v->getValue(0)), throughSinglePrecision(v->getValue(1)),
                  throughSinglePrecision(v->getValue(2)));
    else if (const auto* number = dynamic_cast<const qix::Number*>(&source))
    {
        const double value = throughSinglePrecision(number->getNumericValue());
        setValues(value, value, value);
    }
    else if (const auto* color = dynamic_cast<const qix::Color*>(&source))
        setValues(color->red.getValue(), color->green.getValue(), color->blue.getValue());
    else if (const auto* shift = dynamic_cast<const qix::ColorShift*>(&source))
        setValues(shift->cyanRed.getValue(), shift->magentaGreen.getValue(), shift->yellowBlue.getValue());
}

juce::String Vector3d::toString() const
{
    return joinTexts(*member(0), *member(1), *member(2));
}

bool Vector3d::load(qix::ObjectImporter& importer)
{
    double value = 0.0;
    if (!loadRealState(importer, value))
        return qix::Object::load(importer);
    setValues(value, value, value);
    return true;
}

qix::Object* Vector3d::getNumericComponent(int index) const
{
    return member(index == 1 ? 1 : index == 2 ? 2 : 0);
}

// --- the "Vector3d" generator ------------------------------------------------------------------------

class Vector3dClassGenerator::Vector3dClass : public qix::TemplateGeneratedClass
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("Vector3d"); }
    qix::Object* createInstance() const override { return new Vector3d(); }

    void declareVariables(qix::ExecutionContext& context) override
    {
        for (const char* name : {"x", "y", "z"})
            declareVariable(context, "real", name, false);
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        const qix::Class* base = getBaseClassIfKnown();
        const int inherited = base != nullptr ? base->getNumVariables() : 0;
        if (index < inherited)
            return qix::Class::getVariable(instance, index);
        auto* vector = dynamic_cast<Vector3d*>(instance);
        if (vector == nullptr || index - inherited > 2)
            return nullptr;
        return vector->getNumericComponent(index - inherited);
    }
};

qix::ClassGenerator* createVector3dClassGenerator()
{
    return new Vector3dClassGenerator();
}

qix::TemplateGeneratedClass* Vector3dClassGenerator::createClass()
{
    return new Vector3dClass();
}

void Vector3dClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("real", "Object");
}

// --- Vector4d ---------------------------------------------------------------------------------------

Vector4d::Vector4d() : Vector4d(0.0, 0.0, 0.0, 0.0)
{
}

Vector4d::Vector4d(const glm::vec4& v) : Vector4d(v.x, v.y, v.z, v.w)
{
}

Vector4d::Vector4d(double all) : Vector4d(all, all, all, all)
{
}

Vector4d::Vector4d(double xValue, double yValue, double zValue, double wValue)
    : x(xValue), y(yValue), z(zValue), w(wValue)
{
}

void Vector4d::setValues(double xValue, double yValue, double zValue, double wValue)
{
    x.setValue(xValue, true);
    y.setValue(yValue, true);
    z.setValue(zValue, true);
    w.setValue(wValue, true);
}

void Vector4d::setVector(const glm::vec4& v)
{
    setValues(v.x, v.y, v.z, v.w);
}

glm::vec4 Vector4d::getVector() const
{
    return {static_cast<float>(x.getValue()), static_cast<float>(y.getValue()), static_cast<float>(z.getValue()),
            static_cast<float>(w.getValue())};
}

void Vector4d::copyTo(qix::Object& target) const
{
    copyMembers<Vector4d, 4>(*this, target, &members4<Vector4d>);
}

bool Vector4d::canAssignTo(const qix::Object& target) const
{
    const qix::Class* colorClass = qix::ColorWithAlpha::getStaticClass();
    if (colorClass != nullptr && target.getClass() == colorClass)
        return true;
    return qix::Object::canAssignTo(target);
}

void Vector4d::assignTo(qix::Object& target) const
{
    if (auto* color = dynamic_cast<qix::ColorWithAlpha*>(&target))
    {
        color->setValue(x.getValue(), y.getValue(), z.getValue(), w.getValue());
        return;
    }
    qix::Object::assignTo(target);
}

// Colours reach vec4 uniforms this way on every draw.
bool Vector4d::canConvertFrom(const qix::Object& source) const
{
    return qix::cachedDynamicCast<const qix::Number>(&source) != nullptr
           || qix::cachedDynamicCast<const Vector2d>(&source) != nullptr
           || qix::cachedDynamicCast<const Vector3d>(&source) != nullptr
           || qix::cachedDynamicCast<const qix::ColorWithAlpha>(&source) != nullptr;
}

void Vector4d::convertFrom(const qix::Object& source)
{
    if (const auto* number = qix::cachedDynamicCast<const qix::Number>(&source))
    {
        const double value = throughSinglePrecision(number->getNumericValue());
        setValues(value, value, value, value);
    }
    else if (const auto* v2 = qix::cachedDynamicCast<const Vector2d>(&source))
        setValues(throughSinglePrecision(v2->x.getValue()), throughSinglePrecision(v2->y.getValue()), 1.0, 1.0);
    else if (const auto* v3 = qix::cachedDynamicCast<const Vector3d>(&source))
        setValues(throughSinglePrecision(v3->getValue(0)), throughSinglePrecision(v3->getValue(1)),
                  throughSinglePrecision(v3->getValue(2)), 1.0);
    else if (const auto* color = qix::cachedDynamicCast<const qix::ColorWithAlpha>(&source))
        setValues(color->red.getValue(), color->green.getValue(), color->blue.getValue(), color->alpha.getValue());
}

bool Vector4d::equals(const qix::Object& other) const
{
    const auto* o = dynamic_cast<const Vector4d*>(&other);
    return o != nullptr && x.equals(o->x) && y.equals(o->y) && z.equals(o->z) && w.equals(o->w);
}

juce::String Vector4d::toString() const
{
    return joinTexts(x, y, z, w);
}

bool Vector4d::load(qix::ObjectImporter& importer)
{
    double value = 0.0;
    if (!loadRealState(importer, value))
        return qix::Object::load(importer);
    setValues(value, value, value, value);
    return true;
}

qix::Object* Vector4d::getNumericComponent(int index) const
{
    switch (index)
    {
        case 1: return mutableMember(y);
        case 2: return mutableMember(z);
        case 3: return mutableMember(w);
        default: return mutableMember(x);
    }
}

// --- integer vectors --------------------------------------------------------------------------------

IVector2d::IVector2d() : IVector2d(0, 0)
{
}
IVector2d::IVector2d(const glm::ivec2& v) : IVector2d(v.x, v.y)
{
}
IVector2d::IVector2d(int both) : IVector2d(both, both)
{
}
IVector2d::IVector2d(int xValue, int yValue) : x(xValue), y(yValue)
{
}

void IVector2d::copyTo(qix::Object& target) const
{
    copyMembers<IVector2d, 2>(*this, target, &members2<IVector2d>);
}

bool IVector2d::equals(const qix::Object& other) const
{
    const auto* o = dynamic_cast<const IVector2d*>(&other);
    return o != nullptr && x.equals(o->x) && y.equals(o->y);
}

juce::String IVector2d::toString() const
{
    return joinTexts(x, y);
}

qix::Object* IVector2d::getNumericComponent(int index) const
{
    return mutableMember(index == 0 ? x : y);
}

IVector3d::IVector3d() : IVector3d(0, 0, 0)
{
}
IVector3d::IVector3d(const glm::ivec3& v) : IVector3d(v.x, v.y, v.z)
{
}
IVector3d::IVector3d(int all) : IVector3d(all, all, all)
{
}
IVector3d::IVector3d(int xValue, int yValue, int zValue) : x(xValue), y(yValue), z(zValue)
{
}

void IVector3d::copyTo(qix::Object& target) const
{
    copyMembers<IVector3d, 3>(*this, target, &members3<IVector3d>);
}

bool IVector3d::equals(const qix::Object& other) const
{
    const auto* o = dynamic_cast<const IVector3d*>(&other);
    return o != nullptr && x.equals(o->x) && y.equals(o->y) && z.equals(o->z);
}

juce::String IVector3d::toString() const
{
    return joinTexts(x, y, z);
}

qix::Object* IVector3d::getNumericComponent(int index) const
{
    return mutableMember(index == 1 ? y : index == 2 ? z : x);
}

IVector4d::IVector4d() : IVector4d(0, 0, 0, 0)
{
}
IVector4d::IVector4d(const glm::ivec4& v) : IVector4d(v.x, v.y, v.z, v.w)
{
}
IVector4d::IVector4d(int all) : IVector4d(all, all, all, all)
{
}
IVector4d::IVector4d(int xValue, int yValue, int zValue, int wValue) : x(xValue), y(yValue), z(zValue), w(wValue)
{
}

void IVector4d::copyTo(qix::Object& target) const
{
    copyMembers<IVector4d, 4>(*this, target, &members4<IVector4d>);
}

bool IVector4d::equals(const qix::Object& other) const
{
    const auto* o = dynamic_cast<const IVector4d*>(&other);
    return o != nullptr && x.equals(o->x) && y.equals(o->y) && z.equals(o->z) && w.equals(o->w);
}

juce::String IVector4d::toString() const
{
    return joinTexts(x, y, z, w);
}

qix::Object* IVector4d::getNumericComponent(int index) const
{
    switch (index)
    {
        case 1: return mutableMember(y);
        case 2: return mutableMember(z);
        case 3: return mutableMember(w);
        default: return mutableMember(x);
    }
}
} // namespace graphics
