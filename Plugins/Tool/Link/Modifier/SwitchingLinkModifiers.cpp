#include <Plugins/Tool/Link/Modifier/SwitchingLinkModifiers.h>

#include <qix/values/Number.h>
#include <qix/values/StringObject.h>

namespace kavel
{
namespace
{
bool writeFlag(qix::ObjectOwnedPointer& output, bool value)
{
    auto* flag = qix::Object::castTo<qix::Boolean>(output.get());
    if (flag == nullptr)
        return false;
    flag->setValue(value, true);
    return true;
}
} // namespace

qix::Class* ToggleLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    return qix::Boolean::getStaticClass();
}

bool ToggleLinkModifier::process(const qix::Object& /*input*/, const qix::Object* /*previousInput*/,
                                 qix::ObjectOwnedPointer& output)
{
    const auto* flag = qix::Object::castTo<qix::Boolean>(output.get());
    return flag != nullptr && writeFlag(output, !flag->getValue());
}

qix::Class* EnableLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    return qix::Boolean::getStaticClass();
}

bool EnableLinkModifier::process(const qix::Object& /*input*/, const qix::Object* /*previousInput*/,
                                 qix::ObjectOwnedPointer& output)
{
    return writeFlag(output, true);
}

qix::Class* DisableLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    return qix::Boolean::getStaticClass();
}

bool DisableLinkModifier::process(const qix::Object& /*input*/, const qix::Object* /*previousInput*/,
                                  qix::ObjectOwnedPointer& output)
{
    return writeFlag(output, false);
}

qix::Class* SetConstantLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    const qix::Object* constant = value.get();
    return constant != nullptr ? constant->getClass() : nullptr;
}

bool SetConstantLinkModifier::process(const qix::Object& /*input*/, const qix::Object* /*previousInput*/,
                                      qix::ObjectOwnedPointer& output)
{
    const qix::Object* constant = value.get();
    if (constant == nullptr)
        return false;
    if (qix::Object* held = output.get(); held != nullptr && held->getClass() == constant->getClass())
        constant->copyTo(*held);
    else
        output.set(constant->clone(), true);
    return true;
}

qix::Class* ToStringLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    return qix::StringObject::getStaticClass();
}

bool ToStringLinkModifier::process(const qix::Object& input, const qix::Object* /*previousInput*/,
                                   qix::ObjectOwnedPointer& output)
{
    auto* text = qix::Object::castTo<qix::StringObject>(output.get());
    if (text == nullptr)
        return false;
    text->setValue(input.toString(), true);
    return true;
}
} // namespace kavel
