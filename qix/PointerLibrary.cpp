#include <qix/PointerLibrary.h>

#include <qix/ObjectOwnedPointer.h>
#include <qix/ObjectSharedPointer.h>
#include <qix/ObjectWeakPointer.h>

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
