#include <KavelSDK/VideoProcessor/ContentArea.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/LayerTexture.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>
#include <KavelSDK/VideoProcessor/GetStageElementsConnectedToAreaVisitor.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/ObjectImporter.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kavel
{
namespace
{
// The largest side a resolution declares.
constexpr float largestSide = 16384.0f;

// A side in whole pixels, rounded half up and held in 0..16384: a
// document's placement may send a corner to infinity or very far.
int toAreaPixels(float side)
{
    return std::clamp(truncatedPixels(side + 0.5f), 0, static_cast<int>(largestSide));
}

// Whether every diagonal entry lies within 1e-9 of 1 and every other entry
// within 1e-9 of 0.
bool isIdentity(const glm::mat4& m)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (std::abs(static_cast<double>(m[column][row]) - (column == row ? 1.0 : 0.0)) > 1e-9)
                return false;
    return true;
}

glm::mat4 getPlacementMatrix(const qix::OwnedPointer<Placement2d>& placement)
{
    Placement2d* placed = placement.get();
    return placed != nullptr ? placed->getMatrix() : glm::mat4(1.0f);
}
} // namespace

ContentArea::ContentArea()
{
    areaTransform.matrix.setMatrix(glm::mat3(1.0f));
}

ContentArea::~ContentArea() = default;

ContentArea* ContentArea::getParentArea() const
{
    const qix::Object* holder = getOwner();
    return holder != nullptr ? castTo<ContentArea>(holder->getOwner()) : nullptr;
}

ContentMap* ContentArea::getContentMap() const
{
    for (const qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
        if (auto* map = castTo<ContentMap>(o))
            return const_cast<ContentMap*>(map);
    return nullptr;
}

bool ContentArea::isRootArea() const
{
    return castTo<ContentMap>(getOwner()) != nullptr;
}

bool ContentArea::pushPlacementWindowMatrix(GraphicsRenderer& renderer)
{
    Placement2d* placed = placement.get();
    if (placed == nullptr)
        return false;
    renderer.pushWindowMatrix(placed->getMatrix());
    return true;
}

Texture* ContentArea::getTexture(VideoRasterizerInfoMap& map, bool pixelized)
{
    if (!isActivationOn())
        return nullptr;
    Texture* picture = nullptr;
    if (ContentArea* parent = getParentArea())
        picture = parent->getTexture(map, pixelized);
    else if (ContentMap* contentMap = isRootArea() ? getContentMap() : nullptr)
        picture = map.getTexture(contentMap->processor, pixelized, false);
    if (picture == nullptr)
        return nullptr;

    Placement2d* placed = placement.get();
    // An area that covers its parent hands out the parent's picture itself.
    if (placed == nullptr || isIdentity(placed->getMatrix()))
        return picture;
    const qix::Ref<Transform2d> transform = placed->getTransform2d();
    if (!transform)
        return picture;
    extractedTexture.setDecoratedTexture(picture, false);
    extractedTexture.transform.set(transform.get(), true);
    return &extractedTexture;
}

void ContentArea::draw(GraphicsRenderer& renderer)
{
    if (areas.size() > 0 || masks.size() > 0)
    {
        const bool pushed = pushPlacementWindowMatrix(renderer);
        for (int i = 0; i < masks.size(); ++i)
            if (Mask* mask = masks[i]; mask != nullptr && mask->isActivationOn())
                mask->acceptMaskVisitor(renderer);
        for (int i = 0; i < areas.size(); ++i)
            if (ContentArea* area = areas[i]; area != nullptr && area->isActivationOn())
                area->draw(renderer);
        if (pushed)
            renderer.popWindowMatrix();
    }
    renderer.addHelper(*this);
}

juce::String ContentArea::getTargetName() const
{
    if (const ContentArea* parent = getParentArea())
        return parent->getTargetName() + " -> " + getFriendlyName();
    if (isRootArea())
        return getContentMap()->getFriendlyName();
    return getFriendlyName();
}

bool ContentArea::belongsTo(const qix::Object* owner) const
{
    return owner == getContentMap();
}

void ContentArea::collectContentMaps(ContentMapSet& maps)
{
    if (ContentMap* map = getContentMap())
        maps.insert(map);
}

bool ContentArea::drawLayer(GraphicsRenderer& renderer, qix::Object* owner, SingleLayerRenderer& layerRenderer,
                            Texture* texture, double opacity)
{
    const ContentMap* map = getContentMap();
    if (map == nullptr || owner != map)
        return false;
    // The layer's unit square lands on the area's region of the map.
    renderer.pushWindowMatrix(xyHomographyToMat4(areaTransform.matrix.getMatrix()));
    targetModifier.inverseWindowMatrix.setMatrix(glm::inverse(renderer.getWindowMatrix()));
    const LayerTexture input{texture, nullptr, this};
    targetModifier.maskTexture.set(maskRenderer.getCompositeTexture(input, masks, 1.0), true);
    renderer.pushFragmentModifier(targetModifier);
    layerRenderer.drawLayerTexture(renderer, texture, opacity);
    renderer.popFragmentModifier();
    renderer.popWindowMatrix();
    return true;
}

qix::Ref<Transform2d> ContentArea::getExtractorTransform() const
{
    Placement2d* placed = placement.get();
    return placed != nullptr ? placed->getTransform2d() : qix::Ref<Transform2d>();
}

const Canvas* ContentArea::getSourceCanvas() const
{
    if (const ContentArea* parent = getParentArea())
        return parent;
    if (const ContentMap* map = isRootArea() ? getContentMap() : nullptr)
        return &map->processor;
    return nullptr;
}

glm::vec2 ContentArea::getResolution() const
{
    return glm::vec2(resolution.getResolution());
}

const Canvas* ContentArea::getCanvas(const qix::Object* child) const
{
    // A placement is measured in the canvas the area is placed on.
    if (child == &placement)
    {
        const CanvasProvider* above = CanvasProvider::findProvider(this);
        return above != nullptr ? above->getCanvas(this) : nullptr;
    }
    return this;
}

const Canvas* ContentArea::getPlacementCanvas(const qix::Object* child) const
{
    if (child == &placement)
    {
        const CanvasProvider* above = CanvasProvider::findProvider(this);
        return above != nullptr ? above->getPlacementCanvas(this) : nullptr;
    }
    return this;
}

void ContentArea::moveBy(const glm::vec2& delta)
{
    Placement2d* placed = placement.get();
    if (placed == nullptr)
        return;
    if (auto* position = dynamic_cast<Canvas2dPosition*>(placed->getVariableByName("position")))
        position->setPoint(position->getPoint() + delta, true);
}

bool ContentArea::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    const glm::mat4 matrix = getPlacementMatrix(placement);
    const Ray local = transformRayByInverse(ray, matrix);
    const glm::vec3 direction = local.end - local.start;
    const float length = glm::length(direction);
    if (!(length > 0.0f))
        return false;
    glm::vec2 onPlane(0.0f);
    if (!intersectWithAxisPlane(local.start, local.start + direction / length, 2, onPlane))
        return false;
    if (!isInUnitSquare(onPlane))
        return false;
    hitPosition = transformPoint(matrix, glm::vec3(onPlane, 0.0f));
    return true;
}

BoundingBox ContentArea::getBoundingBox()
{
    BoundingBox box{glm::vec3(0.0f), glm::vec3(1.0f)};
    if (Placement2d* placed = placement.get())
        box.transform(placed->getMatrix());
    return box;
}

uint64_t ContentArea::getChangeCount() const
{
    // What the area shows changes every frame.
    return static_cast<uint64_t>(std::max(0, getCurrentFrameNumber()));
}

void ContentArea::preUpdate(const FrameInformation& frame)
{
    if (ContentMap* map = isRootArea() ? getContentMap() : nullptr)
        resolution.setInheritedSource("Content Map Resolution", &map->processor);
    else
    {
        glm::ivec2 size(0);
        if (const Canvas* source = getSourceCanvas())
        {
            const glm::vec2 extent = source->getResolution() * getExtractedExtent();
            size = glm::ivec2(toAreaPixels(extent.x), toAreaPixels(extent.y));
        }
        resolution.setSource("Extracted Resolution", this, size);
    }
    Element::preUpdate(frame);
}

glm::mat3 ContentArea::computeAreaTransform() const
{
    Placement2d* placed = placement.get();
    const glm::mat3 local = placed != nullptr ? mat4ToXYHomography(placed->getMatrix()) : glm::mat3(1.0f);
    const ContentArea* parent = getParentArea();
    return parent != nullptr ? parent->computeAreaTransform() * local : local;
}

void ContentArea::update(const FrameInformation& frame)
{
    // Sub-areas update before their parent does: the parent's transform is
    // worked out afresh rather than taken from its last update.
    areaTransform.matrix.setMatrix(computeAreaTransform());
    Element::update(frame);
}

bool ContentArea::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older documents could show an area in 3D.
    if (name == "enable3d")
        return true;
    return Element::loadVariable(importer, name);
}

bool ContentArea::declareVariableDependencies(const qix::Object* variable,
                                              qix::VariableDependenciesDeclarator& declarator) const
{
    const bool inherited = Element::declareVariableDependencies(variable, declarator);
    // The root area's resolution follows its content map.
    if (variable == &resolution)
        return inherited && !isRootArea();
    return inherited;
}

bool ContentArea::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &placement && isRootArea())
        return false;
    return Element::isVariableVisible(variable);
}

bool ContentArea::onPreload()
{
    maskRenderer.frameBuffer.initialize(getGraphicsContext(), this, getPath() + " Mask", false);
    return true;
}

void ContentArea::onUnload()
{
    maskRenderer.frameBuffer.release();
}

void ContentArea::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    const bool pushed = pushPlacementWindowMatrix(renderer);
    if (selected && renderer.beginColorDraw(colorLabel))
    {
        renderer.drawLine(glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(1.0f, 1.0f, 0.0f));
        renderer.drawLine(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f));
        renderer.endColorDraw();
    }
    if (selected || displayHelperWireframe.getValue())
    {
        std::vector<StageElementWithSource*> connected;
        if (Setup* setup = findSetup(this))
        {
            GetStageElementsConnectedToAreaVisitor visitor(*this, connected);
            setup->accept(visitor);
        }
        if (!connected.empty())
            drawFootprints(renderer, connected);
        else if (renderer.beginColorDraw(colorLabel))
        {
            const glm::vec3 corners[] = {
                {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
            for (int i = 0; i < 4; ++i)
                renderer.drawLine(corners[i], corners[(i + 1) % 4]);
            renderer.endColorDraw();
        }
    }
    if (pushed)
        renderer.popWindowMatrix();
}

void ContentArea::drawFootprints(GraphicsRenderer& renderer, const std::vector<StageElementWithSource*>& connected)
{
    // Each element's geometry drawn at its texture coordinates fills the part
    // of the area that the element shows. The unwrapping stands around the
    // geometry as a decorator would, so that it acts on what the geometry's
    // own placement and modifiers leave.
    renderer.pushDecoratorVertexModifier(uvVertexModifier);
    renderer.pushBlendingMode(BlendingMode::normal);
    renderer.pushDepthState(false, false);
    std::vector<std::pair<StageElementWithSource*, Geometry*>> prepared;
    prepared.reserve(connected.size());
    for (StageElementWithSource* element : connected)
        if (Geometry* geometry = getConnectedElementGeometry(*element))
        {
            juce::String message;
            if (geometry->prepareRender(renderer, graphics::GeometryType::triangles, false, message))
                prepared.emplace_back(element, geometry);
        }
    GraphicsStandardResources* resources = renderer.getStandardResources();
    if (resources != nullptr
        && renderer.beginDraw(*resources->getUniformColorShader(glm::vec4(0.5f, 0.5f, 0.5f, 0.2f)), nullptr))
    {
        for (const auto& [element, geometry] : prepared)
        {
            renderer.pushModelMatrix(element->worldMatrix.getMatrix());
            geometry->render(renderer, graphics::GeometryType::triangles, 1);
            renderer.popModelMatrix();
        }
        renderer.endDraw();
    }
    renderer.popDepthState();
    renderer.popBlendingMode();
    renderer.popDecoratorVertexModifier();
}
} // namespace kavel
