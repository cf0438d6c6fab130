// A plug-in whose factory makes no registry.

#include <KavelSDK/Program/PluginLibrary.h>

extern "C" kavel::PluginLibrary* createPluginLibrary()
{
    return nullptr;
}
