#include <Plugins/Control/Clock/ControlClockLibrary.h>

namespace kavel
{
qix::Library* createControlClockLibrary()
{
    return new ControlClockLibrary();
}
} // namespace kavel
