#include <KavelSDK/Node/NodeGenerator.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Node/Node.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/values/Number.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace kavel
{
// --- NodeGenerator ---------------------------------------------------------------------------------

NodeGenerator::NodeGenerator()
{
    placement.setFlag(PropagateChildrenChanges);
    placementTransform.setOwner(this);
}

NodeGenerator::~NodeGenerator()
{
    // The transform points at a geometry that a subclass may let go first.
    placementTransform.geometry.set(nullptr, false);
    cachedRenderer = nullptr;
}

void NodeGenerator::addHelpers(GraphicsRenderer& renderer)
{
    for (int i = 0; i < modifiers.size(); ++i)
        if (NodeModifier* modifier = modifiers.getElement(i); modifier != nullptr && modifier->isActivationOn())
            modifier->addHelpers(renderer);
    if (Placement3d* placed = placement.get(); placed != nullptr && isVariableVisible(&placement))
        renderer.addHelper(*placed);
    renderer.addHelper(*this);
}

std::vector<NodeGridPoint> NodeGenerator::getGridPoints(int /*columns*/, int /*rows*/)
{
    return {};
}

void NodeGenerator::setPlacementSource(Geometry* base)
{
    // Set anew only when it changes: the chain is the same frame after frame.
    if (placementTransform.geometry.get() != base)
        placementTransform.geometry.set(base, true);
}

Geometry* NodeGenerator::computeGeometry(GraphicsRenderer& renderer)
{
    const ScopedElementTiming timing(*this);
    Geometry* base = createGeometry(renderer);
    if (base == nullptr)
        return nullptr;
    setPlacementSource(base);
    Geometry* result = &placementTransform;
    for (int i = 0; i < modifiers.size(); ++i)
    {
        NodeModifier* modifier = modifiers.getElement(i);
        if (modifier == nullptr || modifier->activation.getValue() != qix::ActivationState::active)
            continue;
        // A refusal stays in the requirement, for the modifier's validity.
        if (!modifier->getGeometryRequirement().check(*result))
            return nullptr;
        const ScopedElementTiming modifierTiming(*modifier);
        result = modifier->applyToGeometry(renderer, *result, nullptr);
        if (result == nullptr)
            return nullptr;
    }
    return result;
}

Geometry* NodeGenerator::getGeometry()
{
    const bool onRenderingThread = isRenderingServiceThread();
    if (!cachedRenderer && onRenderingThread)
        if (graphics::GraphicsContext* context = getGraphicsContext())
            cachedRenderer = qix::Ref<GraphicsRenderer>(ConcreteGraphicsRenderer::create(*context).get());
    if (cachedRenderer)
        return computeGeometry(*cachedRenderer);
    if (onRenderingThread)
        return nullptr;
    Geometry* base = createGeometry(dummyRenderer);
    if (base == nullptr)
        return nullptr;
    setPlacementSource(base);
    return &placementTransform;
}

Geometry* NodeGenerator::getGeometry(glm::mat4& worldMatrix)
{
    worldMatrix = glm::mat4(1.0f);
    return getGeometry();
}

void NodeGenerator::updateLocalMatrix()
{
    glm::mat4 m = getBaseMatrix();
    if (const Placement3d* placed = placement.get())
        m = placed->getMatrix() * m;
    placementTransform.localMatrix.setMatrix(m);
}

qix::Object* NodeGenerator::getPickedObject()
{
    Element* holder = castTo<Element>(getOwner());
    if (holder == nullptr)
        holder = static_cast<Element*>(findParentOfClass(Element::getStaticClass()));
    if (holder == nullptr)
        return this;
    if (castTo<Node>(holder) != nullptr)
        return holder;
    // The stage classes come with the stage module: known here by name.
    static const juce::String stageElementName("StageElement");
    if (const qix::Class* stage = qix::findClass(stageElementName))
        if (const qix::Class* c = holder->getClass(); c != nullptr && c->inheritsFrom(stage))
            return holder;
    return this;
}

uint32_t NodeGenerator::getTypeColour() const
{
    return getVertexMaskTypeColour();
}

bool NodeGenerator::onPreload()
{
    if (graphics::GraphicsContext* context = getGraphicsContext())
        cachedRenderer = qix::Ref<GraphicsRenderer>(ConcreteGraphicsRenderer::create(*context).get());
    updateLocalMatrix();
    if (cachedRenderer)
        if (Geometry* g = computeGeometry(*cachedRenderer); g != nullptr && getGraphicsContext() != nullptr)
            g->isValid(*getGraphicsContext());
    return true;
}

void NodeGenerator::onUnload()
{
    if (graphics::GraphicsContext* context = getGraphicsContext())
        placementTransform.releaseGraphicsResources(*context);
    cachedRenderer = qix::Ref<GraphicsRenderer>();
}

void NodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (Geometry* source = placementTransform.geometry.get(); source != nullptr && variable != &placementTransform)
        source->variableChanged(variable, origin);
    if (variable == &placement && isActive())
        updateLocalMatrix();
    AnnotatedElement::variableChanged(variable, origin);
}

bool NodeGenerator::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name != "localPlacement")
        return AnnotatedElement::loadVariable(importer, name);
    return importer.importVariable(name, placement);
}

bool NodeGenerator::isVariableVisible(const qix::Object* variable) const
{
    if (variable != &placement)
        return AnnotatedElement::isVariableVisible(variable);
    const qix::Object* owner = getOwner();
    if (owner == nullptr)
        return false;
    return castTo<NodeGenerator>(owner) != nullptr
           || owner->findParentOfClass(NodeGenerator::getStaticClass()) != nullptr;
}

bool NodeGenerator::canConvertFrom(const qix::Object& source) const
{
    return castTo<NodeGenerator>(&source) != nullptr;
}

void NodeGenerator::convertFrom(const qix::Object& source)
{
    if (const auto* other = castTo<NodeGenerator>(&source))
        modifiers.setElements(other->modifiers, true);
}

// --- ParametricNodeGenerator -------------------------------------------------------------------------

ParametricNodeGenerator::~ParametricNodeGenerator()
{
    getPlacementTransform().geometry.set(nullptr, false);
    geometryObject = qix::Ref<Geometry>();
}

Geometry* ParametricNodeGenerator::createGeometry(GraphicsRenderer& /*renderer*/)
{
    return getGeometryObject(true);
}

Geometry* ParametricNodeGenerator::getGeometryObject(bool make)
{
    if (geometryObject || !make || hasFlag(Destroying))
        return geometryObject.get();
    const qix::Class* own = getClass();
    qix::Class* geometryClass = own != nullptr ? own->getClassAttribute("geometry") : nullptr;
    if (geometryClass == nullptr)
        return nullptr;
    const qix::Ref<qix::Object> made(geometryClass->createObject());
    auto* geometry = castTo<Geometry>(made.get());
    if (geometry == nullptr)
        return nullptr;
    geometry->setOwner(this);
    geometryObject = geometry;
    adoptGeometryMembers(*geometry);
    return geometry;
}

void ParametricNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (Geometry* own = geometryObject.get(); own != nullptr && getPlacementTransform().geometry.get() != own)
        own->variableChanged(variable, origin);
    NodeGenerator::variableChanged(variable, origin);
}

// --- OwnedNodeGenerator --------------------------------------------------------------------------------

OwnedNodeGenerator::OwnedNodeGenerator()
{
    geometry.setOwner(this);
}

// --- PlaneNodeGenerator --------------------------------------------------------------------------------

// A plane generator is the parametric generator of a plane geometry, whose
// member declarations, all of them, follow the generator's own: those members
// are the geometry object's, made on first access.
class PlaneNodeGenerator::PlaneNodeGeneratorClass : public qix::DeclaredClass<PlaneNodeGenerator>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("ParametricNodeGenerator(PlaneGeometry)"); }

    juce::String getDescription(const juce::String& language) const override
    {
        return language == "us-en" ? juce::String("Generates a simple mesh plane.") : juce::String();
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        qix::DeclaredClass<PlaneNodeGenerator>::declareVariables(context);
        copiedStart = getNumVariables();
        // The geometry class may be declared after this one.
        if (qix::Class* geometryClass = resolveClassExpression("geometry"))
            geometryClass->initialize();
        copyVariableDeclarations("geometry", 0, -1);
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        const auto& own = PlaneNodeGenerator::getClassDeclaration().members;
        const int ownStart = copiedStart - static_cast<int>(own.size());
        if (index < ownStart)
            return qix::Class::getVariable(instance, index);
        if (instance == nullptr || index >= getNumVariables())
            return nullptr;
        auto* generator = static_cast<PlaneNodeGenerator*>(instance);
        if (index < copiedStart)
            return own[static_cast<size_t>(index - ownStart)].member.get(*generator);
        // A generator being destroyed makes no geometry any more.
        Geometry* geometry = generator->getGeometryObject(!instance->hasFlag(qix::Object::Destroying));
        return geometry != nullptr ? geometry->getVariable(index - copiedStart) : nullptr;
    }

    // The copied members live in the geometry object, made on first use.
    bool isVariableAtFixedPlace(int index) const override
    {
        const auto& own = PlaneNodeGenerator::getClassDeclaration().members;
        const int ownStart = copiedStart - static_cast<int>(own.size());
        if (index < ownStart)
        {
            const qix::Class* base = getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        return index < copiedStart && own[static_cast<size_t>(index - ownStart)].member.isSet();
    }

private:
    int copiedStart = 0;
};

qix::Class* PlaneNodeGenerator::createPlaneNodeGeneratorClass()
{
    return new PlaneNodeGeneratorClass();
}

PlaneNodeGenerator::PlaneNodeGenerator()
    : anchor(glm::vec2(0.5f, 0.5f)), size(qix::PositiveMeters::getStaticClass(), 1.0, 1.0)
{
    size.linked.setValue(true, false);
}

void PlaneNodeGenerator::adoptGeometryMembers(Geometry& geometry)
{
    // Edited through the generator, they notify it as its own members do.
    for (int i = 0; i < geometry.getNumVariables(); ++i)
        if (qix::Object* member = geometry.getVariable(i))
            member->setOwner(this);
}

glm::mat4 PlaneNodeGenerator::getBaseMatrix() const
{
    const auto w = static_cast<float>(size.getWidthValue());
    const auto h = static_cast<float>(size.getHeightValue());
    const glm::vec2 a = anchor.getPoint();
    const glm::mat4 translation =
        glm::translate(glm::mat4(1.0f), glm::vec3(-(a.x - 0.5f) * w, 0.0f, -(a.y - 0.5f) * h));
    return glm::scale(translation, glm::vec3(w, 1.0f, h));
}

std::vector<NodeGridPoint> PlaneNodeGenerator::getGridPoints(int columns, int rows)
{
    std::vector<NodeGridPoint> points;
    if (columns < 2 || rows < 2)
        return points;
    const double w = size.getWidthValue();
    const double h = size.getHeightValue();
    points.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
        {
            const double x = i * w / (columns - 1) - w / 2.0;
            const double z = j * h / (rows - 1) - h / 2.0;
            points.push_back({glm::vec3(static_cast<float>(x), 0.0f, static_cast<float>(z)),
                              "Point " + juce::String(i) + ", " + juce::String(j)});
        }
    return points;
}

void PlaneNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &size || variable == &anchor)
        updateLocalMatrix();
    ParametricNodeGenerator::variableChanged(variable, origin);
}

bool PlaneNodeGenerator::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name != "anchor" || importer.getCurrentState().version >= 1)
        return ParametricNodeGenerator::loadVariable(importer, name);
    const qix::StatePtr stored = importer.getCurrentState().findVariable("anchor");
    const qix::StatePtr z = stored != nullptr ? stored->findVariable("z") : nullptr;
    if (z == nullptr)
        return ParametricNodeGenerator::loadVariable(importer, name);
    // A 3D anchor of old: its x and z, from the centre, become the fractions.
    const auto component = [&stored](const char* axis) {
        const qix::StatePtr value = stored->findVariable(axis);
        if (value == nullptr)
            return 0.0;
        double v = 0.0;
        if (value->getKind() == qix::State::Kind::Real)
            v = value->getReal();
        else if (value->getKind() == qix::State::Kind::Integer)
            v = static_cast<double>(value->getInteger());
        return std::isfinite(v) ? v : 0.0;
    };
    const double y = component("y");
    anchor.setPoint(glm::vec2(static_cast<float>(component("x") + 0.5), static_cast<float>(component("z") + 0.5)),
                    true);
    if (std::abs(y) > 0.0001)
        importer.reportWarning(getPath() + " -> anchor",
                               "anchor 3d is no more supported with plane (use anchor of placement 3d instead)");
    return true;
}
} // namespace kavel
