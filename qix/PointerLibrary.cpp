#include <qix/PointerLibrary.h>

#include <qix/ObjectOwnedPointer.h>
#include <qix/ObjectSharedPointer.h>
#include <qix/ObjectWeakPointer.h>

namespace qix
{

QixPointerLibrary::QixPointerLibrary()
{
    declareClass("ObjectWeakPointer", new DeclaredClass<ObjectWeakPointer>({"Object", false, {{"target", "Object"}}}));
    declareClassGenerator("WeakPointer", new SimpleTemplateClassGenerator<ObjectWeakPointer>("ObjectWeakPointer",
                                                                                             {{"target", "Object"}}));
    declareClass("ObjectOwnedPointer", new DeclaredClass<ObjectOwnedPointer>(
                                           {"Object", false, {{"animatable", "False"}, {"target", "Object"}}}));
    declareClassGenerator("OwnedPointer", new SimpleTemplateClassGenerator<ObjectOwnedPointer>("ObjectOwnedPointer",
                                                                                               {{"target", "Object"}}));
    declareClass("ObjectSharedPointer", new DeclaredClass<ObjectSharedPointer>(
                                            {"Object", false, {{"animatable", "False"}, {"target", "Object"}}}));
    declareClassGenerator("SharedPointer", new SimpleTemplateClassGenerator<ObjectSharedPointer>(
                                               "ObjectSharedPointer", {{"target", "Object"}}));
}

QixPointerLibrary::~QixPointerLibrary()
{
    // Exactly the reverse of the declarations.
    undeclareClassGenerator("SharedPointer");
    undeclareClass(ObjectSharedPointer::getStaticClass());
    undeclareClassGenerator("OwnedPointer");
    undeclareClass(ObjectOwnedPointer::getStaticClass());
    undeclareClassGenerator("WeakPointer");
    undeclareClass(ObjectWeakPointer::getStaticClass());
    removeEverything();
}

Library* createQixPointerLibrary()
{
    return new QixPointerLibrary();
}
} // namespace qix
