#pragma once

#include <Plugins/Layer/Isf/IsfLoaderElement.h>

#include <KavelSDK/Layer/LayerGenerator.h>

#include <qix/containers/ObjectConverter.h>

namespace kavel
{
using IsfGeneratorLoader = FileLoaderElement<ConfigurableResolutionLayerGenerator, IsfFileContent>;
using IsfGeneratorVariables = ElementWithCustomShaderDynamicVariables<IsfGeneratorLoader>;
using IsfGeneratorElement = IsfLoaderElement<ConfigurableResolutionLayerGenerator>;

// A picture drawn by an interactive shader file, at the generator's
// resolution.
class IsfLayerGenerator : public IsfGeneratorElement
{
public:
    Texture* getTexture() override;
    // A file reading an input image is a modifier's: warned of.
    bool checkValidity(qix::SuccessStatus& result) override;
    void declareShaderVariables(qix::DynamicVariableDeclarator& declarator) override;

    QIX_CLASS(
        IsfLayerGenerator, ConfigurableResolutionLayerGenerator, .attributes = {{"friendlyName", "\"ISF Generator\""}},
        .members = {
            {.name = "fragmentShader",
             .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&IsfGeneratorElement::fragmentShader)},
            {.name = "vertexShader",
             .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&IsfGeneratorElement::vertexShader)},
            {.name = "file",
             .member = static_cast<ContentFileReference<IsfFileContent> QixThisClass::*>(&IsfGeneratorLoader::file),
             .type = "FileReference(IsfFileContent)"},
            {.name = "credit",
             .member = static_cast<qix::StringObject QixThisClass::*>(&IsfGeneratorElement::credit),
             .readOnly = true},
            {.name = "dynamicVariables",
             .member = static_cast<CustomShaderDynamicVariableVector QixThisClass::*>(
                 &IsfGeneratorVariables::dynamicVariables)},
            {.name = "renderer", .member = static_cast<IsfRenderer QixThisClass::*>(&IsfGeneratorElement::renderer)}})
};

// Turns an interactive shader file into a generator showing it: a file
// known to be a generator, or one of unknown kind that reads without an
// input image.
class FileToIsfLayerGenerator : public qix::ObjectConverter
{
public:
    bool canConvert(const qix::Object& source) const override;
    bool convert(qix::ExecutionContext& context, const qix::Object& source, qix::Object& target) const override;

    QIX_CLASS(FileToIsfLayerGenerator, ObjectConverter)
};
} // namespace kavel
