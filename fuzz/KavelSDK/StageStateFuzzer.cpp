// Loads arbitrary state text as a stage, as documents and older versions
// carry it: the first byte chooses a root stage, a stage node, rendering
// options (shown on a stage of the harness's) or a point calibration element
// (on a stage element of the harness's); the rest is the state. The stage's
// world matrices are then walked twice, it is rendered on a dummy renderer
// with and without depth only, with the default and the loaded options, and
// every element of it is captured in a placements snapshot that is compared,
// evaluated at each calibration point and restored. Loading reports and
// returns, and nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/KavelSDK_StageStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_StageStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Calibration/CalibrationStageElement.h>
#include <KavelSDK/Calibration/PlacementsState.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/StageVisitors.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/containers/ObjectOwnedVector.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// A placement that keeps its pose in a member "state", as the free
// placements of the plug-ins do; in documents as "FuzzStatePlacement".
class FuzzStatePlacement : public kavel::Placement3d
{
public:
    kavel::Position3d state;

    void setFromMatrix(const glm::mat4& matrix) override { state.setVector(glm::vec3(matrix[3]), true); }
    void computeMatrix(glm::mat4& result, qix::Object* given) const override
    {
        const auto* position = qix::Object::castTo<kavel::Position3d>(given);
        result = position != nullptr ? glm::translate(glm::mat4(1.0f), position->getVector()) : glm::mat4(1.0f);
    }

    QIX_CLASS(FuzzStatePlacement, Placement3d, .members = {{QIX_MEMBER(state)}})
};

// A stage element holding calibration points, as a surface does; in
// documents as "FuzzStageLeaf".
class FuzzStageLeaf : public kavel::StageElement
{
public:
    qix::OwnedVector<kavel::CalibrationStageElement> calibrationElements;

    void accept(kavel::ElementVisitor& visitor) override { visitor.visitSurface(*this); }
    void render(kavel::GraphicsRenderer& renderer, kavel::StageRenderArguments& arguments) override
    {
        kavel::StageElement::render(renderer, arguments);
        for (int i = 0; i < calibrationElements.size(); ++i)
            if (kavel::CalibrationStageElement* point = calibrationElements[i])
                point->render(renderer, arguments);
    }

    QIX_CLASS(FuzzStageLeaf, StageElement, .members = {{QIX_MEMBER(calibrationElements)}})
};

class StageFuzzClasses : public qix::Library
{
public:
    StageFuzzClasses()
    {
        declare<FuzzStatePlacement>();
        declare<FuzzStageLeaf>();
    }
    juce::String getName() const override { return "StageFuzz"; }
};

struct StageFuzzSetup
{
    StageFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new StageFuzzClasses());
        for (const char* name : {"RootStageNode", "StageNode", "StageRenderingOptions", "PointCalibrationElement"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
    }
    std::vector<qix::Class*> classes;
};

// Every element of the tree with its helpers drawn, and the calibration points apart.
class StageFuzzCollector : public kavel::AllElementVisitor
{
public:
    explicit StageFuzzCollector(kavel::GraphicsRenderer& helperRenderer) : renderer(helperRenderer) {}

    bool visitsInactiveElements() const override { return true; }
    void visitAnyElement(kavel::Element& element) override
    {
        elements.push_back(&element);
        element.renderBuiltinHelpers(renderer, true);
        if (auto* point = qix::Object::castTo<kavel::PointCalibrationElement>(&element))
            points.push_back(point);
    }

    kavel::GraphicsRenderer& renderer;
    std::vector<kavel::Element*> elements;
    std::vector<kavel::PointCalibrationElement*> points;
};

void exerciseStage(kavel::RootStageNode& root, kavel::StageRenderingOptions* loadedOptions)
{
    kavel::updateStageWorldMatrices(root);
    kavel::updateStageWorldMatrices(root);
    const qix::Ref<kavel::DummyGraphicsRenderer> renderer(new kavel::DummyGraphicsRenderer());
    const qix::Ref<kavel::StageRenderingOptions> defaults(new kavel::StageRenderingOptions());
    for (kavel::StageRenderingOptions* options : {defaults.get(), loadedOptions})
        if (options != nullptr)
            for (const bool depthOnly : {false, true})
                kavel::renderStage(root, *renderer, *options, nullptr, depthOnly, !depthOnly);

    StageFuzzCollector collector(*renderer);
    root.accept(collector);
    const qix::Ref<kavel::PlacementsState> snapshot(new kavel::PlacementsState());
    for (kavel::Element* element : collector.elements)
    {
        snapshot->capture(element);
        if (auto* stageElement = qix::Object::castTo<kavel::StageElement>(element))
        {
            stageElement->computeWorldMatrix(nullptr);
            stageElement->getChangeCount();
        }
    }
    snapshot->matchesCurrentPlacements();
    for (kavel::PointCalibrationElement* point : collector.points)
    {
        point->getWorldPosition();
        point->getWorldPositionForPlacements(*snapshot);
    }
    snapshot->restore();
    // Stored values need not equal themselves (a NaN does not): the
    // comparison is only asked.
    snapshot->matchesCurrentPlacements();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StageFuzzSetup setup;
    if (size == 0)
        return 0;
    qix::Class* chosen = setup.classes[data[0] % setup.classes.size()];
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, size - 1);
    if (state == nullptr)
        return 0;
    const qix::Ref<qix::Object> loaded(chosen->createObject());
    if (loaded.get() == nullptr)
        std::abort();
    loaded->loadFromState(context, *state);

    if (auto* root = qix::Object::castTo<kavel::RootStageNode>(loaded.get()))
    {
        exerciseStage(*root, nullptr);
        return 0;
    }
    const qix::Ref<kavel::RootStageNode> stage(new kavel::RootStageNode());
    if (auto* node = qix::Object::castTo<kavel::StageNode>(loaded.get()))
    {
        stage->elements.append(node, false);
        exerciseStage(*stage, nullptr);
        stage->elements.remove(node, false);
        return 0;
    }
    if (auto* options = qix::Object::castTo<kavel::StageRenderingOptions>(loaded.get()))
    {
        auto* leaf = new FuzzStageLeaf();
        leaf->calibrationElements.append(new kavel::PointCalibrationElement(glm::vec3(1.0f, 0.0f, 0.0f)), false);
        stage->elements.append(leaf, false);
        exerciseStage(*stage, options);
        return 0;
    }
    if (auto* point = qix::Object::castTo<kavel::PointCalibrationElement>(loaded.get()))
    {
        auto* leaf = new FuzzStageLeaf();
        auto* placement = new FuzzStatePlacement();
        placement->state.setVector(glm::vec3(0.0f, 0.0f, 5.0f), false);
        leaf->placement.set(placement, false);
        leaf->calibrationElements.append(point, false);
        stage->elements.append(leaf, false);
        exerciseStage(*stage, nullptr);
        leaf->calibrationElements.remove(point, false);
        return 0;
    }
    std::abort();
}
