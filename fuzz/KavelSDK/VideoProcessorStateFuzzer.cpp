// Loads arbitrary state text into the video processor module's classes, as
// documents carry them: the first byte chooses one of the registry's concrete
// classes, the rest is the state. The loaded object's variables are asked
// whether they are shown, a processor composition looks for the layer that
// shows its own rasterizer and the rasterizers its layers point at, a mouse
// cross gives its change count, and the object is saved. Whatever the text
// says, loading reports and returns, and nothing leaks.
//
//   cp -r fuzz/corpus/KavelSDK_VideoProcessorStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_VideoProcessorStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>
#include <KavelSDK/VideoProcessor/VideoPostProcessor.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ObjectExporter.h>

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct VideoProcessorFuzzSetup
{
    VideoProcessorFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        // The registry is walked, so that classes the module gains join the run.
        if (const qix::Library* module =
                qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/VideoProcessor"))
            for (qix::Class* c : module->getClasses())
                if (!c->isAbstract())
                    classes.push_back(c);
        if (classes.size() < 2)
            std::abort();
    }
    std::vector<qix::Class*> classes;
};

void askVisibility(const qix::Object& object)
{
    for (int i = 0; i < object.getNumVariables(); ++i)
        if (const qix::Object* variable = object.getVariable(i))
            object.isVariableVisible(variable);
}

// The composition's own rasterizer, then whatever its layers' generators
// point at as "processor".
void findPlacements(const kavel::ProcessorCompo& compo)
{
    glm::mat4 matrix(1.0f);
    compo.findRasterizerPlacement(&compo.processor, matrix);
    compo.findRasterizerPlacement(&compo.processor.resolution, matrix);
    compo.findRasterizerPlacement(nullptr, matrix);
    for (int i = 0; i < compo.renderables.size(); ++i)
    {
        const auto* layer = qix::Object::castTo<kavel::Layer>(compo.renderables[i]);
        const kavel::LayerGenerator* generator = layer != nullptr ? layer->generator.get() : nullptr;
        if (generator == nullptr)
            continue;
        const auto* shown = dynamic_cast<const qix::ObjectWeakPointer*>(generator->getVariableByName("processor"));
        compo.findRasterizerPlacement(shown != nullptr ? shown->get() : generator, matrix);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VideoProcessorFuzzSetup setup;
    if (size == 0)
        return 0;
    qix::Class* c = setup.classes[data[0] % setup.classes.size()];
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, size - 1);
    if (state == nullptr)
        return 0;
    const qix::Ref<qix::Object> loaded(c->createObject());
    if (!loaded)
        std::abort();
    loaded->loadFromState(context, *state);
    askVisibility(*loaded);
    if (const auto* compo = qix::Object::castTo<kavel::ProcessorCompo>(loaded.get()))
    {
        findPlacements(*compo);
        if (const auto* cross =
                qix::Object::castTo<kavel::MouseCrossVideoPostProcessor>(compo->customPostProcessor.get()))
            cross->getChangeCount();
        const juce::String name = compo->processor.getFriendlyName();
        juce::ignoreUnused(name);
    }
    if (const auto* cross = qix::Object::castTo<kavel::MouseCrossVideoPostProcessor>(loaded.get()))
        cross->getChangeCount();
    const qix::StatePtr saved = qix::exportObjectToState(*loaded, 0);
    if (saved == nullptr)
        std::abort();
    const juce::String text = saved->toText();
    juce::ignoreUnused(text);
    return 0;
}
