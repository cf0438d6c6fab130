#include <qix/containers/Container.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/ObjectOwnedPointer.h>

#include <set>

namespace qix
{
namespace
{
bool isString(const Object* object)
{
    const Class* stringClass = findClass("String");
    const Class* c = object != nullptr ? object->getClass() : nullptr;
    return stringClass != nullptr && c != nullptr && c->inheritsFrom(stringClass);
}
} // namespace

void Container::copyTo(Object& target) const
{
    if (&target == this)
        return;
    propagateClassTo(target);
    if (equals(target))
        return;
    StatePtr state = exportObjectToState(*this, ExportComplete);
    state->setClassExpression(nullptr);
    target.loadFromState(getCurrentExecutionContext(), *state);
}

juce::String Container::toString() const
{
    return getClassName();
}

Object* Container::getLabelOrNameObject(Object* element)
{
    if (element == nullptr)
        return nullptr;
    for (const char* name : {"label", "name"})
        if (Object* v = element->getVariableByName(name); v != nullptr && isString(v))
            return v;
    return isString(element) ? element : nullptr;
}

juce::String Container::getLabelOrNameText(Object* element)
{
    const Object* o = getLabelOrNameObject(element);
    return o != nullptr ? o->toString() : juce::String();
}

void Container::setLabelOrNameText(Object* labelOrName, const juce::String& text)
{
    // A string loads its text with notification, as its setter does.
    ExecutionContext silent;
    ObjectImporter importer(silent, StatePtr(new State(text)));
    labelOrName->load(importer);
}

juce::String Container::makeUniqueName(const juce::String& name, const std::vector<Object*>& elements) const
{
    std::set<juce::String> texts;
    bool taken = false;
    for (auto* e : elements)
    {
        const juce::String text = getLabelOrNameText(e);
        taken = taken || text == name;
        texts.insert(text);
    }
    if (!taken)
        return name;

    int digits = 0;
    while (digits < name.length() && juce::CharacterFunctions::isDigit(name[name.length() - 1 - digits]))
        ++digits;
    if (digits > 18)
        return name; // no number of that length can be counted up
    if (digits > 0)
    {
        const juce::String prefix = name.dropLastCharacters(digits);
        const juce::String run = name.getLastCharacters(digits);
        const int64_t start = run.getLargeIntValue();
        for (int64_t n = start + 1;; ++n)
        {
            const juce::String candidate = prefix + juce::String(static_cast<juce::int64>(n)).paddedLeft('0', digits);
            if (texts.count(candidate) == 0)
                return candidate;
            if (n >= 9999)
                return name;
        }
    }
    for (int n = 2; n <= 9999; ++n)
    {
        const juce::String candidate = name + " " + juce::String(n);
        if (texts.count(candidate) == 0)
            return candidate;
    }
    return name;
}

void Container::adoptElement(Object* element)
{
    if (element != nullptr)
        element->adoptBy(this);
}

void Container::releaseElement(Object*& slot)
{
    Object* element = slot;
    slot = nullptr;
    if (element == nullptr)
        return;
    if (element->getOwner() == this)
        element->setOwner(nullptr);
    element->release(true);
}

void Container::attachElement(Object* element)
{
    if (element == nullptr)
        return;
    if (element->isAttached())
        element->setOwner(this);
    else
        element->attachAsPart(getSpace(), nullptr, this);
}

void Container::detachElement(Object* element)
{
    if (isSolelyOwnedBy(element, this))
        element->detachAsPart();
}

void Container::markElementDestroying(Object* element)
{
    if (isSolelyOwnedBy(element, this))
        element->markDestroyingAsPart();
}
} // namespace qix
