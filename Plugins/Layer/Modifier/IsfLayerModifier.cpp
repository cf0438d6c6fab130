#include <Plugins/Layer/Modifier/IsfLayerModifier.h>

#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingObjectSpaces.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
// --- IsfLayerModifier ------------------------------------------------------------------------

namespace
{
// A copy the rendering side made: in the mirror of the data tree, or in an
// element space of its own.
bool isRenderingCopy(const qix::Object& object)
{
    const qix::ObjectSpace* space = object.getSpace();
    return dynamic_cast<const LocalElementObjectSpace*>(space) != nullptr
           || dynamic_cast<const RenderingDataObjectSpace*>(space) != nullptr;
}
} // namespace

Texture* IsfLayerModifier::modify(const LayerTexture& input)
{
    if (getCurrentContent() == nullptr || input.texture == nullptr)
        return nullptr;
    const glm::vec2 resolution =
        input.canvas != nullptr ? glm::vec2(getRenderResolution(*input.canvas)) : glm::vec2(1024.0f);
    Texture* rendered = renderer.render(resolution, getCurrentFrameNumber(), input.texture);
    if (rendered == nullptr)
        return nullptr;
    output.inputTexture.set(input.texture, true);
    output.modifiedTexture.set(rendered, true);
    output.maskTexture.set(applyMasks(input), true);
    return &output;
}

bool IsfLayerModifier::checkValidity(qix::SuccessStatus& result)
{
    if (!IsfModifierElement::checkValidity(result))
        return false;
    // The rendering copy draws what it can and leaves the advice to the
    // document's element.
    if (const IsfFileContent* content = getCurrentContent();
        content != nullptr && !content->hasInputImage.getValue() && !isRenderingCopy(*this))
    {
        result.setWarning(file.path.getValue() + " is a generator. Consider using a 'ISF Shader 2d Generator' instead");
        return false;
    }
    return true;
}

void IsfLayerModifier::declareShaderVariables(qix::DynamicVariableDeclarator& declarator)
{
    declareContentVariables(declarator, true);
}

// --- FileToIsfLayerModifier ------------------------------------------------------------------

bool FileToIsfLayerModifier::canConvertTyped(const IsfFile& source) const
{
    const int64_t type = source.type.getValue();
    if (type == IsfShaderType::modifier)
        return true;
    if (type == IsfShaderType::generator)
        return false;
    // Of unknown kind: a file that reads and takes an input image.
    const qix::Ref<IsfFileContent> content(new IsfFileContent());
    juce::String error;
    return content->loadFromFile(source.nativeFile.getValue(), error) && content->hasInputImage.getValue();
}

bool FileToIsfLayerModifier::convertTyped(qix::ExecutionContext& /*context*/, const IsfFile& source,
                                          qix::OwnedPointer<IsfLayerModifier>& target) const
{
    qix::Class* modifierClass = IsfLayerModifier::getStaticClass();
    const qix::Ref<qix::Object> made(modifierClass != nullptr ? modifierClass->createObject() : nullptr);
    auto* modifier = qix::Object::castTo<IsfLayerModifier>(made.get());
    if (modifier == nullptr)
        return false;
    target.set(modifier, true);
    modifier->file.setFile(const_cast<IsfFile*>(&source));
    return true;
}
} // namespace kavel
