#include <KavelSDK/VideoProcessor/ContentMap.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>

namespace kavel
{
// --- ContentMapVideoRasterizer -------------------------------------------------------

ContentMap* ContentMapVideoRasterizer::getContentMap() const
{
    return castTo<ContentMap>(getOwner());
}

RenderingQuality* ContentMapVideoRasterizer::getRenderingQuality() const
{
    Setup* setup = findSetup(this, true);
    return setup != nullptr ? &setup->parameters.defaultContentQuality : nullptr;
}

uint64_t ContentMapVideoRasterizer::getChangeCount() const
{
    return static_cast<uint64_t>(std::max(0, getCurrentFrameNumber()));
}

bool ContentMapVideoRasterizer::writesDepth(Renderable* content) const
{
    return content != nullptr && content->writesDepth();
}

bool ContentMapVideoRasterizer::rasterize(VideoRasterizerInfoMap& map, GraphicsRenderer& renderer)
{
    ContentMap* contentMap = getContentMap();
    if (contentMap == nullptr)
        return false;
    // Every layer that names one of the map's areas as its target is drawn
    // by that area; the others draw nothing through this pass.
    SceneLayerInterpreter interpreter(contentMap, false, false);
    if (Renderable* content = map.contentRenderable.get())
    {
        const ScopedElementTiming timing(*content);
        content->render3d(renderer, interpreter);
    }
    contentMap->rootArea.draw(renderer);
    return true;
}

Texture* ContentMapVideoRasterizer::postProcess(Texture* color, DepthMap* depth)
{
    ContentMap* contentMap = getContentMap();
    if (contentMap == nullptr)
        return nullptr;
    Texture* modified = modifyTexture(contentMap->modifiers, *this, color, depth);
    if (modified == nullptr)
        modified = color;
    opacityTexture.setDecoratedTextureWithOpacity(modified, contentMap->opacity.getValue(), false);
    if (color != nullptr)
        opacityTexture.addHelpersFrom(color);
    acceptModifierMaskVisitors(contentMap->modifiers, opacityTexture);
    return contentMap->signalMonitor.process(getGraphicsContext(), &opacityTexture);
}

// --- ContentMap ----------------------------------------------------------------------------

uint64_t ContentMap::getChangeCount() const
{
    return processor.getChangeCount() + AnnotatedElement::getChangeCount();
}

void ContentMap::onDeactivate()
{
    AnnotatedElement::onDeactivate();
    signalMonitor.release();
}

bool ContentMap::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "mapper")
        return loadMapper(importer);
    // Gone with the older forms.
    if (name == "customPostProcessor" || name == "mousePosition")
        return true;
    // Older maps kept the rasterizer's settings themselves.
    if (name == "resolution" || name == "quality" || name == "alphaLayer")
        if (qix::Object* variable = processor.getVariableByName(name))
            return importer.importVariable(name, *variable);
    if (name == "processor")
    {
        const bool loaded = AnnotatedElement::loadVariable(importer, name);
        // A stored map keeps the size it was made for.
        if (processor.resolution.isInheriting())
        {
            const glm::ivec2 size = processor.resolution.getResolution();
            processor.resolution.setResolution(size.x, size.y);
        }
        return loaded;
    }
    return AnnotatedElement::loadVariable(importer, name);
}

bool ContentMap::loadMapper(qix::ObjectImporter& importer)
{
    // An older map kept its areas as the items of a mapper: the last area
    // item becomes the root area.
    const qix::ObjectImporter::VariableScope scope(importer, "mapper");
    if (!scope.isEntered())
        return true;
    const qix::StatePtr mapper = qix::pointedOrSelf(importer.getCurrentStatePtr());
    const qix::StatePtr items = mapper != nullptr && mapper->getKind() == qix::State::Kind::Variables
                                    ? qix::pointedOrSelf(mapper->findVariable("items"))
                                    : nullptr;
    if (items == nullptr || items->getKind() != qix::State::Kind::Variables)
        return true;
    bool result = true;
    for (int i = 0; i < items->getNumVariables(); ++i)
    {
        const qix::StatePtr& entry = items->getVariable(i);
        if (entry == nullptr || entry->getKind() != qix::State::Kind::OwnedPointer)
            continue;
        const qix::StatePtr item = entry->getPointedState();
        const qix::ClassExpression* itemClass = item != nullptr ? item->getClassExpression() : nullptr;
        if (itemClass == nullptr || itemClass->toString() != "ContentAreaProcessorItem")
            continue;
        const qix::StatePtr wrapper(new qix::State());
        wrapper->addVariable("rootArea", item);
        importer.pushState(wrapper);
        result = AnnotatedElement::loadVariable(importer, "rootArea");
        importer.popState();
    }
    return result;
}
} // namespace kavel
