// Loads arbitrary state text into the video processor module's classes, as
// documents carry them: the first byte chooses one of the registry's concrete
// classes, the rest is the state. The loaded object's variables are asked
// whether they are shown, a processor composition looks for the layer that
// shows its own rasterizer and the rasterizers its layers point at, a mouse
// cross gives its change count, content maps and areas pre-update, update,
// answer hit tests and their canvases and names (with a placement and a mask
// of the harness's own to load into them), and the object is saved. Whatever
// the text says, loading reports and returns, and nothing leaks.
//
//   cp -r fuzz/corpus/KavelSDK_VideoProcessorStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_VideoProcessorStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>
#include <KavelSDK/VideoProcessor/VideoPostProcessor.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ObjectExporter.h>

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// A placement of any homography a document gives, in documents as
// "FuzzAreaPlacement".
class FuzzAreaPlacement : public kavel::Placement2d
{
public:
    graphics::Matrix3d homography;

    void setFromMatrix(const glm::mat4& m) override { homography.setMatrix(kavel::mat4ToXYHomography(m)); }
    void updateTransform(kavel::Transform2d& transform) override
    {
        if (auto* h = dynamic_cast<kavel::Homogeneous2dTransform*>(&transform))
            h->matrix.setMatrix(homography.getMatrix());
    }
    qix::Class* getTransformClass() const override { return kavel::Homogeneous2dTransform::getStaticClass(); }

    QIX_CLASS(FuzzAreaPlacement, Placement2d, .members = {{QIX_MEMBER(homography)}})
};

// A mask of one colour, in documents as "FuzzAreaMask".
class FuzzAreaMask : public kavel::Mask
{
public:
    kavel::UniformTexture picture;

    kavel::Texture* getMaskTexture(const kavel::LayerTexture& /*input*/) override { return &picture; }

    QIX_CLASS(FuzzAreaMask, Mask)
};

class VideoProcessorFuzzClasses : public qix::Library
{
public:
    VideoProcessorFuzzClasses()
    {
        declare<FuzzAreaPlacement>();
        declare<FuzzAreaMask>();
    }
    juce::String getName() const override { return "VideoProcessorFuzz"; }
};

struct VideoProcessorFuzzSetup
{
    VideoProcessorFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new VideoProcessorFuzzClasses());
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

// Every area of the tree, the given one first, each pre-updated and updated
// (parents first, as a frame does), hit and asked its canvases and names.
void exerciseAreas(kavel::ContentArea& top)
{
    const kavel::FrameInformation frame;
    std::vector<kavel::ContentArea*> pending{&top};
    kavel::ContentMapSet maps;
    while (!pending.empty())
    {
        kavel::ContentArea& area = *pending.back();
        pending.pop_back();
        area.preUpdate(frame);
        area.update(frame);
        glm::vec3 hit(0.0f);
        area.rayHitTest(kavel::Ray{glm::vec3(0.5f, 0.5f, 1.0f), glm::vec3(0.5f, 0.5f, -1.0f)}, hit);
        area.rayHitTest(kavel::Ray{glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f)}, hit);
        area.getBoundingBox();
        area.getSize();
        area.getAspectRatio();
        area.getCanvas(&area.placement);
        area.getPlacementCanvas(&area.masks);
        area.getTargetName();
        area.belongsTo(area.getContentMap());
        area.collectContentMaps(maps);
        area.moveBy(glm::vec2(0.1f, 0.0f));
        for (int i = 0; i < area.areas.size(); ++i)
            if (kavel::ContentArea* sub = area.areas[i])
                pending.push_back(sub);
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
    if (auto* map = qix::Object::castTo<kavel::ContentMap>(loaded.get()))
    {
        map->getChangeCount();
        exerciseAreas(map->rootArea);
    }
    if (auto* area = qix::Object::castTo<kavel::ContentArea>(loaded.get()))
        exerciseAreas(*area);
    const qix::StatePtr saved = qix::exportObjectToState(*loaded, 0);
    if (saved == nullptr)
        std::abort();
    const juce::String text = saved->toText();
    juce::ignoreUnused(text);
    return 0;
}
