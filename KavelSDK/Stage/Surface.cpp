#include <KavelSDK/Stage/Surface.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>

namespace kavel
{
namespace
{
constexpr glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
} // namespace

Surface::Surface()
{
    // The declared default renderer comes from a plug-in: a surface made in
    // code starts with it when it is there, as one made from its class does.
    if (qix::Class* classObject = qix::findClass("SurfaceNodeRenderer"))
        renderer.set(castTo<NodeRenderer>(classObject->createObject()), false);
}

Surface::~Surface() = default;

Geometry* Surface::getSurfaceGeometry() const
{
    NodeGenerator* generator = geometry.get();
    return generator != nullptr ? generator->getGeometry() : nullptr;
}

qix::Object* Surface::findSideMember() const
{
    NodeRenderer* drawer = renderer.get();
    if (drawer == nullptr)
        return nullptr;
    for (int i = 0; i < drawer->getNumVariables(); ++i)
        if (auto* side = castTo<SurfaceSide>(drawer->getVariable(i)))
            return side;
    return nullptr;
}

int32_t Surface::getSide() const
{
    const auto* side = castTo<SurfaceSide>(findSideMember());
    return side != nullptr ? static_cast<int32_t>(side->getValue()) : SurfaceSide::front;
}

void Surface::render(GraphicsRenderer& graphicsRenderer, StageRenderArguments& arguments)
{
    StageElement::render(graphicsRenderer, arguments);
    graphicsRenderer.pushModelMatrix(worldMatrix.getMatrix());
    if (Geometry* surfaceGeometry = getSurfaceGeometry())
    {
        GraphicsStandardResources* resources = graphicsRenderer.getStandardResources();
        if (arguments.uniformWhite)
        {
            if (resources != nullptr)
                graphicsRenderer.drawGeometry(*resources->getUniformColorShader(white), *surfaceGeometry,
                                              graphics::GeometryType::lines);
        }
        else if (arguments.depthOnly)
        {
            if (resources != nullptr)
                drawTriangles(graphicsRenderer, *surfaceGeometry, *resources->getUniformColorShader(white));
        }
        else
            drawContent(graphicsRenderer, arguments, *surfaceGeometry);
    }
    graphicsRenderer.popModelMatrix();
    for (int i = 0; i < calibrationElements.size(); ++i)
        if (CalibrationStageElement* element = calibrationElements.getElement(i))
            element->render(graphicsRenderer, arguments);
}

void Surface::drawTriangles(GraphicsRenderer& graphicsRenderer, Geometry& surfaceGeometry, FragmentColorShader& shader)
{
    juce::String message;
    if (!surfaceGeometry.prepareRender(graphicsRenderer, graphics::GeometryType::triangles, false, message))
        return;
    if (!graphicsRenderer.beginDraw(shader, nullptr))
        return;
    surfaceGeometry.renderTriangles(graphicsRenderer, getSide());
    graphicsRenderer.endDraw();
}

void Surface::drawContent(GraphicsRenderer& graphicsRenderer, StageRenderArguments& arguments,
                          Geometry& surfaceGeometry)
{
    if (arguments.options == nullptr)
        return;
    const int64_t mode = arguments.options->renderingMode.getValue();
    if (mode == StageRenderingMode::preview && arguments.rasterizerInfoMap != nullptr)
    {
        if (Texture* texture = getSourceTexture(*arguments.rasterizerInfoMap, true))
            if (GraphicsStandardResources* resources = graphicsRenderer.getStandardResources())
            {
                graphicsRenderer.pushBlendingMode(BlendingMode::normal);
                drawTriangles(graphicsRenderer, surfaceGeometry, *resources->getTextureShader(texture, 1.0f));
                graphicsRenderer.popBlendingMode();
            }
        if (NodeGenerator* generator = geometry.get())
            graphicsRenderer.addHelper(*generator);
        return;
    }
    if (mode != StageRenderingMode::simulation)
        return;
    NodeRenderer* drawer = renderer.get();
    if (drawer == nullptr)
        return;
    Pure3dLayerInterpreter interpreter(arguments.depthOnly, false);
    const ScopedElementTiming timing(*drawer);
    drawer->render(graphicsRenderer, interpreter, surfaceGeometry, 1.0);
}

bool Surface::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "side")
    {
        // Only a renderer with a side keeps it; a stored side without one
        // is dropped.
        if (qix::Object* side = findSideMember())
            return importer.importVariable(name, *side);
        return true;
    }
    if (name == "renderables")
        return loadStoredRenderers(importer);
    return StageElementWithSource::loadVariable(importer, name);
}

bool Surface::loadStoredRenderers(qix::ObjectImporter& importer)
{
    const qix::ObjectImporter::VariableScope scope(importer, "renderables");
    if (!scope.isEntered())
        return true;
    const qix::StatePtr list = qix::pointedOrSelf(importer.getCurrentStatePtr());
    if (list == nullptr || list->getKind() != qix::State::Kind::Variables)
        return true;
    for (int i = 0; i < list->getNumVariables(); ++i)
    {
        const qix::StatePtr& entry = list->getVariable(i);
        if (entry == nullptr || entry->getKind() != qix::State::Kind::OwnedPointer)
            continue;
        const qix::StatePtr pointed = entry->getPointedState();
        const qix::ClassExpression* entryClass = pointed != nullptr ? pointed->getClassExpression() : nullptr;
        if (entryClass == nullptr || entryClass->toString() != "SurfaceNodeRenderer")
            continue;
        const qix::StatePtr wrapper(new qix::State());
        wrapper->addVariable("renderer", entry);
        importer.pushState(wrapper);
        const bool loaded = StageElementWithSource::loadVariable(importer, "renderer");
        importer.popState();
        return loaded;
    }
    return true;
}

juce::String Surface::getDefaultFriendlyName() const
{
    const juce::String name = StageElementWithSource::getDefaultFriendlyName();
    if (name != "Surface")
        return name;
    const NodeGenerator* generator = geometry.get();
    return generator != nullptr ? name + " " + generator->getFriendlyName() : name;
}

void Surface::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<NodeGenerator>*>(&geometry));
    if (const NodeGenerator* generator = geometry.get())
        generator->declareFriendlyNameDependencies(declarator);
    StageElementWithSource::declareFriendlyNameDependencies(declarator);
}

Geometry* Surface::getGeometry(glm::mat4& matrix)
{
    if (const Placement3d* p = getPlacement())
        matrix = p->getMatrix();
    return getSurfaceGeometry();
}
} // namespace kavel
