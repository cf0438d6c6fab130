#pragma once

#include <Plugins/Layer/Isf/IsfFile.h>
#include <Plugins/Layer/Isf/IsfLoaderElement.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/SuccessStatus.h>

// An interactive shader file applied to a layer as a filter, and the
// conversion of such a file into the modifier.

namespace kavel
{
using IsfModifierLoader = FileLoaderElement<PreRasterizableLayerModifier, IsfFileContent>;
using IsfModifierVariables = ElementWithCustomShaderDynamicVariables<IsfModifierLoader>;
using IsfModifierElement = IsfLoaderElement<PreRasterizableLayerModifier>;

// The layer's picture fed to the file's input image and drawn through the
// file's passes; the result is mixed with the picture by the intensity and
// the masks. The file's inputs are the modifier's parameters. The picture
// is never drawn into the pre-rasterization target: the shader reads it
// once per pixel of its own passes.
class IsfLayerModifier : public IsfModifierElement
{
public:
    // Shows the input where the mask is 0, the passes' result elsewhere.
    SimpleModifiedTexture output;

    // None without content or input, or when the passes give nothing.
    Texture* modify(const LayerTexture& input) override;
    // A file that takes no input image is a generator's: the document's
    // element is warned of it.
    bool checkValidity(qix::SuccessStatus& result) override;
    // The input image is the layer's, not a parameter.
    void declareShaderVariables(qix::DynamicVariableDeclarator& declarator) override;

    QIX_CLASS(
        IsfLayerModifier, PreRasterizableLayerModifier,
        .members = {
            {.name = "fragmentShader",
             .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&IsfModifierElement::fragmentShader)},
            {.name = "vertexShader",
             .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&IsfModifierElement::vertexShader)},
            {.name = "file",
             .member = static_cast<ContentFileReference<IsfFileContent> QixThisClass::*>(&IsfModifierLoader::file),
             .type = "FileReference(IsfFileContent)"},
            {.name = "credit",
             .member = static_cast<qix::StringObject QixThisClass::*>(&IsfModifierElement::credit),
             .readOnly = true},
            {.name = "dynamicVariables",
             .member = static_cast<CustomShaderDynamicVariableVector QixThisClass::*>(
                 &IsfModifierVariables::dynamicVariables)},
            {.name = "renderer", .member = static_cast<IsfRenderer QixThisClass::*>(&IsfModifierElement::renderer)}})
};

using FileToIsfLayerModifierBase = qix::Converter<IsfFile, qix::OwnedPointer<IsfLayerModifier>>;

// Turns an interactive shader file into a new modifier that references it
// by its path relative to the modifier's document: a file known to be a
// filter, or one of unknown kind that reads with an input image.
class FileToIsfLayerModifier : public FileToIsfLayerModifierBase
{
public:
    bool canConvertTyped(const IsfFile& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const IsfFile& source,
                      qix::OwnedPointer<IsfLayerModifier>& target) const override;

    QIX_CLASS(FileToIsfLayerModifier, ObjectConverter)
};
} // namespace kavel
