#include <qix/containers/ContainerLibrary.h>

#include <qix/containers/Container.h>
#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectOption.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/StringVector.h>

namespace qix
{
QixContainerLibrary::QixContainerLibrary()
{
    declare<Container>();
    declare<ObjectOwnedVector>();
    declare<StringVector>();
    declare<ObjectMap>();
    declare<NamedObjectMap>();
    declare<ObjectSelection>();
    declare<ObjectOption>();
}

Library* createQixContainerLibrary()
{
    return new QixContainerLibrary();
}
} // namespace qix
