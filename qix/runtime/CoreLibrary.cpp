#include <qix/runtime/CoreLibrary.h>

#include <qix/values/AtomicLibrary.h>
#include <qix/core/Class.h>
#include <qix/core/MTNotification.h>
#include <qix/containers/ContainerLibrary.h>
#include <qix/core/Model.h>
#include <qix/containers/ObjectConverter.h>
#include <qix/state/ObjectSpace.h>
#include <qix/containers/PointerLibrary.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/StandardLibrary.h>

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
// The runtime's hooks go in first: from here on the kernel asks the program of
// the moment for uids, contexts and trigger queues.
void initializeCoreLibraries()
{
    installProgramHooks();
    ClassRegistry::getInstance();
    MTNotificationCenter::getInstance();
    TopLevelLibrary::getInstance().addSubLibrary(createQixLibrary());
}
} // namespace qix
