#include <platform/XlibThreads.h>

#include <X11/Xlib.h>

namespace platform
{
void initializeXlibThreads()
{
    XInitThreads();
}
} // namespace platform
