#include <qix/PointerLibrary.h>

#include <qix/ObjectOwnedPointer.h>
#include <qix/ObjectSharedPointer.h>
#include <qix/ObjectWeakPointer.h>

namespace qix
{

QixPointerLibrary::QixPointerLibrary()
{
    declareClass("ObjectWeakPointer", new DescribedClass<ObjectWeakPointer>({"Object", false, {{"target", "Object"}}}));
    declareClassGenerator("WeakPointer", new SimpleTemplateClassGenerator<ObjectWeakPointer>("ObjectWeakPointer",
                                                                                             {{"target", "Object"}}));
    declareClass("ObjectOwnedPointer", new DescribedClass<ObjectOwnedPointer>(
                                           {"Object", false, {{"animatable", "False"}, {"target", "Object"}}}));
    declareClassGenerator("OwnedPointer", new SimpleTemplateClassGenerator<ObjectOwnedPointer>("ObjectOwnedPointer",
                                                                                               {{"target", "Object"}}));
    declareClass("ObjectSharedPointer", new DescribedClass<ObjectSharedPointer>(
                                            {"Object", false, {{"animatable", "False"}, {"target", "Object"}}}));
    declareClassGenerator("SharedPointer", new SimpleTemplateClassGenerator<ObjectSharedPointer>(
                                               "ObjectSharedPointer", {{"target", "Object"}}));
}

Library* createQixPointerLibrary()
{
    return new QixPointerLibrary();
}
} // namespace qix
