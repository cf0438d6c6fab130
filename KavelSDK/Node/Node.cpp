#include <KavelSDK/Node/Node.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <graphics/Matrix.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/StateTextParser.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
namespace
{
using Kind = qix::State::Kind;

// The object state an entry points at, none for any other entry.
qix::StatePtr pointedObject(const qix::StatePtr& entry)
{
    if (entry == nullptr || entry->getKind() != Kind::OwnedPointer)
        return nullptr;
    const qix::StatePtr pointed = entry->getPointedState();
    return pointed != nullptr && (pointed->getKind() == Kind::Variables || pointed->getKind() == Kind::Void) ? pointed
                                                                                                             : nullptr;
}

juce::String classTextOf(const qix::State& state)
{
    const qix::ClassExpression* expression = state.getClassExpression();
    return expression != nullptr ? expression->toString() : juce::String();
}

// A copy of the entry pointing at the given object state instead.
qix::StatePtr pointingAt(const qix::StatePtr& entry, qix::StatePtr pointed)
{
    qix::StatePtr copy = new qix::State(*entry);
    copy->setOwnedPointer(std::move(pointed));
    return copy;
}

// A list whose entries pointing at an object of class `from` point at a
// copy of it of class `to`; the stored list itself is left as it is.
qix::StatePtr renamingClass(const qix::StatePtr& list, const juce::String& from, const juce::String& to)
{
    if (list == nullptr || list->getKind() != Kind::Variables)
        return list;
    qix::StatePtr renamed = new qix::State(*list);
    for (int i = 0; i < renamed->getNumVariables(); ++i)
        if (const qix::StatePtr pointed = pointedObject(renamed->getVariable(i));
            pointed != nullptr && classTextOf(*pointed) == from)
        {
            qix::StatePtr copy = new qix::State(*pointed);
            copy->setClassExpression(qix::readClassExpression(to));
            renamed->setVariable(i, pointingAt(renamed->getVariable(i), copy));
        }
    return renamed;
}

const char* const colliderRemovedText =
    "A node in your scene used to have a Collider (deprecated element). Collisions need to be updated by adding it "
    "to the list of colliders in Particles Node > Collision (particle condition) > Colliders.";
} // namespace

Node::Node()
{
    // The declared default, so that a node made in code is the node its class makes.
    placement.set(new PositionOrientation3dPlacement(), false);
}

void Node::setGenerator(NodeGenerator* newGenerator)
{
    generator.set(newGenerator, true);
}

void Node::render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter)
{
    NodeGenerator* source = generator.get();
    if (!interpreter.draws3dRenderers() || source == nullptr)
        return;
    Geometry* geometry = source->computeGeometry(renderer);
    if (geometry == nullptr)
        return;
    const Placement3d* placed = placement.get();
    bool flipped = false;
    if (placed != nullptr)
    {
        const glm::mat4 matrix = placed->getMatrix();
        renderer.pushModelMatrix(matrix);
        flipped = graphics::isMirroringTransform(matrix);
        if (flipped)
            renderer.flipFrontFace();
    }
    for (int i = 0; i < users.size(); ++i)
        if (NodeUser* user = users.getElement(i);
            user != nullptr && user->activation.getValue() == qix::ActivationState::active)
        {
            const ScopedElementTiming timing(*user);
            user->render(renderer, interpreter, *geometry, 1.0);
        }
    if (flipped)
        renderer.flipFrontFace();
    if (placed != nullptr)
        renderer.popModelMatrix();
    renderer.enterCamera();
    renderer.addHelper(*this);
    renderer.leaveCamera();
}

bool Node::writesDepth() const
{
    if (generator.get() == nullptr)
        return false;
    for (int i = 0; i < users.size(); ++i)
        if (const NodeUser* user = users.getElement(i);
            user != nullptr && user->activation.getValue() == qix::ActivationState::active && user->writesDepth())
            return true;
    return false;
}

uint32_t Node::getTypeColour() const
{
    return getVertexMaskTypeColour();
}

qix::Percentage* Node::getIntensityVariable() const
{
    const NodeUser* first = users.getElement(0);
    return first != nullptr ? first->getIntensityVariable() : nullptr;
}

bool Node::checkValidity(qix::SuccessStatus& result)
{
    if (users.size() > 0)
        return Renderable::checkValidity(result);
    // A plug-in's class: a node that a particle collision condition points
    // at is used as a collider.
    static const juce::String collisionName("CollisionParticleCondition");
    const qix::Class* collision = qix::findClass(collisionName);
    if (collision == nullptr)
        return Renderable::checkValidity(result);
    for (int i = 0; i < getNumObservers(); ++i)
        if (qix::View* view = getObserver(i); view != nullptr && view->isWeakPointer())
            if (const auto* pointer = dynamic_cast<const qix::ObjectWeakPointer*>(view);
                pointer != nullptr && pointer->findParentOfClass(collision, 2) != nullptr)
                return Renderable::checkValidity(result);
    result.setWarning("Node is not used");
    return false;
}

void Node::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &tools && !isTransactionUnit())
        moveToolsToGenerator();
    Renderable::variableChanged(variable, origin);
}

void Node::moveToolsToGenerator()
{
    NodeGenerator* target = generator.get();
    if (target == nullptr || tools.size() == 0)
        return;
    const qix::ScopedAssignment loadingMark(*this);
    while (tools.size() > 0)
    {
        const int last = tools.size() - 1;
        const qix::Ref<Tool> tool(tools.getElement(last));
        tools.removeAt(last, false);
        if (tool)
            target->tools.append(tool.get(), true);
    }
    // Told once, with the list empty: nothing is left to move.
    tools.changed();
}

bool Node::isVariableVisible(const qix::Object* variable) const
{
    return variable != &tools && Renderable::isVariableVisible(variable);
}

void Node::copyVariableFrom(qix::State& destination, const qix::State& source, const juce::String& name)
{
    const qix::StatePtr stored = source.findVariable(name);
    if (stored == nullptr)
        return;
    destination.removeVariable(name);
    destination.addVariable(name, stored);
}

bool Node::load(qix::ObjectImporter& importer)
{
    const qix::State& stored = importer.getCurrentState();
    if (stored.getKind() != Kind::Variables)
        return Renderable::load(importer);
    for (int i = 0; i < stored.getNumVariables(); ++i)
        if (stored.getVariableEntry(i).name.isEmpty())
            return Renderable::load(importer);

    // The conversions work on copies: the stored State may be shared.
    const qix::StatePtr state = new qix::State(stored);
    juce::String usersName = "users";
    qix::StatePtr storedUsers = state->findVariable(usersName);
    if (storedUsers == nullptr)
    {
        usersName = "renderers";
        storedUsers = state->findVariable(usersName);
    }
    if (storedUsers != nullptr && storedUsers->getKind() == Kind::Variables)
    {
        const qix::StatePtr converted = new qix::State(*storedUsers);
        for (int i = 0; i < converted->getNumVariables(); ++i)
        {
            const qix::StatePtr old = pointedObject(converted->getVariable(i));
            if (old == nullptr)
                continue;
            const juce::String oldClass = classTextOf(*old);
            if (oldClass != "RendererNodeUser" && oldClass != "DefaultNodeRenderer")
                continue;
            if (old->findVariable("modifiers") != nullptr || old->findVariable("preModifiers") != nullptr)
            {
                qix::StatePtr group = new qix::State(*old);
                group->setClassExpression(qix::readClassExpression("GroupNodeUser"));
                converted->setVariable(i, pointingAt(converted->getVariable(i), group));
                continue;
            }
            const qix::StatePtr rendererEntry = old->findVariable("renderer");
            const qix::StatePtr rendererObject = pointedObject(rendererEntry);
            // Without a renderer to take its place the entry stays, and its
            // class of old is reported as the list loads.
            if (rendererObject == nullptr)
                continue;
            const qix::StatePtr renderer = new qix::State(*rendererObject);
            if (renderer->getKind() == Kind::Void)
                renderer->setKind(Kind::Variables);
            copyVariableFrom(*renderer, *old, "activation");
            copyVariableFrom(*renderer, *old, old->findVariable("effects") != nullptr ? "effects" : "postModifiers");
            copyVariableFrom(*renderer, *old, "depthBuffer");
            copyVariableFrom(*renderer, *old, "blendingMode");
            copyVariableFrom(*renderer, *old, "opacity");
            converted->setVariable(i, pointingAt(rendererEntry, renderer));
        }
        state->removeVariable(usersName);
        state->addVariable(usersName, converted);
    }

    if (state->findVariable("placement") == nullptr)
        if (const qix::StatePtr generatorEntry = state->findVariable("generator"))
            if (const qix::StatePtr generatorObject = pointedObject(generatorEntry))
                if (const qix::StatePtr placementEntry = generatorObject->findVariable("placement");
                    pointedObject(placementEntry) != nullptr)
                {
                    state->addVariable("placement", placementEntry);
                    const qix::StatePtr withoutPlacement = new qix::State(*generatorObject);
                    withoutPlacement->removeVariable("placement");
                    state->removeVariable("generator");
                    state->addVariable("generator", pointingAt(generatorEntry, withoutPlacement), true);
                }

    importer.pushState(state);
    bool ok = true;
    if (state->findVariable("generator") != nullptr)
        ok = loadVariable(importer, "generator");
    for (int i = 0; i < state->getNumVariables(); ++i)
        if (const juce::String& name = state->getVariableEntry(i).name; name != "generator")
            ok = loadVariable(importer, name) && ok;
    importer.popState();
    return ok;
}

bool Node::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "renderers" || name == "materials")
    {
        const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
        const qix::StatePtr renamed = renamingClass(stored, "ReferenceNodeRenderer", "ReferenceNodeUser");
        return loadUsers(importer, renamed);
    }
    if (name == "users")
        return loadUsers(importer, importer.getCurrentState().findVariable(name));
    if (name == "modifiers")
    {
        NodeGenerator* target = generator.get();
        return target != nullptr && target->loadVariable(importer, name);
    }
    if (name == "tools" && generator.get() != nullptr)
        return loadToolsIntoGenerator(importer);
    // Without a generator the tools stay the node's, as they do at run time.
    return Renderable::loadVariable(importer, name);
}

bool Node::loadUsers(qix::ObjectImporter& importer, const qix::StatePtr& stored)
{
    if (stored == nullptr)
        return true;
    qix::StatePtr list = stored;
    if (stored->getKind() == Kind::Variables)
    {
        list = new qix::State(*stored);
        for (int i = list->getNumVariables(); --i >= 0;)
            if (const qix::StatePtr pointed = pointedObject(list->getVariable(i));
                pointed != nullptr && classTextOf(*pointed) == "ColliderNodeUser")
            {
                list->removeVariableAt(i);
                const qix::ScopedVolatileTransaction volatileEdit(this);
                importer.getContext().error(colliderRemovedText);
            }
    }
    const qix::StatePtr holder = new qix::State();
    holder->setKind(Kind::Variables);
    holder->addVariable("users", list);
    importer.pushState(holder);
    const bool ok = importer.importVariable("users", users);
    importer.popState();
    return ok;
}

bool Node::loadToolsIntoGenerator(qix::ObjectImporter& importer)
{
    qix::OwnedVector<Tool> loaded;
    loaded.setOwner(this);
    loaded.setClass(tools.getClass());
    const bool ok = importer.importVariable("tools", loaded);
    NodeGenerator* target = generator.get();
    while (loaded.size() > 0)
    {
        const qix::Ref<Tool> tool(loaded.getElement(0));
        loaded.removeAt(0, false);
        if (tool && target != nullptr)
            target->tools.append(tool.get(), true);
    }
    return ok;
}

// --- NodeUser ------------------------------------------------------------------------------------------

void NodeUser::setClass(qix::Class* classObject)
{
    AnnotatedElement::setClass(classObject);
    requirement.load(getClass());
}

uint32_t NodeUser::getTypeColour() const
{
    return getVertexMaskTypeColour();
}

bool NodeUser::checkValidity(qix::SuccessStatus& result)
{
    if (requirement.getMessage().isNotEmpty())
    {
        result.setError(requirement.getMessage());
        return false;
    }
    return AnnotatedElement::checkValidity(result);
}

bool NodeRenderer::requiresPrimitiveType(int32_t kind) const
{
    const qix::Class* c = getClass();
    const juce::String required = c != nullptr ? c->getTextAttribute("geometryRequirement") : juce::String();
    if (kind == 1)
        return required == "lines" || required == "linesAdjacency";
    static const char* const kindNames[] = {"points", "lines", "linesAdjacency", "triangles", "trianglesAdjacency"};
    return kind >= 0 && kind < 5 && required == kindNames[kind];
}
} // namespace kavel
