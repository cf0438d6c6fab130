#include <qix/containers/PointerLibrary.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectSharedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace qix
{
QixPointerLibrary::QixPointerLibrary()
{
    declare<ObjectWeakPointer>();
    declare<ObjectOwnedPointer>();
    declare<ObjectSharedPointer>();
}

Library* createQixPointerLibrary()
{
    return new QixPointerLibrary();
}
} // namespace qix
