#include <Plugins/Control/Midi/ControlMidiLibrary.h>

namespace kavel
{
qix::Library* createControlMidiLibrary()
{
    return new ControlMidiLibrary();
}
} // namespace kavel
