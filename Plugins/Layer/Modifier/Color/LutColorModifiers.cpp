#include <Plugins/Layer/Modifier/Color/LutColorModifiers.h>

#include <graphics/GraphicsContext.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/TransactionBuilder.h>

#include <vector>

namespace kavel
{
// --- ReferencedLutFileLayerModifier ------------------------------------------------------------------

ReferencedLutFileLayerModifier::ReferencedLutFileLayerModifier()
{
    file.path.setValue(defaultPath, false);
}

ReferencedLutFileLayerModifier::~ReferencedLutFileLayerModifier()
{
    texture.setPixelBuffer(nullptr);
    lookUpBuffer = nullptr;
}

void ReferencedLutFileLayerModifier::releaseLookUpTexture()
{
    if (lookUpBuffer.get() != nullptr)
    {
        if (graphics::GraphicsContext* context = getGraphicsContext())
            context->releasePixel3dBuffer(lookUpBuffer.get());
        lookUpBuffer = nullptr;
    }
    texture.setPixelBuffer(nullptr);
}

void ReferencedLutFileLayerModifier::createLookUpTexture()
{
    graphics::Color3dBuffer* content = loadedContent.get();
    if (content == nullptr || content->isEmpty())
        return;
    if (texture.sampler.getPixelBuffer() != nullptr)
        return;
    graphics::GraphicsContext* context = getGraphicsContext();
    if (context == nullptr)
        return;
    const std::vector<graphics::Color3dBuffer*> levels{content};
    lookUpBuffer = context->createColorPixel3dBuffer(levels, false);
    texture.setPixelBuffer(lookUpBuffer.get());
}

void ReferencedLutFileLayerModifier::onContentChanged()
{
    const graphics::Color3dBuffer* content = loadedContent.get();
    // The lookup reads texel centres once the table's size is known.
    if (auto* block = dynamic_cast<LutColorModifier*>(getShader()))
    {
        const double size = content != nullptr ? static_cast<double>(content->getWidth()) : 0.0;
        if (block->tableSize.getValue() != size)
            block->tableSize.setValue(size, true);
    }
    if (isLoaded())
    {
        releaseLookUpTexture();
        createLookUpTexture();
    }
    auto* lutFile = dynamic_cast<ColorLutFile*>(file.getTarget(false));
    if (content == nullptr || lutFile == nullptr)
        return;
    // Remembered for the next time, without an undo step.
    const qix::ScopedVolatileTransaction transaction(lutFile);
    lutFile->resolution.x.setValue(content->getWidth(), true);
    lutFile->resolution.y.setValue(content->getHeight(), true);
    lutFile->resolution.z.setValue(content->getDepth(), true);
}

bool ReferencedLutFileLayerModifier::onPreload()
{
    if (!LutFileLoaderElement::onPreload())
        return false;
    if (auto* block = dynamic_cast<LutColorModifier*>(getShader()))
        block->lookUpTable.set(&texture, true);
    graphics::SamplingParameters& sampling = texture.sampler.samplingParameters;
    sampling.setFilters(true, true);
    sampling.horizontalWrapMode.setValue(graphics::TextureWrapMode::clampToEdge);
    sampling.verticalWrapMode.setValue(graphics::TextureWrapMode::clampToEdge);
    // The coordinates are colours, not places: neighbouring pixels may read
    // far apart, and an anisotropic footprint along that distance would blur
    // the table. Each colour reads its own point.
    if (sampling.anisotropy.getValue() != 1)
        sampling.anisotropy.setValue(1, true);
    createLookUpTexture();
    return true;
}

void ReferencedLutFileLayerModifier::onUnload()
{
    releaseLookUpTexture();
    LutFileLoaderElement::onUnload();
}

// --- FileToReferencedLutFileLayerModifier ------------------------------------------------------------

bool FileToReferencedLutFileLayerModifier::convertTyped(qix::ExecutionContext& /*context*/, const ColorLutFile& source,
                                                        qix::OwnedPointer<ReferencedLutFileLayerModifier>& target) const
{
    qix::Class* modifierClass = qix::findClass("ReferencedLutFileLayerModifier");
    const qix::Ref<qix::Object> made(modifierClass != nullptr ? modifierClass->createObject() : nullptr);
    auto* modifier = qix::Object::castTo<ReferencedLutFileLayerModifier>(made.get());
    if (modifier == nullptr)
        return false;
    target.set(modifier, true);
    modifier->file.setFile(const_cast<ColorLutFile*>(&source));
    return true;
}
} // namespace kavel
