#pragma once

#include <qix/Container.h>
#include <qix/StringObject.h>

#include <functional>
#include <unordered_map>

namespace qix
{
// The keyed container: keys and values are objects owned by the map, and keys
// match by content, so that strings, classes or weak pointers serve as keys.
class ObjectMap : public Container
{
public:
    struct KeyHash
    {
        size_t operator()(const Object* key) const;
    };
    struct KeyEqual
    {
        bool operator()(const Object* a, const Object* b) const;
    };
    using Table = std::unordered_map<Object*, Object*, KeyHash, KeyEqual>;

    ObjectMap();
    ~ObjectMap() override;

    Object* find(const Object* key) const;
    void set(Object* key, Object* value, bool notify);
    void remove(const Object* key, bool notify);
    Object* getOrCreate(Object* key, bool notify);
    void clear(bool notify) override;
    unsigned getNumElements() const override { return static_cast<unsigned>(entries.size()); }
    const Table& getEntries() const noexcept { return entries; }
    Class* getKeyClass() const;
    Class* getValueClass() const;

    bool equals(const Object& other) const override;
    bool equalsIgnoring(const Object& other, const std::function<bool(const Object&)>& predicate) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;
    void attachVariables() override;
    void detachVariables() override;
    void markDestroying() override;

private:
    Table entries;

    static Table makeTable();
    void forEachObject(const std::function<void(Object*)>& call) const;

    QIX_CLASS(ObjectMap, Container,
              .templates = {{.name = "Map", .parameters = {{"key", "Object"}, {"value", "Object"}}}})
};

// A map from K keys to V values.
template <class K, class V>
class Map : public ObjectMap
{
public:
    // The class expression of this instance of the template ("Map(...)").
    using QixThisClass = Map;
    static juce::String getClassExpression()
    {
        return "Map({key=" + detail::classExpressionOf<K>() + ",value=" + detail::classExpressionOf<V>() + "})";
    }

    V* find(const K* key) const { return static_cast<V*>(ObjectMap::find(key)); }
    void set(K* key, V* value, bool notify) { ObjectMap::set(key, value, notify); }
    V* getOrCreate(K* key, bool notify) { return static_cast<V*>(ObjectMap::getOrCreate(key, notify)); }
};

// The registered map from names to objects.
class NamedObjectMap : public Map<StringObject, Object>
{
public:
    NamedObjectMap();

private:
    using StringToObjectMap = Map<StringObject, Object>;

    QIX_CLASS(NamedObjectMap, StringToObjectMap)
};
} // namespace qix
