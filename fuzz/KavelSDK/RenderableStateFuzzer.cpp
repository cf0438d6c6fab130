// Loads arbitrary state text into the renderable module's classes and the
// project, as documents carry them: the first byte chooses the class (among
// the registry's concrete classes, then Project), the rest is the state. The
// loaded object is copied, saved and walked by a default element visitor;
// groups, 3D groups and reference renderables are also validated and drawn
// once on a renderer that draws nothing. Whatever the text says, loading
// reports and returns, and nothing leaks.
//
//   cp -r fuzz/corpus/KavelSDK_RenderableStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_RenderableStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/ReferenceRenderable.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>
#include <qix/runtime/CoreLibrary.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct RenderableFuzzSetup
{
    RenderableFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        // The registry is walked, so that classes the module gains join the run.
        if (const qix::Library* module = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Renderable"))
            for (qix::Class* c : module->getClasses())
                if (!c->isAbstract())
                    classes.push_back(c);
        if (qix::Class* project = qix::findClass("Project"))
            classes.push_back(project);
        if (classes.size() < 2)
            std::abort();
    }
    std::vector<qix::Class*> classes;
};

// Reaches every element the default traversals reach, inactive ones too, and
// counts them.
class RenderableFuzzVisitor : public kavel::AllElementVisitor
{
public:
    bool visitsInactiveElements() const override { return true; }
    void visitAnyElement(kavel::Element&) override { ++reached; }
    int reached = 0;
};

// A pass that draws flat layers and nodes, run by no rasterizer.
class RenderableFuzzInterpreter : public kavel::LayerInterpreter
{
public:
    bool drawsFlatRenderers() const override { return true; }
    bool acceptsSceneTarget(kavel::SceneTarget&) const override { return true; }
    bool drawLayer(kavel::GraphicsRenderer&, kavel::SingleLayerRenderer&, kavel::Texture*, double) override
    {
        return false;
    }
    kavel::VideoRasterizer* getOwner() const override { return nullptr; }
    bool draws3dRenderers() const override { return true; }
};

// Validates and draws once the renderables that hold other renderables.
void validateAndRender(qix::Object& object)
{
    auto* renderable = qix::Object::castTo<kavel::Renderable>(&object);
    if (renderable == nullptr
        || (qix::Object::castTo<kavel::GroupRenderable>(renderable) == nullptr
            && qix::Object::castTo<kavel::Group3d>(renderable) == nullptr
            && qix::Object::castTo<kavel::ReferenceRenderable>(renderable) == nullptr))
        return;
    qix::SuccessStatus status;
    renderable->checkValidity(status);
    kavel::DummyGraphicsRenderer renderer;
    RenderableFuzzInterpreter interpreter;
    renderable->render3d(renderer, interpreter);
    renderable->writesDepth();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RenderableFuzzSetup setup;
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
    validateAndRender(*loaded);
    const qix::Ref<qix::Object> copy(loaded->clone());
    if (!copy)
        std::abort();
    for (const qix::Object* object : {loaded.get(), copy.get()})
    {
        const qix::StatePtr saved = qix::exportObjectToState(*object, 0);
        if (saved == nullptr)
            std::abort();
        const juce::String text = saved->toText();
        juce::ignoreUnused(text);
        if (auto* element = qix::Object::castTo<kavel::Element>(const_cast<qix::Object*>(object)))
        {
            RenderableFuzzVisitor visitor;
            element->accept(visitor);
            if (visitor.reached < 1)
                std::abort();
        }
    }
    return 0;
}
