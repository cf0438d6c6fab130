#include <KavelSDK/Type/ObjectAndSpeed.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/ObjectConverter.h>

#include <algorithm>

namespace kavel
{
namespace
{
void convert(const qix::Object& source, qix::Object& target)
{
    qix::ObjectConverters::getInstance().convert(source, target);
}

bool sameClass(const qix::Object* a, const qix::Object& b)
{
    return a != nullptr && a->getClass() == b.getClass();
}

// The classes "ObjectAndSpeed(X)": members value and speed of the class X,
// the parameter "type".
class ObjectAndSpeedClassGenerator : public qix::TemplateClassGenerator
{
public:
    class GeneratedClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override { return resolveClassExpression("Object"); }
        qix::Object* createInstance() const override { return new ObjectAndSpeed(); }

        void declareVariables(qix::ExecutionContext& context) override
        {
            declareVariable(context, "type", "value", false, {});
            declareVariable(context, "type", "speed", false, {});
        }

        qix::Object* getVariable(qix::Object* instance, int index) const override
        {
            auto* value = dynamic_cast<ObjectAndSpeed*>(instance);
            return value != nullptr ? value->getGeneratedVariable(index) : nullptr;
        }
    };

    qix::TemplateGeneratedClass* createClass() override { return new GeneratedClass(); }
    void declareParameters(qix::ExecutionContext& /*context*/) override { declareParameter("type", "Object"); }
};
} // namespace

qix::ClassGenerator* ObjectAndSpeed::createGenerator()
{
    return new ObjectAndSpeedClassGenerator();
}

bool isObjectAndSpeed(const qix::Object* object)
{
    return dynamic_cast<const ObjectAndSpeed*>(object) != nullptr;
}

ObjectAndSpeed::ObjectAndSpeed(qix::Object* value, qix::Object* speed)
{
    setValueAndSpeed(value, speed);
}

void ObjectAndSpeed::setValueAndSpeed(qix::Object* value, qix::Object* speed)
{
    valueHolder.set(value, this);
    speedHolder.set(speed, this);
}

qix::Object* ObjectAndSpeed::getGeneratedVariable(int index) const
{
    return index == 0 ? getValue() : index == 1 ? getSpeed() : nullptr;
}

qix::Class* ObjectAndSpeed::getValueClass() const
{
    if (getValue() != nullptr)
        return getValue()->getClass();
    const qix::Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("type") : nullptr;
}

void ObjectAndSpeed::setClass(qix::Class* classObject)
{
    Object::setClass(classObject);
    if (getValue() != nullptr && getSpeed() != nullptr)
        return;
    const qix::Class* c = getClassIfKnown();
    qix::Class* valueClass = c != nullptr ? c->getClassAttribute("type") : nullptr;
    if (valueClass == nullptr)
        return;
    setValueAndSpeed(valueClass->createObject(nullptr), valueClass->createObject(nullptr));
}

void ObjectAndSpeed::reset()
{
    if (getValue() == nullptr || getSpeed() == nullptr)
        return;
    if (qix::Object* prototype = getValue()->getClass()->getPrototype())
        prototype->copyTo(*getValue());
    if (qix::Object* prototype = getSpeed()->getClass()->getPrototype())
        prototype->copyTo(*getSpeed());
}

void ObjectAndSpeed::extrapolate(double dt, qix::Object& target) const
{
    const qix::Object* value = getValue();
    const qix::Object* speed = getSpeed();
    qix::Object* written = &target;
    if (auto* other = dynamic_cast<ObjectAndSpeed*>(&target))
        written = other->getValue();
    if (value == nullptr || speed == nullptr || written == nullptr)
        return;
    const int count = std::min(value->getNumNumericComponents(), written->getNumNumericComponents());
    for (int i = 0; i < count; ++i)
        setNumber(written->getNumericComponent(i),
                  getNumber(value->getNumericComponent(i)) + getNumber(speed->getNumericComponent(i)) * dt, true);
}

juce::String ObjectAndSpeed::toString() const
{
    const auto text = [](const qix::Object* o) { return o != nullptr ? o->toString() : juce::String(); };
    return "value: " + text(getValue()) + " - speed: " + text(getSpeed());
}

juce::String ObjectAndSpeed::toStringWithUnit(const juce::String& unit) const
{
    const auto text = [](const qix::Object* o) { return o != nullptr ? o->toString() : juce::String(); };
    const char* sign = getNumber(getSpeed()) >= 0.0 ? "+" : "-";
    return text(getValue()) + " " + unit + " " + sign + text(getSpeed()) + " " + unit + "/s";
}

bool ObjectAndSpeed::equals(const qix::Object& other) const
{
    if (&other == this)
        return true;
    const auto* o = dynamic_cast<const ObjectAndSpeed*>(&other);
    if (o == nullptr || getValue() == nullptr || getSpeed() == nullptr || o->getValue() == nullptr
        || o->getSpeed() == nullptr)
        return false;
    return getValue()->equals(*o->getValue()) && getSpeed()->equals(*o->getSpeed());
}

bool ObjectAndSpeed::canAssignTo(const qix::Object& target) const
{
    if (sameClass(getValue(), target) || isObjectAndSpeed(&target))
        return true;
    if (getValue() != nullptr && getValue()->canAssignTo(target))
        return true;
    return Object::canAssignTo(target);
}

void ObjectAndSpeed::assignTo(qix::Object& target) const
{
    const qix::Object* value = getValue();
    if (sameClass(value, target))
        return value->copyTo(target);
    if (auto* other = dynamic_cast<ObjectAndSpeed*>(&target))
    {
        if (other->getValue() != nullptr && other->getSpeed() != nullptr && value != nullptr && getSpeed() != nullptr
            && value->canAssignTo(*other->getValue()))
        {
            convert(*value, *other->getValue());
            convert(*getSpeed(), *other->getSpeed());
        }
        else
            other->setValueAndSpeed(value != nullptr ? value->clone() : nullptr,
                                    getSpeed() != nullptr ? getSpeed()->clone() : nullptr);
        return;
    }
    if (value != nullptr && value->canAssignTo(target))
        return value->assignTo(target);
    convert(*this, target);
}

bool ObjectAndSpeed::canConvertFrom(const qix::Object& source) const
{
    return sameClass(getValue(), source) || isObjectAndSpeed(&source)
           || (getValue() != nullptr && source.canAssignTo(*getValue()));
}

void ObjectAndSpeed::convertFrom(const qix::Object& source)
{
    qix::Object* value = getValue();
    if (sameClass(value, source))
        return source.copyTo(*value);
    if (const auto* other = dynamic_cast<const ObjectAndSpeed*>(&source))
    {
        if (value != nullptr && getSpeed() != nullptr && other->getValue() != nullptr && other->getSpeed() != nullptr
            && value->canConvertFrom(*other->getValue()))
        {
            value->convertFrom(*other->getValue());
            getSpeed()->convertFrom(*other->getSpeed());
        }
        else
            setValueAndSpeed(other->getValue() != nullptr ? other->getValue()->clone() : nullptr,
                             other->getSpeed() != nullptr ? other->getSpeed()->clone() : nullptr);
        return;
    }
    if (value != nullptr && source.canAssignTo(*value))
        convert(source, *value);
}
} // namespace kavel
