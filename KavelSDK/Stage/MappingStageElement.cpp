#include <KavelSDK/Stage/MappingStageElement.h>

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/StageVisitors.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/VariableDependencies.h>

#include <glm/matrix.hpp>

#include <algorithm>
#include <numbers>
#include <vector>

namespace kavel
{
MappingStageElement::MappingStageElement() = default;

MappingStageElement::~MappingStageElement() = default;

bool MappingStageElement::isTargetedSurface(const Surface& surface) const
{
    return exclude.getValue() != elements.contains(&surface);
}

ContentMap* MappingStageElement::findSourceContentMap() const
{
    const ContentArea* area = source.get();
    if (area == nullptr)
        return nullptr;
    for (qix::Object* o = area->getOwner(); o != nullptr; o = o->getOwner())
        if (auto* map = castTo<ContentMap>(o))
            return map;
    return nullptr;
}

bool MappingStageElement::projectOnSurfaces(GraphicsRenderer& renderer, Texture* texture, const glm::mat4& modelMatrix)
{
    Mapping3d* own = mapping.get();
    if (own == nullptr)
        return false;
    shader.mapping.set(own, false);
    shader.mappingInverseModelMatrix.setMatrix(glm::inverse(worldMatrix.getMatrix()));
    shader.texture.set(texture, false);
    RootStageNode* root = findRootStageNode(this);
    if (root == nullptr)
        return false;
    std::vector<Surface*> surfaces;
    EnumerateActiveElementsVisitor<Surface> visitor(surfaces);
    root->accept(visitor);
    for (Surface* surface : surfaces)
    {
        if (!isTargetedSurface(*surface))
            continue;
        Geometry* geometry = surface->getSurfaceGeometry();
        if (geometry == nullptr)
            continue;
        const SurfaceCutoffParameters& cutoff = surface->cutoffParameters;
        const double threshold = cutoff.enable.getValue() ? cutoff.threshold.getValue() : std::numbers::pi;
        shader.cutoffThreshold.setValue(std::clamp(threshold, 0.0, std::numbers::pi), false);
        shader.cutoffExponent.setValue(cutoff.exponent.getValue(), false);
        juce::String message;
        if (!geometry->prepareRender(renderer, graphics::GeometryType::triangles, false, message))
            continue;
        renderer.pushModelMatrix(surface->worldMatrix.getMatrix() * modelMatrix);
        if (renderer.beginDraw(shader, nullptr))
        {
            geometry->renderTriangles(renderer, surface->getSide());
            renderer.endDraw();
        }
        renderer.popModelMatrix();
    }
    return true;
}

void MappingStageElement::render(GraphicsRenderer& renderer, StageRenderArguments& arguments)
{
    StageElementWithSource::render(renderer, arguments);
    const bool preview =
        arguments.options != nullptr && arguments.options->renderingMode.getValue() == StageRenderingMode::preview;
    if (preview && arguments.rasterizerInfoMap != nullptr)
        if (ContentMap* map = findSourceContentMap())
            if (Texture* picture = arguments.rasterizerInfoMap->getTexture(map->processor, true, false))
            {
                renderer.pushBlendingMode(BlendingMode::normal);
                projectOnSurfaces(renderer, picture, glm::mat4(1.0f));
                renderer.popBlendingMode();
            }
    if (Mapping3d* own = mapping.get())
    {
        renderer.pushModelMatrix(worldMatrix.getMatrix());
        renderer.addHelper(*own);
        renderer.popModelMatrix();
    }
}

void MappingStageElement::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    if (!selected)
        return;
    const Placement3d* own = getPlacement();
    if (own != nullptr)
        renderer.pushModelMatrix(own->getMatrix());
    if (Mapping3d* outline = mapping.get())
        outline->drawHelper(renderer);
    if (own != nullptr)
        renderer.popModelMatrix();
}

juce::String MappingStageElement::getDefaultFriendlyName() const
{
    const juce::String name = StageElementWithSource::getDefaultFriendlyName();
    const Mapping3d* own = mapping.get();
    return own != nullptr ? name + " " + own->getFriendlyName() : name;
}

void MappingStageElement::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<Mapping3d>*>(&mapping));
    if (const Mapping3d* own = mapping.get())
        own->declareFriendlyNameDependencies(declarator);
    StageElementWithSource::declareFriendlyNameDependencies(declarator);
}
} // namespace kavel
