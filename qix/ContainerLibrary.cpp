#include <qix/ContainerLibrary.h>

#include <qix/Container.h>
#include <qix/ObjectMap.h>
#include <qix/ObjectOption.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/ObjectSelection.h>
#include <qix/StringVector.h>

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
