#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
bool isOn(const Element* element)
{
    return element != nullptr && element->activation.getValue() == qix::ActivationState::active;
}

bool hasActiveModifier(const qix::OwnedVector<LinkModifier>& modifiers)
{
    for (int i = 0; i < modifiers.size(); ++i)
        if (isOn(modifiers[i]))
            return true;
    return false;
}

// The next active modifier after `index`, none past the last.
LinkModifier* nextActive(const qix::OwnedVector<LinkModifier>& modifiers, int index)
{
    for (int i = index + 1; i < modifiers.size(); ++i)
        if (isOn(modifiers[i]))
            return modifiers[i];
    return nullptr;
}

// Runs the modifiers from a copy of what the target drives, in a holder
// made for this run; false when the value stopped or nothing came out.
bool runFromTargetCopy(const qix::Object& value, const qix::OwnedVector<LinkModifier>& modifiers,
                       const LinkTarget& target, qix::ObjectOwnedPointer& temporary)
{
    if (const qix::Object* current = target.getTarget())
        temporary.set(current->clone(), false);
    return runModifiers(value, modifiers, temporary) && temporary.get() != nullptr;
}

juce::String classNameOf(const qix::Class* c)
{
    return c != nullptr ? c->getFriendlyName() : juce::String("<none>");
}
} // namespace

void requestLinkHostUpdate(const qix::Object& from)
{
    for (qix::Object* o = from.getOwner(); o != nullptr; o = o->getOwner())
        if (auto* host = dynamic_cast<LinkHost*>(o))
        {
            host->pending = true;
            return;
        }
}

// --- modifiers ---------------------------------------------------------------------------

qix::Class* LinkModifier::getDefaultInputClass()
{
    const qix::Class* own = getClass();
    if (own != defaultInputClassOf)
    {
        defaultInputClassOf = own;
        defaultInputClass = own != nullptr ? own->getClassAttribute("defaultInputClass") : nullptr;
    }
    return defaultInputClass;
}

bool LinkModifier::acceptsInputClass(const qix::Class* inputClass)
{
    if (inputClass == nullptr)
        return false;
    qix::Class* wanted = getDefaultInputClass();
    if (wanted == nullptr)
        return true;
    const qix::Object* prototype = const_cast<qix::Class*>(inputClass)->getPrototype();
    return prototype != nullptr && prototype->canAssignToClass(wanted);
}

qix::Class* LinkModifier::getOutputClass(qix::Class* inputClass)
{
    if (qix::Class* wanted = getDefaultInputClass())
        return wanted;
    return inputClass;
}

bool LinkModifier::processStep(const qix::Object& input, qix::ObjectOwnedPointer& destination)
{
    qix::Class* inputClass = input.getClass();
    if (!acceptsInputClass(inputClass))
        return false;
    qix::Class* out = getOutputClass(inputClass);
    qix::Class* wanted = getDefaultInputClass();
    if (wanted == nullptr)
        wanted = inputClass;
    if (out == nullptr)
        return false;
    const qix::Object* in = &input;
    if (wanted != inputClass)
    {
        if (!convertInto(convertedInput, input, wanted))
            return false;
        in = convertedInput.get();
    }
    if (const qix::Object* held = destination.get())
    {
        if (!convertInto(outputValue, *held, out))
            return false;
    }
    else
        outputValue.set(out->createObject(), true);
    bool ok = outputValue.get() != nullptr && process(*in, previousInput.get(), outputValue);
    if (ok)
    {
        const qix::Object* produced = outputValue.get();
        qix::Class* kept = destination.get() != nullptr ? destination.get()->getClass() : out;
        ok = produced != nullptr && convertInto(destination, *produced, kept);
    }
    rememberValue(previousInput, in);
    return ok;
}

// --- sources -----------------------------------------------------------------------------

qix::Class* LinkSource::computeOutputClass()
{
    qix::Class* valueClass = getValueClass();
    if (valueClass == nullptr)
        return nullptr;
    qix::SuccessStatus dropped;
    return kavel::computeOutputClass(modifiers, valueClass, dropped);
}

bool LinkSource::checkValidity(qix::SuccessStatus& result)
{
    if (!Element::checkValidity(result))
        return false;
    qix::Class* valueClass = getValueClass();
    if (valueClass == nullptr)
    {
        result.setError("Source doesn't have a type");
        return false;
    }
    return kavel::computeOutputClass(modifiers, valueClass, result) != nullptr;
}

bool LinkSource::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older documents called the modifiers "actions".
    if (name == "actions")
        return importer.importVariable(name, modifiers);
    return Element::loadVariable(importer, name);
}

// --- targets -----------------------------------------------------------------------------

void LinkTarget::apply(const qix::Object& value)
{
    qix::Class* valueClass = getValueClass();
    if (hasActiveModifier(modifiers))
    {
        qix::ObjectOwnedPointer temporary;
        if (runFromTargetCopy(value, modifiers, *this, temporary) && valueClass != nullptr
            && convertInto(convertedValue, *temporary.get(), valueClass))
            setValue(*convertedValue.get());
        return;
    }
    if (valueClass != nullptr && convertInto(convertedValue, value, valueClass))
        setValue(*convertedValue.get());
}

uint32_t LinkTarget::getTypeColour() const
{
    return 0xFFD4405Au;
}

bool LinkTarget::checkValidity(qix::SuccessStatus& result)
{
    if (!Element::checkValidity(result))
        return false;
    if (getTarget() == nullptr)
    {
        result.setError("Missing target");
        return false;
    }
    if (getValueClass() == nullptr)
    {
        result.setError("Could not compute type");
        return false;
    }
    return true;
}

bool LinkTarget::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "actions")
        return importer.importVariable(name, modifiers);
    return Element::loadVariable(importer, name);
}

// --- links -------------------------------------------------------------------------------

void Link::propagate(const FrameInformation& frame)
{
    LinkSource* from = source.get();
    if (from == nullptr)
        return;
    const qix::Object* value = from->getValue(frame);
    if (value == nullptr)
        return;
    applyToTargets(*value, from->modifiers, targets);
    pending = false;
}

uint32_t Link::getTypeColour() const
{
    return 0xFFDB77DBu;
}

juce::String Link::getDefaultFriendlyName() const
{
    if (const LinkSource* from = source.get())
        return from->getFriendlyName();
    return "<Link with no source>";
}

void Link::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<LinkSource>*>(&source));
    if (const LinkSource* from = source.get())
        from->declareFriendlyNameDependencies(declarator);
    Element::declareFriendlyNameDependencies(declarator);
}

bool Link::checkValidity(qix::SuccessStatus& result)
{
    if (!Element::checkValidity(result))
        return false;
    LinkSource* from = source.get();
    if (from == nullptr)
    {
        result.setError("Missing source in link");
        return false;
    }
    return checkTargets(targets, "Link", result, from->computeOutputClass());
}

bool Link::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older links had one target, and kept the source's modifiers as "actions".
    if (name == "target")
    {
        qix::OwnedPointer<LinkTarget> loaded;
        loaded.setOwner(this);
        if (importer.importVariable(name, loaded) && loaded.get() != nullptr)
        {
            LinkTarget* target = loaded.take();
            loaded.setOwner(nullptr);
            targets.append(target, true);
        }
        return true;
    }
    if (name == "actions")
    {
        LinkSource* from = source.get();
        return from != nullptr && from->loadVariable(importer, name);
    }
    return Element::loadVariable(importer, name);
}

// --- evaluation ----------------------------------------------------------------------------

void applyToTargets(const qix::Object& value, const qix::OwnedVector<LinkModifier>& sourceModifiers,
                    const qix::OwnedVector<LinkTarget>& targets)
{
    const bool modified = hasActiveModifier(sourceModifiers);
    // The source's chain runs once per value, whatever the number of
    // targets: a derivative, an inertia or an edge test run twice would see
    // the same value twice, or advance twice. It starts from a copy of the
    // first target served, and every target takes what it gives.
    qix::ObjectOwnedPointer temporary;
    bool ran = false;
    for (int i = 0; i < targets.size(); ++i)
    {
        LinkTarget* target = targets[i];
        if (!isOn(target) || target->getValueClass() == nullptr)
            continue;
        if (!modified)
        {
            target->apply(value);
            continue;
        }
        if (!ran)
        {
            ran = true;
            if (!runFromTargetCopy(value, sourceModifiers, *target, temporary))
                return;
        }
        target->apply(*temporary.get());
    }
}

bool runModifiers(const qix::Object& input, const qix::OwnedVector<LinkModifier>& modifiers,
                  qix::ObjectOwnedPointer& result)
{
    const qix::Object* in = &input;
    bool ok = true;
    for (int i = 0; i < modifiers.size() && ok; ++i)
    {
        LinkModifier* modifier = modifiers[i];
        if (!isOn(modifier))
            continue;
        if (in == nullptr)
            return false;
        LinkModifier* next = nextActive(modifiers, i);
        ok = modifier->processStep(*in, next != nullptr ? next->convertedInput : result);
        in = modifier->outputValue.get();
    }
    return ok;
}

bool convertInto(qix::ObjectOwnedPointer& holder, const qix::Object& value, qix::Class* valueClass)
{
    if (valueClass == nullptr || !value.canAssignToClass(valueClass))
        return false;
    const bool sameClass = value.getClass() == valueClass;
    if (qix::Object* held = holder.get(); held != nullptr && held->getClass() == valueClass)
    {
        if (sameClass)
            value.copyTo(*held);
        else
            qix::ObjectConverters::getInstance().convert(value, *held);
        return true;
    }
    if (sameClass)
    {
        holder.set(value.clone(), true);
        return true;
    }
    qix::Object* made = valueClass->createObject();
    if (made == nullptr)
        return false;
    holder.set(made, true);
    // The registered converters, else the assignment rule.
    qix::ObjectConverters::getInstance().convert(value, *made);
    return true;
}

void rememberValue(qix::ObjectOwnedPointer& holder, const qix::Object* value)
{
    if (value == nullptr)
    {
        holder.set(nullptr, true);
        return;
    }
    if (qix::Object* held = holder.get(); held != nullptr && held->getClass() == value->getClass())
    {
        value->copyTo(*held);
        return;
    }
    holder.set(value->clone(), true);
}

// --- checks ------------------------------------------------------------------------------

qix::Class* computeOutputClass(const qix::OwnedVector<LinkModifier>& modifiers, qix::Class* inputClass,
                               qix::SuccessStatus& status)
{
    qix::Class* c = inputClass;
    for (int i = 0; i < modifiers.size(); ++i)
    {
        LinkModifier* modifier = modifiers[i];
        if (!isOn(modifier))
            continue;
        if (c == nullptr)
        {
            status.setError("Modifier " + modifier->getFriendlyName() + " does not have any input.");
            return nullptr;
        }
        if (!modifier->acceptsInputClass(c))
        {
            status.setError("Modifier " + modifier->getFriendlyName() + " does not support inputs of type "
                            + classNameOf(c));
            return nullptr;
        }
        c = modifier->getOutputClass(c);
    }
    return c;
}

bool checkTargets(const qix::OwnedVector<LinkTarget>& targets, const juce::String& hostName, qix::SuccessStatus& status,
                  qix::Class* valueClass)
{
    if (targets.isEmpty())
    {
        status.setError(hostName + " has no targets");
        return false;
    }
    for (int i = 0; i < targets.size(); ++i)
    {
        LinkTarget* target = targets[i];
        if (!isOn(target))
            continue;
        const qix::Object* driven = target->getTarget();
        if (driven == nullptr)
        {
            status.setError("Target \"" + target->getFriendlyName() + "\"  has no value");
            return false;
        }
        qix::Class* leaving = computeOutputClass(target->modifiers, valueClass, status);
        if (leaving == nullptr)
            return false;
        const qix::Object* prototype = leaving->getPrototype();
        if (prototype == nullptr || !prototype->canAssignTo(*driven))
        {
            status.setError("Cannot convert " + classNameOf(leaving) + " to " + classNameOf(driven->getClass())
                            + " for target: " + target->getFriendlyName());
            return false;
        }
    }
    return true;
}
} // namespace kavel
