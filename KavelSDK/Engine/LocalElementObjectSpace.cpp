#include <KavelSDK/Engine/LocalElementObjectSpace.h>

namespace kavel
{
LocalElementObjectSpace::LocalElementObjectSpace() : qix::ObjectSpace("data")
{
}

LocalElementObjectSpace::~LocalElementObjectSpace()
{
    clear();
}
} // namespace kavel
