#include <qix/ContainerLibrary.h>

#include <qix/Container.h>
#include <qix/ObjectMap.h>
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
    declareClass("ObjectMap", new DeclaredClass<ObjectMap>({"Container"}));
    declareClassGenerator("Map", new SimpleTemplateClassGenerator<ObjectMap>(
                                     "ObjectMap", {{"key", "Object"}, {"value", "Object"}}));
    declareClass("NamedObjectMap", new DeclaredClass<NamedObjectMap>({"Map({key=String,value=Object})"}));
}

QixContainerLibrary::~QixContainerLibrary()
{
    // Exactly the reverse of the declarations.
    undeclareClass(NamedObjectMap::getStaticClass());
    undeclareClassGenerator("Map");
    undeclareClass(ObjectMap::getStaticClass());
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
