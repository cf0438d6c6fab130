#include <qix/StringObject.h>

#include <qix/ObjectExporter.h>
#include <qix/ObjectImporter.h>
#include <qix/Real.h>

#include <typeinfo>

namespace qix
{
// --- strings -------------------------------------------------------------------------------

juce::String StringObject::getClassName() const
{
    if (getClass() == nullptr && typeid(*this) == typeid(StringObject))
        return "String";
    return Object::getClassName();
}

bool StringObject::canConvertFrom(const Object& source) const
{
    return isInstanceOf<StringObject>(&source);
}

void StringObject::convertFrom(const Object& source)
{
    if (const auto* s = dynamic_cast<const StringObject*>(&source))
        setValue(s->getValue(), true);
}

// --- strings with choices ---------------------------------------------------------------------

void StringWithChoices::setChoices(const juce::StringArray& newChoices)
{
    if (newChoices == list)
        return;
    list = newChoices;
    changed();
}

int StringWithChoices::indexOfValue() const
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == getValue())
            return i;
    return -1;
}

void StringWithChoices::copyTo(Object& target) const
{
    propagateClassTo(target);
    if (target.equals(*this))
        return;
    if (auto* s = dynamic_cast<StringWithChoices*>(&target))
    {
        s->storeSilently(getValue());
        s->list = list;
        s->changed();
        return;
    }
    StringObject::copyTo(target);
}

bool StringWithChoices::equals(const Object& other) const
{
    const auto* s = dynamic_cast<const StringWithChoices*>(&other);
    return s != nullptr && s->getValue() == getValue() && s->list == list;
}

bool StringWithChoices::canAssignTo(const Object& target) const
{
    const Class* targetClass = target.getClass();
    if (targetClass != nullptr && targetClass == Percentage::getStaticClass())
        return true;
    if (isInstanceOf<StringObject>(&target))
        return true;
    return Object::canAssignTo(target);
}

void StringWithChoices::assignTo(Object& target) const
{
    const Class* targetClass = target.getClass();
    if (targetClass != nullptr && targetClass == Percentage::getStaticClass())
    {
        const int index = indexOfValue();
        const double fraction = index < 0 ? 0.0 : (index + 0.5) / list.size();
        static_cast<Percentage&>(target).setValue(juce::jlimit(0.0, 1.0, fraction), true);
        return;
    }
    if (auto* s = castTo<StringObject>(&target); s != nullptr && targetClass != getClass())
    {
        s->setValue(getValue(), true);
        return;
    }
    Object::assignTo(target);
}

void StringWithChoices::save(ObjectExporter& exporter) const
{
    const bool complete = exporter.hasOption(ExportComplete) || (getUid() != 0 && !exporter.hasOption(ExportNoUids));
    if (list.isEmpty() || !complete)
    {
        exporter.exportString(getValue());
        return;
    }
    exporter.exportStringVariable("value", getValue());
    exporter.beginVariable("choices");
    for (const auto& choice : list)
        exporter.exportStringVariable({}, choice);
    exporter.end();
}

bool StringWithChoices::load(ObjectImporter& importer)
{
    const juce::String oldText = getValue();
    const juce::StringArray oldList = list;
    bool ok = true;
    const State& s = importer.getCurrentState();
    if (s.getKind() == State::Kind::Variables && s.getNumVariables() > 0)
    {
        for (int i = 0; i < s.getNumVariables(); ++i)
        {
            const juce::String name = s.getVariableEntry(i).name;
            ObjectImporter::VariableScope scope(importer, i);
            if (name == "value")
            {
                juce::String text;
                if (importer.readString(text))
                    storeSilently(text);
                else
                    ok = false;
            }
            else if (name == "choices")
            {
                list.clear();
                const State& choices = importer.getCurrentState();
                for (int k = 0; k < choices.getNumVariables(); ++k)
                {
                    ObjectImporter::VariableScope entry(importer, k);
                    juce::String choice;
                    if (importer.readString(choice))
                        list.add(choice);
                    else
                        ok = false;
                }
            }
            else
                importer.sendUnknownVariableWarning("StringWithChoices", name);
        }
    }
    else
    {
        juce::String text;
        ok = importer.readString(text);
        if (ok)
            storeSilently(text);
    }
    if (getValue() != oldText || list != oldList)
        changed();
    return ok;
}

// --- nameable objects ------------------------------------------------------------------------------

NameableObject::NameableObject(const juce::String& initialName) : name(initialName)
{
}
} // namespace qix
