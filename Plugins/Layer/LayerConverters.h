#pragma once

#include <Plugins/Layer/Generator/ImageLayerGenerators.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/ColorBuffer.h>

#include <qix/containers/ObjectConverter.h>

#include <atomic>

namespace kavel
{
// The classes of other plug-ins that the conversions make, found by their
// names: a conversion whose class is not registered fails.
struct LayerConversionClasses
{
    juce::String vertexMask{"LayerVertexMask"};
    juce::String cubeMapGenerator{"CubeDirectionalMapGenerator"};
};

using LayerGeneratorToLayerBase = qix::OwnedPointerConverter<LayerGenerator, Layer>;

// Makes a layer of a generator: the generator itself (not a copy) moves into
// the layer, labelled as it, drawn by a renderer with a parametric placement.
// A generator taken from a 3D scene is drawn on the default target of the
// scene's setup.
class LayerGeneratorToLayer : public LayerGeneratorToLayerBase
{
public:
    Layer* convertPointee(qix::ExecutionContext& context, const LayerGenerator& pointee,
                          qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(LayerGeneratorToLayer, LayerGeneratorToLayerBase)
};

using LayerGeneratorToMaskBase = qix::OwnedPointerConverter<LayerGenerator, Mask>;

// Makes a layer mask whose picture is the generator itself.
class LayerGeneratorToMask : public LayerGeneratorToMaskBase
{
public:
    Mask* convertPointee(qix::ExecutionContext& context, const LayerGenerator& pointee,
                         qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(LayerGeneratorToMask, LayerGeneratorToMaskBase)
};

using LayerGeneratorToVertexMaskBase = qix::OwnedPointerConverter<LayerGenerator, VertexMask>;

// Makes the node plug-in's layer vertex mask, found by name, whose
// "generator" is the generator itself; fails while that class is missing.
class LayerGeneratorToVertexMask : public LayerGeneratorToVertexMaskBase
{
public:
    VertexMask* convertPointee(qix::ExecutionContext& context, const LayerGenerator& pointee,
                               qix::ObjectOwnedPointer& targetPointer) const override;

    LayerConversionClasses classes;

    QIX_CLASS(LayerGeneratorToVertexMask, LayerGeneratorToVertexMaskBase)
};

using LayerToLayerGeneratorBase = qix::OwnedPointerConverter<Layer, LayerGenerator>;

// Hands on a layer's own generator, not a copy; a layer without one gives
// an empty pointer.
class LayerToLayerGenerator : public LayerToLayerGeneratorBase
{
public:
    bool convertTyped(qix::ExecutionContext& context, const qix::ObjectOwnedPointer& source,
                      qix::ObjectOwnedPointer& target) const override;
    LayerGenerator* convertPointee(qix::ExecutionContext& context, const Layer& pointee,
                                   qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(LayerToLayerGenerator, LayerToLayerGeneratorBase)
};

using LayerGeneratorToCompoBase = qix::OwnedPointerConverter<LayerGenerator, Compo>;

// Makes a composition of the generator's size (inheriting its parent's when
// they agree), mip-mapped, holding one layer that shows a duplicate of the
// generator with uids of its own; the generator stays where it is. Fails
// when the generator cannot be duplicated (no service runs on the thread).
class LayerGeneratorToCompo : public LayerGeneratorToCompoBase
{
public:
    Compo* convertPointee(qix::ExecutionContext& context, const LayerGenerator& pointee,
                          qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(LayerGeneratorToCompo, LayerGeneratorToCompoBase)
};

using LayerGeneratorToDocumentBase = qix::OwnedPointerConverter<LayerGenerator, Document>;

// Makes a generator document named after the generator, whose content is
// the composition the generator converts into (a composition is the
// content itself).
class LayerGeneratorToDocument : public LayerGeneratorToDocumentBase
{
public:
    Document* convertPointee(qix::ExecutionContext& context, const LayerGenerator& pointee,
                             qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(LayerGeneratorToDocument, LayerGeneratorToDocumentBase)
};

// The base of the two converters from files, whose targets are named by
// their declarations: "Converter({source=File, target=OwnedPointer(...)})".
using FileToReferencedImageLayerGeneratorBase = qix::Converter<File, qix::ObjectOwnedPointer>;

// Offered for the files an image format reads: makes an image generator
// that references the file.
class FileToReferencedImageLayerGenerator : public FileToReferencedImageLayerGeneratorBase
{
public:
    bool canConvertTyped(const File& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const File& source,
                      qix::ObjectOwnedPointer& target) const override;
    juce::String toString() const override { return "Reference Image"; }

private:
    // "OwnedPointer(Color2dBuffer)", looked up on first use.
    mutable std::atomic<qix::Class*> colorBufferPointerClass{nullptr};

    QIX_CLASS(FileToReferencedImageLayerGenerator, FileToReferencedImageLayerGeneratorBase)
};

using Color2dBufferToOwnedLayerGeneratorBase =
    qix::OwnedPointerConverter<graphics::Color2dBuffer, OwnedImageLayerGenerator>;

// Makes an image generator that owns a copy of the buffer's pixels, rows
// packed. A buffer whose rows lie outside its storage, or a compressed one,
// is refused.
class Color2dBufferToOwnedLayerGenerator : public Color2dBufferToOwnedLayerGeneratorBase
{
public:
    OwnedImageLayerGenerator* convertPointee(qix::ExecutionContext& context, const graphics::Color2dBuffer& pointee,
                                             qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(Color2dBufferToOwnedLayerGenerator, Color2dBufferToOwnedLayerGeneratorBase)
};

using CubeMapFileToSkyboxRenderableBase = qix::Converter<CubeMapFile, qix::ObjectOwnedPointer>;

// Makes a sky box showing the cube map through the node plug-in's cube-map
// generator, found by name; fails while that class is missing or abstract.
class CubeMapFileToSkyboxRenderable : public CubeMapFileToSkyboxRenderableBase
{
public:
    bool convertTyped(qix::ExecutionContext& context, const CubeMapFile& source,
                      qix::ObjectOwnedPointer& target) const override;
    juce::String toString() const override { return "Make SkyBox"; }

    LayerConversionClasses classes;

    QIX_CLASS(CubeMapFileToSkyboxRenderable, CubeMapFileToSkyboxRenderableBase)
};
} // namespace kavel
