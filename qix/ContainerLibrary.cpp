#include <qix/ContainerLibrary.h>

#include <qix/Container.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/PointerLibrary.h>

namespace qix
{
QixContainerLibrary::QixContainerLibrary()
{
    declareClass("Container", new DeclaredClass<Container>({"Object", true}));
    declareClass("ObjectOwnedVector", new DeclaredClass<ObjectOwnedVector>({"Container", false, {{"target", "Object"}}}));
    declareClassGenerator("OwnedVector", new SimpleTemplateClassGenerator<ObjectOwnedVector>(
                                             "ObjectOwnedVector", {{"target", "Object"}}));
}

QixContainerLibrary::~QixContainerLibrary()
{
    // Exactly the reverse of the declarations.
    undeclareClassGenerator("OwnedVector");
    undeclareClass(ObjectOwnedVector::getStaticClass());
    undeclareClass(Container::getStaticClass());
    removeEverything();
}

Library* createQixContainerLibrary()
{
    return new QixContainerLibrary();
}
} // namespace qix
