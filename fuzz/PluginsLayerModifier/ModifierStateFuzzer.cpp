// Loads arbitrary state text into a layer modifier of the modifier module's
// blur, stylize, utility, distort and colour families: the first byte chooses
// the class among the families' concrete layer modifiers, the blur's first,
// each family in its order; the rest is its state (the blur's older names
// "size", "lightness" and, inside the samples, "size" and "baseSize", and any
// shape class with its parameters, which are its step texture's; the Sobel's
// older blending object, the tiles' pattern generator and pattern scale of
// any class included; groups holding modifiers, references, compositions of
// any content, masks of any class; the colorize modifier's older "mask" of
// any class, the look-up table's file path, the frame delay's blending mode
// and the optical flow's levels and parameters; the overlay's and the motion
// blur's own stacks of modifiers of any class), under a 1920 × 1080
// canvas. The loaded modifier is checked, saved and loaded again into a new
// one, and run once over a uniform picture with a depth map (so that the
// depth of field, with its embedded blur's state, and the ambient
// occlusion take their ways) without a graphics context: its
// shape computes the kernel (at full size, over an image read directly), a
// block is wired and costed, a group or reference runs what it holds, a
// composition is evaluated, no pass can draw, and what it answers is drawn
// on a renderer that draws nothing. Whatever the text says, nothing crashes,
// hangs or leaks.
//
// The interactive shader filter comes last: its code, when it parses, is
// its content, from which its variables are declared (those of the state
// reused) before it is checked and run.
//
// The distort family's modifiers follow the utility's, with the tool
// plug-in loaded beside the layer plug-in: their transforms' members, the
// swirl's owned function, the Droste's transport and the displacement's
// map generator of any class come in their states.
//
// The node plug-in is loaded too: the sparkles' size function is a vertex
// mask of any class in its state, beside its sprite generators of any class.
//
//   cp -r fuzz/corpus/PluginsLayerModifier_ModifierStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerModifier_ModifierStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"
#include "../PluginsLayerFuzzSupport.h"

#include <Plugins/Layer/Isf/IsfFileContent.h>
#include <Plugins/Layer/Modifier/IsfLayerModifier.h>
#include <Plugins/Node/NodeLibrary.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct Setup
{
    Setup() : module("KavelSDK/Layer")
    {
        qix::Class* modifierClass = qix::findClass("LayerModifier");
        if (modifierClass == nullptr)
            std::abort();
        // The tool plug-in first: the swirl's function classes are its.
        kavel::PluginLibrary* tool = kavel::createToolLibrary();
        if (tool == nullptr)
            std::abort();
        tool->initialize();
        qix::TopLevelLibrary::getInstance().addSubLibrary(tool);
        // The vertex masks of the sparkles' size function are the node plug-in's.
        kavel::PluginLibrary* node = kavel::createNodeLibrary();
        if (node == nullptr)
            std::abort();
        node->initialize();
        qix::TopLevelLibrary::getInstance().addSubLibrary(node);
        for (qix::Class* c : fuzzsupport::addLayerPluginAndListModule("Layer/Modifier/Blur", 36))
            if (c->inheritsFrom(modifierClass) && !c->isAbstract())
                classes.push_back(c);
        const qix::Library* stylize = qix::TopLevelLibrary::getInstance().findLibraryByPath("Layer/Modifier/Stylize");
        if (stylize == nullptr || stylize->getClasses().size() != 24)
            std::abort();
        for (qix::Class* c : stylize->getClasses())
            if (c->inheritsFrom(modifierClass) && !c->isAbstract())
                classes.push_back(c);
        const qix::Library* utility = qix::TopLevelLibrary::getInstance().findLibraryByPath("Layer/Modifier/Utility");
        if (utility == nullptr || utility->getClasses().size() != 23)
            std::abort();
        for (qix::Class* c : utility->getClasses())
            if (c->inheritsFrom(modifierClass) && !c->isAbstract())
                classes.push_back(c);
        const qix::Library* distort = qix::TopLevelLibrary::getInstance().findLibraryByPath("Layer/Modifier/Distort");
        if (distort == nullptr || distort->getClasses().size() != 16)
            std::abort();
        for (qix::Class* c : distort->getClasses())
            if (c->inheritsFrom(modifierClass) && !c->isAbstract())
                classes.push_back(c);
        const qix::Library* colour = qix::TopLevelLibrary::getInstance().findLibraryByPath("Layer/Modifier/Color");
        if (colour == nullptr || colour->getClasses().size() != 36)
            std::abort();
        for (qix::Class* c : colour->getClasses())
            if (c->inheritsFrom(modifierClass) && !c->isAbstract())
                classes.push_back(c);
        // The framework's own: the interactive shader filter.
        if (qix::Class* isf = qix::findClass("IsfLayerModifier"); isf != nullptr)
            classes.push_back(isf);
        else
            std::abort();
        if (classes.empty())
            std::abort();
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    fuzzsupport::FuzzCanvasProvider provider;
    const qix::Ref<qix::Object> loaded = fuzzsupport::loadChosenClass(setup.classes, data, size, context, provider);
    if (loaded.get() == nullptr)
        return 0;
    auto* modifier = qix::Object::castTo<kavel::LayerModifier>(loaded.get());
    if (modifier == nullptr)
        std::abort();
    // The interactive shader filter's code, parsed as the data side
    // compiles an edit, becomes its content: the variables are declared
    // from it, the stated ones reused.
    qix::Ref<kavel::IsfFileContent> isfContent;
    if (auto* isf = qix::Object::castTo<kavel::IsfLayerModifier>(modifier))
    {
        isfContent = new kavel::IsfFileContent();
        juce::String error;
        if (isfContent->parse("Custom ISF Code", isf->fragmentShader.getValue(), isf->vertexShader.getValue(), error))
        {
            isf->loadedContent.set(isfContent.get(), true);
            isf->dynamicVariables.updateVariables();
        }
    }
    qix::SuccessStatus status;
    juce::ignoreUnused(modifier->checkValidity(status), modifier->getChangeCount());

    // What it saves loads into a new one.
    if (const qix::StatePtr saved = modifier->exportToState(false))
    {
        const qix::Ref<qix::Object> again(loaded->getClass()->createObject(&provider));
        if (again.get() == nullptr)
            std::abort();
        again->loadFromState(context, *saved);
    }

    // An image sampled directly: at full size the blur reads it itself.
    kavel::Sampler2dTexture picture;
    kavel::Sampler2dDepthMap depth;
    kavel::SimpleCanvas canvas;
    canvas.resolution = {640.0f, 360.0f};
    if (kavel::Texture* result = kavel::LayerModifier::callModify(*modifier, {&picture, &depth, &canvas}))
    {
        juce::ignoreUnused(result->getLookupCost());
        kavel::DummyGraphicsRenderer renderer;
        renderer.drawTexture(result, 1.0);
    }
    return 0;
}
