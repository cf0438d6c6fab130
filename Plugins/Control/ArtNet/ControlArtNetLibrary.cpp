#include <Plugins/Control/ArtNet/ControlArtNetLibrary.h>

namespace kavel
{
qix::Library* createControlArtNetLibrary()
{
    return new ControlArtNetLibrary();
}
} // namespace kavel
