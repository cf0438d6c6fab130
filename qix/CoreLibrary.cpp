#include <qix/CoreLibrary.h>

#include <qix/AtomicLibrary.h>
#include <qix/Class.h>
#include <qix/ContainerLibrary.h>
#include <qix/Model.h>
#include <qix/ObjectConverter.h>
#include <qix/ObjectSpace.h>
#include <qix/PointerLibrary.h>
#include <qix/StandardLibrary.h>

namespace qix
{
namespace
{
class ObjectClass : public Class
{
public:
    ObjectClass() { Object::staticClassSlot() = this; }
    ~ObjectClass() override
    {
        if (Object::staticClassSlot() == this)
            Object::staticClassSlot() = nullptr;
    }
    bool isAbstract() const override { return true; }
};

class ClassClass : public Class
{
public:
    ClassClass() { Class::staticClassSlot() = this; }
    ~ClassClass() override
    {
        if (Class::staticClassSlot() == this)
            Class::staticClassSlot() = nullptr;
    }
    bool isAbstract() const override { return true; }
    Class* getBaseClass() override { return resolveClassExpression("Object"); }
};
} // namespace

QixCoreLibrary::QixCoreLibrary()
{
    declareClass("Object", new ObjectClass());
    declareClass("Class", new ClassClass());
    declare<Library>();
    declare<Model>();
    declare<ObjectSpace>();
    declare<ObjectConverter>();
    // Before any class initialises, so that every converter class gets its instance.
    ClassRegistry::getInstance().addAutoDeclaredSingletons(&ObjectConverters::getInstance());
}

QixCoreLibrary::~QixCoreLibrary()
{
    if (ClassRegistry* registry = ClassRegistry::getInstanceIfExists())
        if (ObjectConverters* converters = ObjectConverters::getInstanceIfExists())
            registry->removeAutoDeclaredSingletons(converters);
    removeEverything();
}

QixLibrary::QixLibrary()
{
    addSubLibrary(createQixCoreLibrary());
    addSubLibrary(createQixAtomicLibrary());
    addSubLibrary(createQixPointerLibrary());
    addSubLibrary(createQixContainerLibrary());
    addSubLibrary(createQixStandardLibrary());
}

Library* createQixCoreLibrary()
{
    return new QixCoreLibrary();
}

Library* createQixLibrary()
{
    return new QixLibrary();
}
} // namespace qix
