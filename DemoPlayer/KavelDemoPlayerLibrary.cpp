#include <DemoPlayer/KavelDemoPlayerLibrary.h>

#include <DemoPlayer/KavelDemoPlayerProgram.h>
#include <DemoPlayer/LoadDemoTask.h>

#include <Plugins/AVStreaming/AVStreamingLibrary.h>
#include <Plugins/Assimp/AssimpLibrary.h>
#include <Plugins/Audio/AudioLibrary.h>
#include <Plugins/Control/ControlLibrary.h>
#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Node/NodeLibrary.h>
#include <Plugins/Tool/ToolLibrary.h>

namespace kavel
{
KavelDemoPlayerLibrary::KavelDemoPlayerLibrary()
{
    declare<LoadDemoTask>();
    declare<KavelDemoPlayerProgram>();
}

qix::Library* createKavelDemoPlayerLibrary()
{
    return new KavelDemoPlayerLibrary();
}

void loadBuiltinPluginLibraries(qix::TopLevelLibrary& topLevelLibrary)
{
    for (PluginLibrary* (*create)() : {createAssimpLibrary, createAudioLibrary, createAVStreamingLibrary,
                                       createControlLibrary, createLayerLibrary, createNodeLibrary, createToolLibrary})
    {
        PluginLibrary* library = create();
        if (library == nullptr)
            continue;
        library->initialize();
        topLevelLibrary.addSubLibrary(library);
    }
}
} // namespace kavel
