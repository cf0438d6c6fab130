#include <KavelSDK/Stage/LedScreen.h>

#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>

namespace kavel
{
LedScreen::LedScreen()
{
    geometry.setOwner(this);
}

LedScreen::~LedScreen() = default;

Texture* LedScreen::getScreenTexture(VideoRasterizerInfoMap* map) const
{
    if (map != nullptr)
        if (Texture* texture = getSourceTexture(*map, false))
            return texture;
    GraphicsStandardResources* resources = GraphicsStandardResources::getInstance();
    return resources != nullptr ? &resources->whiteTexture : nullptr;
}

Geometry* LedScreen::getScreenGeometry() const
{
    NodeGenerator* generator = geometry.get();
    return generator != nullptr ? generator->getGeometry() : nullptr;
}

const Canvas* LedScreen::getCanvas(const qix::Object* /*child*/) const
{
    return this;
}

glm::vec2 LedScreen::getResolution() const
{
    return glm::vec2(resolution.getResolution());
}

RenderingQuality* LedScreen::getRenderingQuality() const
{
    Setup* setup = findSetup(this);
    return setup != nullptr ? &setup->parameters.defaultContentQuality : nullptr;
}

Geometry* LedScreen::getGeometry(glm::mat4& matrix)
{
    if (const Placement3d* p = getPlacement())
        matrix = p->getMatrix();
    return getScreenGeometry();
}

void LedScreen::preUpdate(const FrameInformation& frame)
{
    const ContentArea* area = source.get();
    resolution.setInheritedSource("Content Resolution", area);
    DefaultCanvasProvider<StageElementWithSource>::preUpdate(frame);
}

bool LedScreen::checkValidity(qix::SuccessStatus& result)
{
    const ContentArea* area = source.get();
    if (area == nullptr)
    {
        result.setError("No source: cannot determine resolution");
        return false;
    }
    const glm::vec2 areaResolution = area->getResolution();
    if (!(areaResolution.x > 0.0f && areaResolution.y > 0.0f))
    {
        result.setError("Empty resolution");
        return false;
    }
    return DefaultCanvasProvider<StageElementWithSource>::checkValidity(result);
}

bool LedScreen::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name != "processor")
        return DefaultCanvasProvider<StageElementWithSource>::loadVariable(importer, name);
    const qix::ObjectImporter::VariableScope scope(importer, name);
    if (!scope.isEntered())
        return false;
    const qix::StatePtr processor = qix::pointedOrSelf(importer.getCurrentStatePtr());
    if (processor == nullptr || processor->getKind() != qix::State::Kind::Variables
        || processor->findVariable("resolution") == nullptr)
        return false;
    importer.pushState(processor);
    const bool loaded = importer.importVariable("resolution", resolution);
    importer.popState();
    return loaded;
}
} // namespace kavel
