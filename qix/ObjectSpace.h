#pragma once

#include <qix/Object.h>

#include <unordered_map>
#include <vector>

namespace qix
{
class ObjectSpace;

// Observer of a whole object space.
class ObjectSpaceView
{
public:
    virtual ~ObjectSpaceView() = default;
    virtual void objectCreated(Object* object) = 0;
    virtual void objectChanged(Object* object) = 0;
    virtual void objectDestroyed(Object* /*object*/) {}
    virtual void objectDetached(Object* /*object*/) {}

    ObjectSpace* getSpace() const noexcept { return space; }

private:
    ObjectSpace* space = nullptr;
    friend class ObjectSpace;
};

// The container of a tree of live objects: gives every reference-counted
// object a uid, keeps the table from uid to object and tells its views of
// creations, changes, destructions and detachments.
class ObjectSpace : public Object
{
    QIX_OBJECT(ObjectSpace)

public:
    ObjectSpace() = default;
    explicit ObjectSpace(const juce::String& name);
    ~ObjectSpace() override;

    const juce::String& getName() const noexcept { return name; }
    juce::String getFriendlyName() const override { return name; }

    ObjectSpace* getParentSpace() const noexcept { return parentSpace; }
    void setParentSpace(ObjectSpace* parent) noexcept { parentSpace = parent; }

    virtual Object* createInstance(Class* classObject, Object* owner);
    virtual void registerObject(Object* object, uint64_t& uid);
    virtual void unregisterUid(uint64_t uid);

    Object* findObject(uint64_t uid) const;
    bool hasObject(uint64_t uid) const { return findObject(uid) != nullptr; }
    int getNumObjects() const;
    Object* getRootObject() const noexcept { return root; }
    void setRootObject(Object* object, bool withRootUid);

    void addView(ObjectSpaceView* view);
    void removeView(ObjectSpaceView* view);

    void notifyObjectCreated(Object* object);
    void notifyObjectChanged(Object* object);
    void notifyObjectDestroyed(Object* object);
    void notifyObjectDetached(Object* object);

private:
    juce::String name;
    ObjectSpace* parentSpace = nullptr;
    mutable juce::CriticalSection lock;
    std::unordered_map<uint64_t, Object*> uids{8};
    Object* root = nullptr;
    std::vector<ObjectSpaceView*> views;

    void setRoot(Object* object);
    template <class Call>
    void tellViews(Call&& call);
};
} // namespace qix
