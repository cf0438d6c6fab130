#include <qix/Library.h>

int main()
{
    qix::initializeCoreLibraries();
    qix::shutdownCoreLibraries();
    return 0;
}
