#include <Plugins/Layer/Generator/IsfLayerGenerators.h>

#include <Plugins/Layer/Isf/IsfFile.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>

namespace kavel
{
Texture* IsfLayerGenerator::getTexture()
{
    return renderer.render(getResolution(), getCurrentFrameNumber(), nullptr);
}

bool IsfLayerGenerator::checkValidity(qix::SuccessStatus& result)
{
    if (!IsfGeneratorElement::checkValidity(result))
        return false;
    if (const IsfFileContent* content = getCurrentContent(); content != nullptr && content->hasInputImage.getValue())
    {
        result.setWarning(file.path.getValue() + " is a modifier. Consider using a 'ISF Shader 2d Modifier' instead");
        return false;
    }
    return true;
}

void IsfLayerGenerator::declareShaderVariables(qix::DynamicVariableDeclarator& declarator)
{
    declareContentVariables(declarator, false);
}

bool FileToIsfLayerGenerator::canConvert(const qix::Object& source) const
{
    const auto* file = dynamic_cast<const IsfFile*>(&source);
    if (file == nullptr)
        return false;
    const int64_t type = file->type.getValue();
    if (type == IsfShaderType::generator)
        return true;
    if (type == IsfShaderType::modifier)
        return false;
    // Of unknown kind: a file that reads and takes no input image.
    const qix::Ref<IsfFileContent> content(new IsfFileContent());
    juce::String error;
    return content->loadFromFile(file->nativeFile.getValue(), error) && !content->hasInputImage.getValue();
}

bool FileToIsfLayerGenerator::convert(qix::ExecutionContext& /*context*/, const qix::Object& source,
                                      qix::Object& target) const
{
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(&target);
    auto* file = dynamic_cast<IsfFile*>(const_cast<qix::Object*>(&source));
    qix::Class* generatorClass = IsfLayerGenerator::getStaticClass();
    if (pointer == nullptr || file == nullptr || generatorClass == nullptr)
        return false;
    auto* generator = dynamic_cast<IsfLayerGenerator*>(generatorClass->createObject());
    if (generator == nullptr)
        return false;
    pointer->set(generator, true);
    generator->file.setFile(file);
    return true;
}
} // namespace kavel
