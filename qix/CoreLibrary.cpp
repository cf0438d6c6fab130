#include <qix/CoreLibrary.h>

#include <qix/Class.h>
#include <qix/ContainerLibrary.h>
#include <qix/ObjectSpace.h>
#include <qix/PointerLibrary.h>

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
    declareClass("Library", new DeclaredClass<Library>({"Object", true}));
    declareClass("ObjectSpace",
                 new DeclaredClass<ObjectSpace>({"Object", true, {}, {{"String", "name", nullptr, true}}}));
}

QixCoreLibrary::~QixCoreLibrary()
{
    // Reverse order of declaration, while the class objects can still be reached.
    removeEverything();
}

QixLibrary::QixLibrary()
{
    addSubLibrary(createQixCoreLibrary());
    addSubLibrary(createQixPointerLibrary());
    addSubLibrary(createQixContainerLibrary());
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
