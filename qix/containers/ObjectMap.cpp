#include <qix/containers/ObjectMap.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

#include <vector>

namespace qix
{
size_t ObjectMap::KeyHash::operator()(const Object* key) const
{
    return key != nullptr ? static_cast<size_t>(key->computeHash()) : 0;
}

bool ObjectMap::KeyEqual::operator()(const Object* a, const Object* b) const
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && a->equals(*b) && b->equals(*a);
}

ObjectMap::Table ObjectMap::makeTable()
{
    Table table(8);
    table.max_load_factor(1.0f);
    return table;
}

ObjectMap::ObjectMap() : entries(makeTable())
{
}

ObjectMap::~ObjectMap()
{
    clear(false);
}

Object* ObjectMap::find(const Object* key) const
{
    if (key == nullptr)
        return nullptr;
    const auto it = entries.find(const_cast<Object*>(key));
    return it != entries.end() ? it->second : nullptr;
}

void ObjectMap::set(Object* key, Object* value, bool notify)
{
    if (key == nullptr)
        return;
    // Either object may be part of the entry being replaced.
    const Ref<Object> keepKey(key);
    const Ref<Object> keepValue(value);
    remove(key, false);
    adoptElement(key);
    adoptElement(value);
    entries.emplace(key, value);
    if (notify)
        changed();
}

void ObjectMap::remove(const Object* key, bool notify)
{
    const auto it = key != nullptr ? entries.find(const_cast<Object*>(key)) : entries.end();
    if (it == entries.end())
        return;
    Object* oldKey = it->first;
    Object* oldValue = it->second;
    entries.erase(it);
    releaseElement(oldKey);
    releaseElement(oldValue);
    if (notify)
        changed();
}

Object* ObjectMap::getOrCreate(Object* key, bool notify)
{
    if (key == nullptr)
        return nullptr;
    const auto it = entries.find(key);
    if (it != entries.end())
    {
        // The given key is not needed; it goes unless someone else holds it.
        if (key != it->first && key->getReferenceCount() == 0)
        {
            if (key->isAttached())
                key->detach();
            key->destroy();
        }
        return it->second;
    }
    Class* c = getValueClass();
    Object* value = c != nullptr ? c->createObject(nullptr) : nullptr;
    set(key, value, notify);
    return value;
}

void ObjectMap::clear(bool notify)
{
    if (entries.empty())
        return;
    Table taken = makeTable();
    taken.swap(entries);
    for (auto& [key, value] : taken)
    {
        Object* k = key;
        Object* v = value;
        releaseElement(k);
        releaseElement(v);
    }
    if (notify)
        changed();
}

Class* ObjectMap::getKeyClass() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("key", Object::getStaticClass()) : Object::getStaticClass();
}

Class* ObjectMap::getValueClass() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("value", Object::getStaticClass()) : Object::getStaticClass();
}

bool ObjectMap::equals(const Object& other) const
{
    const auto* o = dynamic_cast<const ObjectMap*>(&other);
    if (o == nullptr || o->entries.size() != entries.size())
        return false;
    for (const auto& [key, value] : entries)
    {
        const auto it = o->entries.find(key);
        if (it == o->entries.end() || !it->first->equals(*key))
            return false;
        if (value == nullptr || it->second == nullptr ? value != it->second : !value->equals(*it->second))
            return false;
    }
    return true;
}

bool ObjectMap::equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const
{
    const auto* o = dynamic_cast<const ObjectMap*>(&other);
    if (o == nullptr)
        return false;
    if (predicate(*this) && predicate(other))
        return true;
    if (o->entries.size() != entries.size())
        return false;
    for (const auto& [key, value] : entries)
    {
        const auto it = o->entries.find(key);
        if (it == o->entries.end() || !key->equalsIgnoring(*it->first, predicate))
            return false;
        if (value == nullptr || it->second == nullptr)
        {
            if (value != it->second)
                return false;
        }
        else if (!value->equalsIgnoring(*it->second, predicate))
            return false;
    }
    return true;
}

juce::String ObjectMap::toString() const
{
    juce::StringArray texts;
    for (const auto& [key, value] : entries)
        texts.add(key->toString() + " = " + (value != nullptr ? value->toString() : juce::String("nil")));
    return "{" + texts.joinIntoString(", ") + "}";
}

void ObjectMap::save(ObjectExporter& exporter) const
{
    const Class* keyClass = getKeyClass();
    const Class* valueClass = getValueClass();
    for (const auto& [key, value] : entries)
    {
        if (const auto* weak = dynamic_cast<const ObjectWeakPointer*>(key); weak != nullptr && weak->hasEmptyAddress())
            continue;
        exporter.beginVariable({});
        exporter.exportPointeeVariable("key", key, keyClass);
        exporter.exportPointeeVariable("value", value, valueClass);
        exporter.end();
    }
}

bool ObjectMap::load(ObjectImporter& importer)
{
    const State& state = importer.getCurrentState();
    if (state.getKind() != State::Kind::Void && !importer.checkType(State::Kind::Variables))
        return false;

    Table setAside = makeTable();
    setAside.swap(entries);
    bool ok = true;
    const Class* keyClass = getKeyClass();
    const Class* valueClass = getValueClass();

    for (int i = 0; i < state.getNumVariables(); ++i)
    {
        ObjectImporter::VariableScope entryScope(importer, i);
        const State& entryState = importer.getCurrentState();
        Object* key = nullptr;
        bool keyComplete = false;
        bool inserted = false;
        for (int j = 0; j < entryState.getNumVariables() && !inserted; ++j)
        {
            const juce::String& name = entryState.getVariableEntry(j).name;
            if (name == "key" && key == nullptr)
            {
                ObjectImporter::VariableScope scope(importer, j);
                ok = importer.readObject(this, key, keyClass) && ok;
                keyComplete = key != nullptr;
                if (key == nullptr)
                    break;
            }
            else if (name == "value" && key != nullptr)
            {
                if (entries.find(key) != entries.end())
                {
                    getCurrentExecutionContext().error("FATAL Error: key is not unique!! Friendly name = "
                                                       + key->getFriendlyName() + ", toString = " + key->toString());
                    break;
                }
                ObjectImporter::VariableScope scope(importer, j);
                const State& valueState = importer.getCurrentState();
                const auto old = setAside.find(key);
                Object* value = nullptr;
                if (old != setAside.end() && old->second != nullptr
                    && valueState.getKind() == State::Kind::OwnedPointer)
                {
                    importer.pushState(valueState.getPointedState());
                    const bool loaded = importer.importObject(*old->second);
                    importer.popState();
                    ok = loaded && ok;
                    if (!loaded)
                        break;
                    value = old->second;
                }
                else
                {
                    // A value that loaded with faults stays, as far as it loaded.
                    ok = importer.readObject(this, value, valueClass) && ok;
                    if (value == nullptr)
                        break;
                }
                adoptElement(key);
                adoptElement(value);
                entries.emplace(key, value);
                inserted = true;
            }
        }
        // A key that ends up in no entry goes, unless something else holds it.
        if (key != nullptr && !inserted && key->getReferenceCount() == 0)
        {
            if (keyComplete && key->isAttached())
                key->detach();
            key->destroy();
        }
    }

    bool differs = setAside.size() != entries.size();
    for (auto it = entries.begin(); !differs && it != entries.end(); ++it)
    {
        const auto old = setAside.find(it->first);
        differs = old == setAside.end() || old->second != it->second;
    }
    for (auto& [key, value] : setAside)
    {
        key->release(true);
        if (value != nullptr)
            value->release(true);
    }
    if (differs)
        changed();
    return ok;
}

void ObjectMap::forEachObject(const std::function<void(Object*)>& call) const
{
    std::vector<Object*> objects;
    objects.reserve(entries.size() * 2);
    for (const auto& [key, value] : entries)
    {
        objects.push_back(key);
        if (value != nullptr)
            objects.push_back(value);
    }
    for (auto* o : objects)
        call(o);
}

void ObjectMap::attachVariables()
{
    Object::attachVariables();
    forEachObject([this](Object* o) { attachElement(o); });
}

void ObjectMap::detachVariables()
{
    forEachObject([this](Object* o) { detachElement(o); });
    Object::detachVariables();
}

void ObjectMap::markDestroying()
{
    Object::markDestroying();
    forEachObject([this](Object* o) { markElementDestroying(o); });
}

NamedObjectMap::NamedObjectMap()
{
    setClass(NamedObjectMap::getStaticClass());
}
} // namespace qix
