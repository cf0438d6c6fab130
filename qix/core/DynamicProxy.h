#pragma once

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>

#include <utility>
#include <vector>

namespace qix
{
// What every proxy is besides its T: code that finds members at their places
// in instances of a class (the mirrorer's caches) asks it of an object first,
// as a proxy holds the further members of its class elsewhere.
class DynamicProxyBase
{
public:
    virtual ~DynamicProxyBase() = default;
};

inline bool isDynamicProxy(const Object& object)
{
    return dynamic_cast<const DynamicProxyBase*>(&object) != nullptr;
}

// An object of the C++ class T that reports a class derived from T's and
// holds the members that class declares beyond T's own itself, one object
// each, so that it can be loaded, saved, shown and edited like an instance of
// the reported class without being one. The extra members are its own: they
// have it as their owner, so that an edit of one reaches the proxy's owners
// as an edit of a real member does.
template <class T>
class DynamicProxy : public T, public DynamicProxyBase
{
public:
    DynamicProxy() = default;

    ~DynamicProxy() override
    {
        // Taken out first: a member going away may still ask its owner for
        // the others.
        std::vector<Object*> extra;
        extra.swap(extraVariables);
        for (Object* member : extra)
            delete member;
    }

    // T's own members are where T's class says; the further ones are held here.
    Object* getVariable(int index) const override
    {
        if (index < 0)
            return nullptr;
        const int ownCount = getBaseVariableCount();
        if (index < ownCount)
            return T::getStaticClass()->getVariable(const_cast<DynamicProxy*>(this), index);
        const auto k = static_cast<size_t>(index - ownCount);
        return k < extraVariables.size() ? extraVariables[k] : nullptr;
    }

    // Makes the proxy report `reported` (a class derived from T's) and
    // builds one object per member it declares beyond T's, each with its
    // declared default, or a default instance of its class where the default
    // gives none. Called once, on a new proxy.
    void createExtraVariables(Class& reported)
    {
        Object::setClass(&reported);
        const int ownCount = getBaseVariableCount();
        for (int i = ownCount; i < reported.getNumVariables(); ++i)
            extraVariables.push_back(createMember(*reported.getVariableDeclaration(i)));
    }

    size_t getNumExtraVariables() const noexcept { return extraVariables.size(); }

private:
    std::vector<Object*> extraVariables;

    static int getBaseVariableCount()
    {
        const Class* own = T::getStaticClass();
        return own != nullptr ? own->getNumVariables() : 0;
    }

    Object* createMember(const VariableSignature& declaration)
    {
        Class* memberClass = declaration.declaredClass;
        if (memberClass == nullptr)
            return nullptr;
        Object* member = nullptr;
        if (const State* defaultValue = declaration.attributes.getState("default"))
        {
            // A default that does not load is not the proxy's to report.
            ToStringExecutionContext silent(nullptr);
            member = memberClass->createObjectFromState(silent, *defaultValue);
            if (member != nullptr && !member->getClass()->inheritsFrom(memberClass))
            {
                member->destroy();
                member = nullptr;
            }
        }
        if (member == nullptr)
            member = memberClass->createInstance();
        if (member == nullptr)
            return nullptr;
        member->disableReferenceCounting();
        member->setOwner(this);
        return member;
    }
};
} // namespace qix
