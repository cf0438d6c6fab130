#include <Plugins/Layer/LayerConverters.h>

#include <Plugins/Layer/Mask/CompositeMasks.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/RayTraced/SkyboxRenderable.h>

#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/ResolutionSource.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Renderable/Scene.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>

#include <cstring>

namespace kavel
{
namespace
{
// A new object of the class with its declared defaults, without owner; none
// when the class is missing or makes something else.
template <class T>
qix::Ref<T> makeOf(qix::Class* classObject)
{
    const qix::Ref<qix::Object> made(classObject != nullptr ? classObject->createObject() : nullptr);
    return qix::Ref<T>(qix::Object::castTo<T>(made.get()));
}

// The object of the reference, handed over uncounted: the target pointer
// that receives it takes the first count.
template <class T>
T* handOver(qix::Ref<T>& made)
{
    T* object = made.get();
    if (object == nullptr)
        return nullptr;
    object->addReference();
    made = qix::Ref<T>();
    object->release(false);
    return object;
}

// A renderer that places the picture with a new parametric placement.
qix::Ref<SingleLayerRenderer> makePlacedRenderer()
{
    qix::Ref<SingleLayerRenderer> renderer = makeOf<SingleLayerRenderer>(SingleLayerRenderer::getStaticClass());
    const qix::Ref<Parametric2dPlacement> placement =
        makeOf<Parametric2dPlacement>(Parametric2dPlacement::getStaticClass());
    if (renderer.get() == nullptr || placement.get() == nullptr)
        return {};
    renderer->placement.set(placement.get(), true);
    return renderer;
}

// Whether the object, where it stands now, lies in a 3D scene: the first
// composition or scene met from the object itself up decides.
bool liesInScene(const qix::Object& object)
{
    for (const qix::Object* o = &object; o != nullptr; o = o->getOwner())
    {
        if (qix::Object::castTo<Compo>(o) != nullptr)
            return false;
        if (qix::Object::castTo<Scene>(o) != nullptr)
            return true;
    }
    return false;
}

// The default target of the setup of the scene the generator lies in; none
// outside a scene or without a setup.
Element* findSceneDefaultTarget(const LayerGenerator& generator)
{
    if (!liesInScene(generator))
        return nullptr;
    const Setup* setup = findSetup(&generator, false);
    return setup != nullptr ? setup->parameters.defaultTarget.get() : nullptr;
}
} // namespace

// --- LayerGeneratorToLayer --------------------------------------------------------------------------

Layer* LayerGeneratorToLayer::convertPointee(qix::ExecutionContext& /*context*/, const LayerGenerator& pointee,
                                             qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    qix::Ref<Layer> layer = makeOf<Layer>(Layer::getStaticClass());
    const qix::Ref<SingleLayerRenderer> renderer = makePlacedRenderer();
    if (layer.get() == nullptr || renderer.get() == nullptr)
        return nullptr;
    auto& generator = const_cast<LayerGenerator&>(pointee);
    layer->label.setValue(generator.label.getValue(), true);
    // Where the generator stands before it moves into the layer.
    Element* defaultTarget = findSceneDefaultTarget(generator);
    layer->generator.set(&generator, true);
    if (defaultTarget != nullptr)
        renderer->target.set(defaultTarget, true);
    layer->renderer.set(renderer.get(), true);
    return handOver(layer);
}

// --- LayerGeneratorToMask ---------------------------------------------------------------------------

Mask* LayerGeneratorToMask::convertPointee(qix::ExecutionContext& /*context*/, const LayerGenerator& pointee,
                                           qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    qix::Ref<LayerMask> mask = makeOf<LayerMask>(LayerMask::getStaticClass());
    if (mask.get() == nullptr)
        return nullptr;
    auto& generator = const_cast<LayerGenerator&>(pointee);
    mask->label.setValue(generator.label.getValue(), true);
    mask->generator.set(&generator, true);
    return handOver(mask);
}

// --- LayerGeneratorToVertexMask ---------------------------------------------------------------------

VertexMask* LayerGeneratorToVertexMask::convertPointee(qix::ExecutionContext& /*context*/,
                                                       const LayerGenerator& pointee,
                                                       qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    qix::Ref<VertexMask> mask = makeOf<VertexMask>(qix::findClass(classes.vertexMask));
    auto* generatorPointer =
        mask.get() != nullptr ? dynamic_cast<qix::ObjectOwnedPointer*>(mask->getVariableByName("generator")) : nullptr;
    const qix::Class* generatorClass = pointee.getClass();
    if (generatorPointer == nullptr || generatorClass == nullptr
        || !generatorClass->inheritsFrom(generatorPointer->getTargetClass()))
        return nullptr;
    auto& generator = const_cast<LayerGenerator&>(pointee);
    mask->label.setValue(generator.label.getValue(), true);
    generatorPointer->set(&generator, true);
    return handOver(mask);
}

// --- LayerToLayerGenerator --------------------------------------------------------------------------

bool LayerToLayerGenerator::convertTyped(qix::ExecutionContext& context, const qix::ObjectOwnedPointer& source,
                                         qix::ObjectOwnedPointer& target) const
{
    if (const auto* layer = castTo<Layer>(source.get()); layer != nullptr && layer->generator.get() == nullptr)
    {
        target.set(nullptr, true);
        return true;
    }
    return LayerToLayerGeneratorBase::convertTyped(context, source, target);
}

LayerGenerator* LayerToLayerGenerator::convertPointee(qix::ExecutionContext& /*context*/, const Layer& pointee,
                                                      qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    return pointee.generator.get();
}

// --- LayerGeneratorToCompo --------------------------------------------------------------------------

Compo* LayerGeneratorToCompo::convertPointee(qix::ExecutionContext& /*context*/, const LayerGenerator& pointee,
                                             qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    qix::Ref<Compo> compo = makeOf<Compo>(Compo::getStaticClass());
    qix::Ref<Layer> layer = makeOf<Layer>(Layer::getStaticClass());
    const qix::Ref<SingleLayerRenderer> renderer = makePlacedRenderer();
    if (compo.get() == nullptr || layer.get() == nullptr || renderer.get() == nullptr)
        return nullptr;

    juce::String sourceName;
    const Canvas* parent = findResolutionSource(&pointee, sourceName);
    const glm::vec2 own = pointee.getResolution();
    ImageResolution& resolution = compo->processor.resolution;
    if (parent != nullptr && parent->getResolution() == own)
        resolution.preset.setValue(ImageResolutionPreset::inheritedResolution);
    else
        resolution.setResolution(truncatedPixels(own.x), truncatedPixels(own.y));
    compo->processor.quality.enableMipMapping.setValue(true, true);

    // The copy is made where the generator stands, which itself stays there.
    const qix::Ref<Element> copy(pointee.duplicate(pointee.getOwner()));
    auto* copied = castTo<LayerGenerator>(copy.get());
    if (copied == nullptr)
        return nullptr;
    layer->label.setValue(pointee.label.getValue(), true);
    layer->generator.set(copied, true);
    layer->renderer.set(renderer.get(), true);
    compo->renderables.append(layer.get(), true);
    return handOver(compo);
}

// --- LayerGeneratorToDocument -----------------------------------------------------------------------

Document* LayerGeneratorToDocument::convertPointee(qix::ExecutionContext& context, const LayerGenerator& pointee,
                                                   qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    auto& generator = const_cast<LayerGenerator&>(pointee);
    const juce::String name = generator.getFriendlyName();
    qix::Ref<Compo> compo(castTo<Compo>(&generator));
    if (compo.get() == nullptr)
    {
        // Through the converters, as any conversion into a composition. The
        // pointer only holds the generator for the conversion: the generator
        // keeps its owner, which the composition's copy is made under.
        qix::Object* const owner = generator.getOwner();
        qix::OwnedPointer<LayerGenerator> held;
        held.set(&generator, false);
        generator.setOwner(owner);
        qix::OwnedPointer<Compo> converted;
        const bool convertedIt = qix::ObjectConverters::getInstance().convertWithContext(held, context, converted);
        held.set(nullptr, false);
        if (!convertedIt || castTo<Compo>(converted.get()) == nullptr)
            return nullptr;
        compo = qix::Ref<Compo>(converted.take());
    }
    qix::Class* documentClass =
        compo->getClass() != nullptr && compo->getClass()->inheritsFrom(LayerGenerator::getStaticClass())
            ? qix::findTemplateClass("Document", LayerGenerator::getStaticClass())
            : nullptr;
    qix::Ref<Document> document = makeOf<Document>(documentClass);
    if (document.get() == nullptr)
        return nullptr;
    document->content.set(compo.get(), true);
    document->name.setValue(name, true);
    return handOver(document);
}

// --- FileToReferencedImageLayerGenerator ------------------------------------------------------------

bool FileToReferencedImageLayerGenerator::canConvertTyped(const File& source) const
{
    qix::Class* pointerClass = colorBufferPointerClass.load();
    if (pointerClass == nullptr)
    {
        pointerClass = qix::findClass("OwnedPointer(Color2dBuffer)");
        colorBufferPointerClass.store(pointerClass);
    }
    return source.canAssignToClass(pointerClass);
}

bool FileToReferencedImageLayerGenerator::convertTyped(qix::ExecutionContext& /*context*/, const File& source,
                                                       qix::ObjectOwnedPointer& target) const
{
    const qix::Ref<ReferencedImageLayerGenerator> generator =
        makeOf<ReferencedImageLayerGenerator>(ReferencedImageLayerGenerator::getStaticClass());
    if (generator.get() == nullptr)
        return false;
    target.set(generator.get(), true);
    generator->file.setFile(const_cast<File*>(&source));
    return true;
}

// --- Color2dBufferToOwnedLayerGenerator -------------------------------------------------------------

OwnedImageLayerGenerator*
Color2dBufferToOwnedLayerGenerator::convertPointee(qix::ExecutionContext& /*context*/,
                                                   const graphics::Color2dBuffer& pointee,
                                                   qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    const graphics::PixelFormat& format = pointee.getPixelFormat();
    if (format.isCompressed() || !pointee.hasReadableRows())
        return nullptr;
    const int width = pointee.getWidth();
    const int height = pointee.getHeight();
    const auto rowBytes = static_cast<size_t>(width) * static_cast<size_t>(pointee.getBytesPerPixel());
    const qix::Ref<graphics::OwnedColor2dBuffer> copy(new graphics::OwnedColor2dBuffer(format, width, height));
    if (!copy->hasReadableRows() || copy->getWidth() != width || copy->getHeight() != height)
        return nullptr;

    if (height > 0 && rowBytes > 0)
    {
        const uint8_t* from = pointee.beginRead();
        uint8_t* to = from != nullptr ? copy->beginWrite() : nullptr;
        if (to != nullptr)
        {
            // Each side steps by its own row size.
            const auto sourceRow = static_cast<size_t>(pointee.getRowSize());
            const auto targetRow = static_cast<size_t>(copy->getRowSize());
            for (int y = 0; y < height; ++y)
                std::memcpy(to + static_cast<size_t>(y) * targetRow, from + static_cast<size_t>(y) * sourceRow,
                            rowBytes);
            copy->endWrite(to);
        }
        if (from != nullptr)
            pointee.endRead(from);
        if (to == nullptr)
            return nullptr;
    }

    qix::Ref<OwnedImageLayerGenerator> generator =
        makeOf<OwnedImageLayerGenerator>(OwnedImageLayerGenerator::getStaticClass());
    if (generator.get() == nullptr)
        return nullptr;
    generator->setImage(copy.get());
    return handOver(generator);
}

// --- CubeMapFileToSkyboxRenderable ------------------------------------------------------------------

bool CubeMapFileToSkyboxRenderable::convertTyped(qix::ExecutionContext& /*context*/, const CubeMapFile& source,
                                                 qix::ObjectOwnedPointer& target) const
{
    const qix::Ref<SkyboxRenderable> skybox = makeOf<SkyboxRenderable>(SkyboxRenderable::getStaticClass());
    const qix::Ref<DirectionalMapGenerator> generator =
        makeOf<DirectionalMapGenerator>(qix::findClass(classes.cubeMapGenerator));
    if (skybox.get() == nullptr || generator.get() == nullptr)
        return false;
    skybox->map.set(generator.get(), true);
    target.set(skybox.get(), true);
    if (auto* reference = dynamic_cast<FileReference*>(generator->findVariableOfClass(FileReference::getStaticClass())))
        reference->setFile(const_cast<CubeMapFile*>(&source));
    return true;
}
} // namespace kavel
