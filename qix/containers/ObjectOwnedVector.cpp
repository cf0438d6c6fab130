#include <qix/containers/ObjectOwnedVector.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

#include <algorithm>

namespace qix
{
ObjectOwnedVector::~ObjectOwnedVector()
{
    clear(false);
}

Object* ObjectOwnedVector::getElement(int index) const
{
    return index >= 0 && index < size() ? elements[static_cast<size_t>(index)] : nullptr;
}

void ObjectOwnedVector::append(Object* object, bool notify)
{
    insert(size(), object, notify, false);
}

void ObjectOwnedVector::insert(int index, Object* object, bool notify, bool uniqueName)
{
    if (uniqueName && object != nullptr)
        if (Object* labelOrName = getLabelOrNameObject(object))
        {
            const juce::String text = labelOrName->toString();
            if (text.isNotEmpty())
            {
                const juce::String unique = makeUniqueName(text, elements);
                if (unique != text)
                    setLabelOrNameText(labelOrName, unique);
            }
        }
    adoptElement(object);
    index = juce::jlimit(0, size(), index);
    elements.insert(elements.begin() + index, object);
    if (notify)
        changed();
}

void ObjectOwnedVector::remove(Object* object, bool notify)
{
    const int index = indexOf(object);
    if (index >= 0)
        removeAt(index, notify);
}

void ObjectOwnedVector::removeAt(int index, bool notify)
{
    if (index < 0 || index >= size())
        return;
    Object* element = elements[static_cast<size_t>(index)];
    elements.erase(elements.begin() + index);
    // Listeners see the vector without the element while it is still alive.
    if (notify)
        changed();
    releaseElement(element);
}

void ObjectOwnedVector::move(int from, int to, bool notify)
{
    if (from == to || from < 0 || from >= size())
        return;
    Object* element = elements[static_cast<size_t>(from)];
    elements.erase(elements.begin() + from);
    to = juce::jlimit(0, size(), to);
    elements.insert(elements.begin() + to, element);
    if (notify)
        changed();
}

void ObjectOwnedVector::resize(int count, bool notify)
{
    count = std::max(count, 0);
    if (count == size())
        return;
    if (count > size())
    {
        Class* c = getElementClass();
        elements.reserve(static_cast<size_t>(count));
        while (size() < count)
        {
            Object* element = c != nullptr ? c->createObject(nullptr) : nullptr;
            adoptElement(element);
            elements.push_back(element);
        }
        if (notify)
            changed();
        return;
    }
    std::vector<Object*> cut(elements.begin() + count, elements.end());
    elements.resize(static_cast<size_t>(count));
    for (auto& element : cut)
        releaseElement(element);
    changed();
}

void ObjectOwnedVector::clear(bool notify)
{
    if (elements.empty())
        return;
    std::vector<Object*> taken;
    taken.swap(elements);
    if (notify)
        changed();
    for (auto& element : taken)
        releaseElement(element);
}

void ObjectOwnedVector::setElements(const std::vector<Object*>& list, bool notify)
{
    if (list == elements)
        return;
    // The list may be this vector's own array, or hold its elements: keep
    // both alive across the clear.
    const std::vector<Object*> incoming = list;
    for (auto* o : incoming)
        if (o != nullptr)
            o->addReference();
    clear(false);
    elements.reserve(incoming.size());
    for (auto* o : incoming)
    {
        append(o, false);
        if (o != nullptr)
            o->release(true);
    }
    if (notify)
        changed();
}

int ObjectOwnedVector::indexOf(const Object* object) const
{
    const auto it = std::find(elements.begin(), elements.end(), object);
    return it != elements.end() ? static_cast<int>(it - elements.begin()) : -1;
}

int ObjectOwnedVector::findIf(const std::function<bool(Object*)>& predicate) const
{
    for (size_t i = 0; i < elements.size(); ++i)
        if (predicate(elements[i]))
            return static_cast<int>(i);
    return -1;
}

Object* ObjectOwnedVector::findByLabelOrName(const juce::String& text) const
{
    for (auto* e : elements)
        if (getLabelOrNameObject(e) != nullptr && getLabelOrNameText(e) == text)
            return e;
    return nullptr;
}

Class* ObjectOwnedVector::getElementClass() const
{
    if (elementClass == nullptr)
    {
        const Class* c = getClass();
        elementClass =
            c != nullptr ? c->getClassAttribute("target", Object::getStaticClass()) : Object::getStaticClass();
    }
    return elementClass;
}

juce::String ObjectOwnedVector::getElementLabel(int index) const
{
    juce::String name = getFriendlyName();
    if (name.endsWith("s"))
        name = name.dropLastCharacters(1);
    return name + " " + juce::String(index + 1);
}

void ObjectOwnedVector::setClass(Class* classObject)
{
    Object::setClass(classObject);
    elementClass = nullptr;
}

void ObjectOwnedVector::copyTo(Object& target) const
{
    auto* destination = dynamic_cast<ObjectOwnedVector*>(&target);
    if (destination == nullptr || destination == this || equals(*destination))
        return;
    propagateClassTo(*destination);
    bool replaced = false;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const Object* source = elements[i];
        Object* existing = i < destination->elements.size() ? destination->elements[i] : nullptr;
        if (source != nullptr && existing != nullptr && source->getClass() == existing->getClass())
        {
            source->copyTo(*existing);
            continue;
        }
        Object* copy = source != nullptr ? source->clone() : nullptr;
        destination->adoptElement(copy);
        if (i < destination->elements.size())
        {
            destination->releaseElement(destination->elements[i]);
            destination->elements[i] = copy;
        }
        else
            destination->elements.push_back(copy);
        replaced = true;
    }
    const bool cut = destination->elements.size() > elements.size();
    if (cut)
        destination->resize(size(), false);
    else if (replaced)
        destination->changed();
}

bool ObjectOwnedVector::equals(const Object& other) const
{
    const auto* o = dynamic_cast<const ObjectOwnedVector*>(&other);
    if (o == nullptr || o->elements.size() != elements.size())
        return false;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const Object* a = elements[i];
        const Object* b = o->elements[i];
        if (a == b)
            continue;
        if (a == nullptr || b == nullptr || a->getClass() != b->getClass() || !a->equals(*b))
            return false;
    }
    return true;
}

bool ObjectOwnedVector::equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const
{
    const auto* o = dynamic_cast<const ObjectOwnedVector*>(&other);
    if (o == nullptr)
        return false;
    if (predicate(*this) && predicate(other))
        return true;
    if (o->elements.size() != elements.size())
        return false;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const Object* a = elements[i];
        const Object* b = o->elements[i];
        if (a == nullptr || b == nullptr)
        {
            if (a != b)
                return false;
            continue;
        }
        if (!a->equalsIgnoring(*b, predicate))
            return false;
    }
    return true;
}

juce::String ObjectOwnedVector::toString() const
{
    const size_t count = elements.size();
    const size_t listed = count > 32 ? 30 : count;
    juce::String text = "[";
    for (size_t i = 0; i < listed; ++i)
    {
        text += elements[i] != nullptr ? elements[i]->toString() : juce::String("nil");
        if (i + 1 < count)
            text += ", ";
    }
    if (count > 32)
        text += " and " + juce::String(static_cast<juce::int64>(count - 30)) + " others";
    return text + "]";
}

void ObjectOwnedVector::save(ObjectExporter& exporter) const
{
    const Class* c = getElementClass();
    for (const auto* e : elements)
        exporter.exportPointeeVariable({}, e, c);
}

bool ObjectOwnedVector::load(ObjectImporter& importer)
{
    const State& state = importer.getCurrentState();
    if (state.getKind() != State::Kind::Void && !importer.checkType(State::Kind::Variables))
        return false;

    std::vector<Object*> setAside;
    setAside.swap(elements);
    const Class* c = getElementClass();
    bool ok = true;
    const int count = state.getNumVariables();
    elements.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ObjectImporter::VariableScope scope(importer, i);
        Object* read = nullptr;
        const bool loaded = importer.readObject(this, read, c);
        ok = loaded && ok;
        if (read == nullptr)
        {
            if (loaded)
            {
                importer.reportError("ObjectOwnedVector::load", "null pointer");
                ok = false;
            }
            continue;
        }
        adoptElement(read);
        elements.push_back(read);
    }
    const bool differs = setAside != elements;
    for (auto* e : setAside)
        if (e != nullptr)
            e->release(true);
    if (differs)
        changed();
    return ok;
}

void ObjectOwnedVector::attachVariables()
{
    Object::attachVariables();
    const std::vector<Object*> current = elements;
    for (auto* e : current)
        attachElement(e);
}

void ObjectOwnedVector::detachVariables()
{
    const std::vector<Object*> current = elements;
    for (auto* e : current)
        detachElement(e);
    Object::detachVariables();
}

void ObjectOwnedVector::markDestroying()
{
    Object::markDestroying();
    for (auto* e : elements)
        markElementDestroying(e);
}

int ObjectOwnedVector::getChildIndex(const Object* child) const
{
    const int index = child != nullptr ? indexOf(child) : -1;
    return index >= 0 ? index : Object::getChildIndex(child);
}

juce::String ObjectOwnedVector::getChildLabel(const Object* child) const
{
    const int index = child != nullptr ? indexOf(child) : -1;
    return index >= 0 ? getElementLabel(index) : juce::String();
}
} // namespace qix
