#pragma once

#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/Color/LutColorModifier.kglsl.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileLoaderElement.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>

#include <graphics/Color3dBuffer.h>
#include <graphics/PixelBuffer.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

// Recolouring through a 3D colour look-up table read from a file: the
// colour block, the layer modifier that loads the file and uploads it, and
// the conversion of a table file into such a modifier.

namespace kavel
{
// Looks each colour up in a 3D texture. `tableSize` is the table's size
// along each axis, written by the element that uploads it (0 while it is
// not known: the colour is then read as it is).
class LutColorModifier : public ColorModifier
{
public:
    qix::WeakPointer<Texture3d> lookUpTable;
    qix::PositiveReal tableSize;

    QIX_CLASS(LutColorModifier, ColorModifier,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Color_LutColorModifier},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Color/LutColorModifier.kglsl\""}},
              .members = {{QIX_MEMBER(lookUpTable)},
                          {QIX_MEMBER(tableSize), .readOnly = true, .attributes = {{"internal", "True"}}}})
};

using LutFileLoaderElement = FileLoaderElement<ColorLayerModifier, graphics::Color3dBuffer>;

// A look-up-table file applied to the layer: its content is uploaded as a
// 3D pixel buffer that the element's own texture samples, linearly and
// clamped to its edges, and the colour block reads that texture. The file
// is reloaded when the reference names another one or the file changes.
// Rendering-service thread, but for the reference's user registration.
class ReferencedLutFileLayerModifier : public LutFileLoaderElement
{
public:
    ReferencedLutFileLayerModifier();
    ~ReferencedLutFileLayerModifier() override;

    Sampler3dTexture texture;
    // Made from the content; none while nothing is uploaded.
    qix::Ref<graphics::Pixel3dBuffer> lookUpBuffer;

    // Uploads the new content, and has the table file remember its size.
    void onContentChanged() override;
    // Puts the content on the graphics card unless the texture samples a
    // pixel buffer already.
    void createLookUpTexture();

    bool onPreload() override;
    void onUnload() override;

    static constexpr const char* defaultPath = "LUT/Ambient/Default.cube";

private:
    // Gives the pixel buffer back and leaves the texture without one.
    void releaseLookUpTexture();

public:
    QIX_CLASS(
        ReferencedLutFileLayerModifier, ColorLayerModifier, .attributes = {{"friendlyName", "\"Lookup Table\""}},
        .members = {
            {.name = "file",
             .member = static_cast<ContentFileReference<graphics::Color3dBuffer> ReferencedLutFileLayerModifier::*>(
                 &LutFileLoaderElement::file),
             .type = "FileReference(Color3dBuffer)",
             .attributes = {{"default", "\"LUT/Ambient/Default.cube\""}}}})
};

using FileToReferencedLutFileLayerModifierBase =
    qix::Converter<ColorLutFile, qix::OwnedPointer<ReferencedLutFileLayerModifier>>;

// Turns a look-up-table file into a new modifier that references it by its
// path relative to the modifier's document.
class FileToReferencedLutFileLayerModifier : public FileToReferencedLutFileLayerModifierBase
{
public:
    bool convertTyped(qix::ExecutionContext& context, const ColorLutFile& source,
                      qix::OwnedPointer<ReferencedLutFileLayerModifier>& target) const override;

    QIX_CLASS(FileToReferencedLutFileLayerModifier, ObjectConverter)
};
} // namespace kavel
