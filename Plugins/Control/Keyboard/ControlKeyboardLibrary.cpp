#include <Plugins/Control/Keyboard/ControlKeyboardLibrary.h>

namespace kavel
{
qix::Library* createControlKeyboardLibrary()
{
    return new ControlKeyboardLibrary();
}
} // namespace kavel
