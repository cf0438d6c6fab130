// make-demo-assets: writes the player's files into a folder: the composition
// shown while the demo loads ("loading.compo"), the demo itself
// ("demo.compo"), the two pictures the demo shows ("a.png", "b.png") and
// the identity colour table that the look-up-table modifier reads by default
// ("LUT/Ambient/Default.cube").
//
// Usage: make-demo-assets <folder>
//
// The compositions are made of the real classes of the SDK and of the
// built-in layer and tool plug-ins and written by the document saving, so
// every class, member and address in them is the one the player reads. The
// output is the same on every run: no program is running here, so the
// documents carry no software version, and the only object a weak pointer
// names (the progress renderer) has a uid of its own. Members left at their
// defaults are not written. assets/ holds what this program writes.

#include <KavelSDK/File/Document.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Program/PluginLibrary.h>

#include <Plugins/Layer/Generator/ImageLayerGenerators.h>
#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>
#include <Plugins/Tool/Link/Target/LinkTargets.h>
#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/VariableAddress.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Color.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <string>

namespace
{
// The uid of the loading composition's progress renderer, which its
// parameter names by address.
constexpr uint64_t progressRendererUid = 0x4b4c6f6164696e67ull;

// Reports to the standard error, and remembers that something went wrong.
class StandardErrorContext : public qix::ExecutionContext
{
public:
    bool failed = false;

    void warning(const juce::String& text) override
    {
        failed = true;
        std::cerr << "warning: " << text << '\n';
    }
    void error(const juce::String& text) override
    {
        failed = true;
        std::cerr << "error: " << text << '\n';
    }
    void information(const juce::String& /*text*/) override {}
};

// The registries the player loads for compositions: the SDK's and the
// built-in layer and tool plug-ins'.
class Registries
{
public:
    Registries()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        for (kavel::PluginLibrary* (*create)() : {kavel::createLayerLibrary, kavel::createToolLibrary})
            if (kavel::PluginLibrary* plugin = create())
            {
                plugin->initialize();
                top.addSubLibrary(plugin);
            }
    }

    ~Registries()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        kavel::unloadPluginLibraries(top);
        top.removeSubLibrary("KavelSDK");
        top.removeSubLibrary("Graphics");
        qix::shutdownCoreLibraries();
    }

    Registries(const Registries&) = delete;
    Registries& operator=(const Registries&) = delete;
};

// Makes the objects by class name, as a document load does; remembers the
// names it could not make.
class Maker
{
public:
    juce::StringArray missing;

    template <class T>
    T* make(const juce::String& className)
    {
        qix::Class* classObject = qix::findClass(className);
        qix::Object* made = classObject != nullptr ? classObject->createObject() : nullptr;
        if (auto* typed = dynamic_cast<T*>(made))
            return typed;
        delete made;
        missing.addIfNotAlreadyThere(className);
        return nullptr;
    }

    // A 1280 x 720 composition over the background.
    kavel::Compo* makeCompo(double red, double green, double blue, double alpha)
    {
        auto* compo = make<kavel::Compo>("Compo");
        if (compo == nullptr)
            return nullptr;
        kavel::ImageResolution& resolution = compo->processor.resolution;
        resolution.preset.setValue(kavel::ImageResolutionPreset::custom);
        resolution.width.setValue(1280, false);
        resolution.height.setValue(720, false);
        compo->background.setValue(red, green, blue, alpha);
        return compo;
    }

    // A placement at the position, turned by the angle, of a size on the
    // canvas or (asSize false) a factor of the content's own size.
    kavel::Parametric2dPlacement* makePlacement(double x, double y, double angle, double width, double height,
                                                bool asSize)
    {
        auto* placement = make<kavel::Parametric2dPlacement>("Parametric2dPlacement");
        if (placement == nullptr)
            return nullptr;
        placement->position.x.setValue(x, false);
        placement->position.y.setValue(y, false);
        placement->rotation.setValue(angle, false);
        if (asSize)
        {
            if (auto* size = make<kavel::SizePlacement2dScale>("SizePlacement2dScale"))
            {
                size->size.setSize(width, height, false);
                placement->scale.set(size, false);
            }
        }
        else if (auto* factor = make<kavel::ScaleFactorPlacement2dScale>("ScaleFactorPlacement2dScale"))
        {
            factor->scaleFactor.setSize(width, height, false);
            placement->scale.set(factor, false);
        }
        return placement;
    }

    // A layer of the generator drawn by a single renderer through the placement.
    kavel::Layer* makeLayer(kavel::LayerGenerator* generator, kavel::Parametric2dPlacement* placement,
                            kavel::SingleLayerRenderer*& renderer)
    {
        renderer = nullptr;
        auto* layer = make<kavel::Layer>("Layer");
        if (layer == nullptr)
        {
            delete generator;
            delete placement;
            return nullptr;
        }
        layer->generator.set(generator, false);
        renderer = make<kavel::SingleLayerRenderer>("SingleLayerRenderer");
        if (renderer != nullptr)
        {
            renderer->placement.set(placement, false);
            layer->renderer.set(renderer, false);
        }
        else
            delete placement;
        return layer;
    }

    kavel::LayerGenerator* makeUniform(double red, double green, double blue, double alpha)
    {
        auto* generator = make<kavel::LayerGenerator>("UniformLayerGenerator");
        if (generator == nullptr)
            return nullptr;
        if (auto* colour = dynamic_cast<qix::ColorWithAlpha*>(generator->getVariableByName("color")))
            colour->setValue(red, green, blue, alpha);
        else
            missing.addIfNotAlreadyThere("UniformLayerGenerator's color");
        return generator;
    }

    // An image generator on the file named relative to the document.
    kavel::ReferencedImageLayerGenerator* makeImage(const juce::String& path)
    {
        auto* generator = make<kavel::ReferencedImageLayerGenerator>("ReferencedImageLayerGenerator");
        if (generator != nullptr)
            generator->file.path.setValue(path, false);
        return generator;
    }
};

// The composition shown while the demo loads: white, with a green bar whose
// opacity the first parameter of its bank drives from 0 to 1.
kavel::Compo* makeLoadingCompo(Maker& maker)
{
    kavel::Compo* compo = maker.makeCompo(0.0, 0.0, 0.0, 1.0);
    if (compo == nullptr)
        return nullptr;
    kavel::SingleLayerRenderer* renderer = nullptr;
    if (kavel::Layer* white = maker.makeLayer(maker.makeUniform(1.0, 1.0, 1.0, 1.0),
                                              maker.makePlacement(0.5, 0.5, 0.0, 1.0, 1.0, true), renderer))
        compo->renderables.append(white, false);
    kavel::SingleLayerRenderer* progress = nullptr;
    if (kavel::Layer* green = maker.makeLayer(maker.makeUniform(0.0, 1.0, 0.0, 1.0),
                                              maker.makePlacement(0.5, 0.5, 0.0, 0.5, 0.1, true), progress))
        compo->renderables.append(green, false);
    if (progress == nullptr)
        return compo;
    progress->opacity.setValue(0.0, false);
    progress->setUid(progressRendererUid);

    auto* bank = maker.make<kavel::ParameterBank>("ParameterBank");
    auto* parameter = maker.make<kavel::ParameterTool>("ParameterTool(Percentage)");
    auto* link = maker.make<kavel::ParameterLinkTarget>("ParameterLinkTarget");
    if (bank == nullptr || parameter == nullptr || link == nullptr)
    {
        delete bank;
        delete parameter;
        delete link;
        return compo;
    }
    // The renderer's uid then the member's name: resolved in whichever space
    // the document is loaded into.
    link->target.setAddress(qix::VariableAddress({}, progressRendererUid, {"opacity"}), false);
    parameter->targets.append(link, false);
    bank->parameters.append(parameter, false);
    compo->tools.append(bank, false);
    return compo;
}

// The demo, over blue: a.png inverted at the left, a red square turned by a
// quarter of a half-turn at the top, and b.png turned by a half-turn by a
// modifier at the right.
kavel::Compo* makeDemoCompo(Maker& maker)
{
    kavel::Compo* compo = maker.makeCompo(0.0, 0.0, 1.0, 1.0);
    if (compo == nullptr)
        return nullptr;
    kavel::SingleLayerRenderer* renderer = nullptr;

    kavel::ReferencedImageLayerGenerator* a = maker.makeImage("a.png");
    if (a != nullptr)
    {
        if (auto* invert = maker.make<kavel::LayerModifier>("InvertLayerModifier"))
            a->modifiers.append(invert, false);
    }
    if (kavel::Layer* layer = maker.makeLayer(a, maker.makePlacement(0.25, 0.5, 0.0, 0.25, 0.25, true), renderer))
        compo->renderables.append(layer, false);

    if (kavel::Layer* layer =
            maker.makeLayer(maker.makeUniform(1.0, 0.0, 0.0, 1.0),
                            maker.makePlacement(0.5, 0.2, std::numbers::pi / 4.0, 0.25, 0.25, false), renderer))
    {
        if (renderer != nullptr)
            renderer->opacity.setValue(0.8, false);
        compo->renderables.append(layer, false);
    }

    if (kavel::Layer* layer =
            maker.makeLayer(maker.makeImage("b.png"), maker.makePlacement(0.75, 0.5, 0.0, 0.25, 0.25, true), renderer))
    {
        auto* turn = maker.make<kavel::Transform2dLayerModifier>("Transform2dLayerModifier");
        if (turn != nullptr && renderer != nullptr)
        {
            turn->frame.set(maker.makePlacement(0.5, 0.5, std::numbers::pi, 1.0, 1.0, true), false);
            renderer->modifiers.append(turn, false);
        }
        else
            delete turn;
        compo->renderables.append(layer, false);
    }
    return compo;
}

// Saves the composition as a document of the file's name in the folder.
bool saveCompo(kavel::Compo* compo, const juce::File& file, qix::ExecutionContext& context)
{
    if (compo == nullptr)
        return false;
    const qix::Ref<kavel::Document> document(
        kavel::Document::createDocumentFor(compo, file.getFileNameWithoutExtension()));
    if (document.get() == nullptr)
    {
        context.error("No document holds a " + compo->getClassName());
        delete compo;
        return false;
    }
    return document->writeDocumentFile(context, file);
}

bool writePng(const juce::Image& image, const juce::File& file, qix::ExecutionContext& context)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    if (out.failedToOpen() || !png.writeImageToStream(image, out) || (out.flush(), out.getStatus().failed()))
    {
        context.error("Could not write " + file.getFullPathName());
        return false;
    }
    return true;
}

// The identity table of size N as a ".cube" text, red fastest. The entries
// are multiples of 1/32 at size 33, written exactly in their shortest form.
bool writeIdentityCube(int size, const juce::File& file, qix::ExecutionContext& context)
{
    std::string text = "TITLE \"Default\"\nLUT_3D_SIZE " + std::to_string(size) + "\n";
    const double last = size - 1;
    char line[64];
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r)
            {
                std::snprintf(line, sizeof(line), "%.7g %.7g %.7g\n", r / last, g / last, b / last);
                text += line;
            }
    if (!file.getParentDirectory().createDirectory() || !file.replaceWithText(juce::String(text), false, false, "\n"))
    {
        context.error("Could not write " + file.getFullPathName());
        return false;
    }
    return true;
}

// 16 x 16, without alpha: the top half red, the bottom half white.
juce::Image makeA()
{
    juce::Image image(juce::Image::RGB, 16, 16, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixelAt(x, y, y < 8 ? juce::Colour(255, 0, 0) : juce::Colour(255, 255, 255));
    return image;
}

// 32 x 16, with an opaque alpha: the left half green, the right half yellow.
juce::Image makeB()
{
    juce::Image image(juce::Image::ARGB, 32, 16, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixelAt(x, y, x < 16 ? juce::Colour(0, 255, 0) : juce::Colour(255, 255, 0));
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: make-demo-assets <folder>\n";
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    if (!folder.createDirectory())
    {
        std::cerr << "Could not create the folder " << folder.getFullPathName() << '\n';
        return 1;
    }
    StandardErrorContext context;
    bool written = true;
    {
        const Registries registries;
        Maker maker;
        written = saveCompo(makeLoadingCompo(maker), folder.getChildFile("loading.compo"), context) && written;
        written = saveCompo(makeDemoCompo(maker), folder.getChildFile("demo.compo"), context) && written;
        for (const juce::String& name : maker.missing)
            context.error("Could not make a " + name);
    }
    written = writePng(makeA(), folder.getChildFile("a.png"), context) && written;
    written = writePng(makeB(), folder.getChildFile("b.png"), context) && written;
    written = writeIdentityCube(33, folder.getChildFile("LUT/Ambient/Default.cube"), context) && written;
    return written && !context.failed ? 0 : 1;
}
