#include <Plugins/Control/VideoOutput/ControlVideoOutputLibrary.h>

namespace kavel
{
qix::Library* createControlVideoOutputLibrary()
{
    return new ControlVideoOutputLibrary();
}
} // namespace kavel
