#include <qix/Enumeration.h>

#include <qix/ClassExpression.h>
#include <qix/Integer.h>
#include <qix/ObjectExporter.h>
#include <qix/ObjectImporter.h>

namespace qix
{
// --- values ------------------------------------------------------------------------------

Enumeration::Enumeration(EnumerationClass* classObject, int64_t initialValue) : Object(classObject), value(initialValue)
{
}

Class*& Enumeration::staticClassSlot()
{
    static Class* slot = nullptr;
    return slot;
}

Class* Enumeration::computeClass() const
{
    return staticClassSlot();
}

const EnumerationDeclaration& Enumeration::getClassDeclaration()
{
    static const EnumerationDeclaration declaration{
        .name = "Enumeration",
        .templates = {{.name = "Enumeration", .create = &makeGenerator<EnumerationClassGenerator>}}};
    return declaration;
}

Class* Enumeration::createClassObject()
{
    return new PlainEnumerationClass();
}

EnumerationClass* Enumeration::getEnumerationClass() const
{
    return dynamic_cast<EnumerationClass*>(getClass());
}

void Enumeration::setValue(int64_t newValue)
{
    if (newValue == value)
        return;
    value = newValue;
    changed();
}

bool Enumeration::hasBitFlags() const
{
    if (const VariableSignature* d = getDeclaration())
        if (const State* s = d->attributes.getState("bitFlags"); s != nullptr && s->getKind() == State::Kind::Boolean)
            return s->getBoolean();
    const Class* c = getClass();
    return c != nullptr && c->getAttributes().getBoolean("bitFlags", false);
}

juce::String Enumeration::toString() const
{
    const juce::String decimal(static_cast<juce::int64>(value));
    const EnumerationClass* c = getEnumerationClass();
    if (c == nullptr || !c->hasElementList())
        return decimal;
    if (hasBitFlags())
    {
        juce::StringArray names;
        for (int i = 0; i < c->getNumElements(); ++i)
        {
            const int64_t bits = c->getElementValue(i);
            if (bits != 0 && (bits & value) != 0)
                names.add(c->getElementName(i));
        }
        if (!names.isEmpty())
            return names.joinIntoString(" | ");
    }
    const int index = c->findElementIndexByValue(static_cast<int32_t>(static_cast<uint32_t>(value)));
    return index >= 0 ? c->getElementName(index) : decimal;
}

juce::String Enumeration::getDisplayText() const
{
    const EnumerationClass* c = getEnumerationClass();
    const int index =
        c != nullptr ? c->findElementIndexByValue(static_cast<int32_t>(static_cast<uint32_t>(value))) : -1;
    if (c == nullptr || !c->hasElementList() || index < 0)
        return juce::String(static_cast<juce::int64>(value));
    return c->getElementDisplayText(index);
}

void Enumeration::copyTo(Object& target) const
{
    propagateClassTo(target);
    if (auto* e = dynamic_cast<Enumeration*>(&target))
        e->setValue(value);
}

bool Enumeration::canAssignTo(const Object& target) const
{
    if (isInstanceOf<Integer>(&target))
        return true;
    return Object::canAssignTo(target);
}

void Enumeration::assignTo(Object& target) const
{
    if (target.getClass() != nullptr && target.getClass() == getClass())
    {
        if (auto* e = dynamic_cast<Enumeration*>(&target))
            e->setValue(value);
        return;
    }
    if (auto* integer = castTo<Integer>(&target))
    {
        integer->setValue(static_cast<int32_t>(static_cast<uint32_t>(value)), true);
        return;
    }
    Object::assignTo(target);
}

bool Enumeration::equals(const Object& other) const
{
    const auto* e = dynamic_cast<const Enumeration*>(&other);
    return e != nullptr && e->value == value;
}

void Enumeration::save(ObjectExporter& exporter) const
{
    const EnumerationClass* c = getEnumerationClass();
    if (c == nullptr || !c->hasElementList() || hasBitFlags())
        exporter.exportInteger(value);
    else
        exporter.exportString(toString());
}

bool Enumeration::load(ObjectImporter& importer)
{
    if (importer.getCurrentState().getKind() == State::Kind::Integer)
    {
        int64_t read = 0;
        importer.readInteger(read);
        setValue(read);
        return true;
    }
    juce::String text;
    if (!importer.readString(text))
        return false;
    const EnumerationClass* c = getEnumerationClass();
    const int index = c != nullptr ? c->findElementIndex(text) : -1;
    if (index >= 0)
    {
        setValue(c->getElementValue(index));
        return true;
    }
    const Class* classObject = getClass();
    const juce::String className = classObject != nullptr && classObject->getExpression() != nullptr
                                       ? classObject->getExpression()->toString()
                                       : getClassName();
    importer.reportError(className + "::load", "Could not find enumeration element \"" + text + "\"");
    setValue(0);
    return true;
}

// --- class objects ------------------------------------------------------------------------

EnumerationClass::EnumerationClass(std::vector<ElementEntry> elementList) : elements(std::move(elementList))
{
}

Class* EnumerationClass::getBaseClass()
{
    return resolveClassExpression("Enumeration");
}

Object* EnumerationClass::createInstance() const
{
    return new Enumeration(const_cast<EnumerationClass*>(this), 0);
}

EnumerationClass::ElementEntry& EnumerationClass::addElement(const juce::String& name, int32_t value)
{
    elements.push_back({name, value, {}});
    return elements.back();
}

void EnumerationClass::setElementAttribute(int index, const juce::String& key, const juce::String& text)
{
    if (index < 0 || index >= getNumElements())
        return;
    auto& attributes = elements[static_cast<size_t>(index)].attributes;
    for (auto& [k, v] : attributes)
        if (k == key)
        {
            v = text;
            return;
        }
    attributes.emplace_back(key, text);
}

int EnumerationClass::findElementIndex(const juce::String& text) const
{
    const juce::String name = text.trim();
    if (name.isEmpty())
        return -1;
    if (!listed)
        return name.containsOnly("0123456789") && name.length() <= 9 ? name.getIntValue() : -1;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int EnumerationClass::findElementIndexByValue(int32_t value) const
{
    if (!listed)
        return value >= 0 ? value : -1;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].value == value)
            return static_cast<int>(i);
    return -1;
}

juce::String EnumerationClass::getElementName(int index) const
{
    if (!listed)
        return juce::String(index);
    return index >= 0 && index < getNumElements() ? elements[static_cast<size_t>(index)].name : juce::String();
}

int32_t EnumerationClass::getElementValue(int index) const
{
    if (!listed)
        return index;
    return index >= 0 && index < getNumElements() ? elements[static_cast<size_t>(index)].value : 0;
}

juce::String EnumerationClass::getElementAttribute(int index, const juce::String& key) const
{
    if (index < 0 || index >= getNumElements())
        return {};
    for (const auto& [k, v] : elements[static_cast<size_t>(index)].attributes)
        if (k == key)
            return v;
    return {};
}

juce::String EnumerationClass::getElementFriendlyName(int index) const
{
    return Class::makeFriendlyName(getElementName(index), true);
}

juce::String EnumerationClass::getElementDisplayText(int index) const
{
    const juce::String text = getElementAttribute(index, "us-en");
    return text.isNotEmpty() ? text : getElementFriendlyName(index);
}

PlainEnumerationClass::PlainEnumerationClass()
{
    listed = false;
    Enumeration::staticClassSlot() = this;
}

PlainEnumerationClass::~PlainEnumerationClass()
{
    if (Enumeration::staticClassSlot() == this)
        Enumeration::staticClassSlot() = nullptr;
}

Class* PlainEnumerationClass::getBaseClass()
{
    return resolveClassExpression("Object");
}

// --- the class generator ------------------------------------------------------------------

Class* EnumerationClassGenerator::generateClass(const StatePtr& parameters, juce::String& errorText)
{
    if (parameters == nullptr || !parameters->checkKind(State::Kind::Variables, errorText))
        return nullptr;
    std::vector<EnumerationClass::ElementEntry> elements;
    for (int i = 0; i < parameters->getNumVariables(); ++i)
        // Each element takes its position as its value, so that lookups by
        // value and the text form find it.
        elements.push_back({parameters->getVariable(i)->toString(), static_cast<int32_t>(i), {}});
    return new EnumerationGeneratedClass(std::move(elements));
}
} // namespace qix
