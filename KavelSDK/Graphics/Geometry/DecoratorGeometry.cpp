#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>

#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// The decorators and groups answering a question on this thread, innermost
// last: a pointer loaded by uid can lead a chain back to one of them.
thread_local std::vector<const Geometry*> answering;

// Marks a geometry as answering for its lifetime, unless it already was: then
// the chain has come back to it, which is reported once per geometry.
class Answering
{
public:
    Answering(const Geometry& geometry, std::atomic<bool>& reported)
        : cyclic(std::find(answering.begin(), answering.end(), &geometry) != answering.end())
    {
        if (!cyclic)
            answering.push_back(&geometry);
        else if (!reported.exchange(true))
            qix::getCurrentExecutionContext().error("Cyclic geometry");
    }
    ~Answering()
    {
        if (!cyclic)
            answering.pop_back();
    }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

    bool isCyclic() const noexcept { return cyclic; }

private:
    const bool cyclic;
};

// Whether keeping `target` alive from `decorator` would close a loop of
// counted references, which would keep both alive for ever: the target is the
// decorator, holds it among its parts, or keeps alive a geometry that does.
bool closesOwnershipLoop(const DecoratorGeometry& decorator, Geometry* target)
{
    std::vector<const Geometry*> seen;
    for (Geometry* g = target; g != nullptr;)
    {
        if (g == &decorator || decorator.isInside(g, false))
            return true;
        if (std::find(seen.begin(), seen.end(), g) != seen.end())
            return false;
        seen.push_back(g);
        const auto* next = dynamic_cast<const DecoratorGeometry*>(g);
        g = next != nullptr ? next->getOwnedGeometry() : nullptr;
    }
    return false;
}
} // namespace

// --- decorator -----------------------------------------------------------------------------------

DecoratorGeometry::DecoratorGeometry(Geometry* decorated) : geometry(decorated)
{
}

// The count goes before the pointer: the decorated geometry's end notifies
// the pointer, which tells this decorator, which must hold nothing by then.
DecoratorGeometry::~DecoratorGeometry()
{
    owned = {};
}

template <class Answer, class Ask>
Answer DecoratorGeometry::ask(Ask&& question, Answer without)
{
    const Answering guard(*this, cycleReported);
    Geometry* decorated = guard.isCyclic() ? nullptr : geometry.get();
    return decorated != nullptr ? question(*decorated) : without;
}

bool DecoratorGeometry::hasProperty(int32_t property)
{
    return ask([&](Geometry& g) { return g.hasProperty(property); }, false);
}

void DecoratorGeometry::update(graphics::GraphicsContext& context)
{
    ask(
        [&](Geometry& g) {
            g.update(context);
            return true;
        },
        false);
}

bool DecoratorGeometry::isValid(graphics::GraphicsContext& context)
{
    return ask([&](Geometry& g) { return g.isValid(context); }, true);
}

void DecoratorGeometry::releaseGraphicsResources(graphics::GraphicsContext& context)
{
    ask(
        [&](Geometry& g) {
            g.releaseGraphicsResources(context);
            return true;
        },
        false);
}

bool DecoratorGeometry::prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool flag,
                                      juce::String& message)
{
    return ask([&](Geometry& g) { return g.prepareRender(renderer, geometryType, flag, message); }, true);
}

bool DecoratorGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    return ask([&](Geometry& g) { return g.render(renderer, geometryType, instanceCount); }, false);
}

uint64_t DecoratorGeometry::getNumPoints()
{
    return ask([](Geometry& g) { return g.getNumPoints(); }, uint64_t{0});
}

uint64_t DecoratorGeometry::getNumLines()
{
    return ask([](Geometry& g) { return g.getNumLines(); }, uint64_t{0});
}

uint64_t DecoratorGeometry::getNumTriangles()
{
    return ask([](Geometry& g) { return g.getNumTriangles(); }, uint64_t{0});
}

bool DecoratorGeometry::isComputed(int32_t property)
{
    return ask([&](Geometry& g) { return g.isComputed(property); }, true);
}

BoundingBox DecoratorGeometry::getBoundingBox()
{
    return ask([](Geometry& g) { return g.getBoundingBox(); }, BoundingBox::zero());
}

BoundingSphere DecoratorGeometry::getBoundingSphere()
{
    return ask([](Geometry& g) { return g.getBoundingSphere(); }, BoundingSphere::zero());
}

bool DecoratorGeometry::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    return ask([&](Geometry& g) { return g.rayHitTest(ray, hitPosition); }, false);
}

glm::mat4 DecoratorGeometry::getPathMatrix(double t)
{
    return ask([t](Geometry& g) { return g.getPathMatrix(t); }, glm::mat4(1.0f));
}

double DecoratorGeometry::getPathLength()
{
    return ask([](Geometry& g) { return g.getPathLength(); }, 0.0);
}

qix::UInt32Buffer* DecoratorGeometry::forwardVertexToPositionIndices(uint64_t& numPositions)
{
    numPositions = 0;
    return ask([&](Geometry& g) { return g.getVertexToPositionIndices(numPositions); },
               static_cast<qix::UInt32Buffer*>(nullptr));
}

void DecoratorGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Geometry::variableChanged(variable, origin);
    if (variable == &ownGeometry || (variable == &geometry && ownGeometry.getValue()))
        keepDecoratedGeometry();
}

void DecoratorGeometry::keepDecoratedGeometry()
{
    Geometry* target = ownGeometry.getValue() ? geometry.get() : nullptr;
    if (target == owned.get())
        return;
    // An object counted by nobody but held by an owner is a member of that
    // owner (a pointer can name one by its path): a count taken and dropped
    // here would destroy it under its owner.
    if (target != nullptr && target->isNotReferenceCounted() && target->getOwner() != nullptr)
        target = nullptr;
    if (target != nullptr && closesOwnershipLoop(*this, target))
    {
        if (!cycleReported.exchange(true))
            qix::getCurrentExecutionContext().error("Cyclic geometry");
        target = nullptr;
    }
    owned = target;
}

// --- vertex-modified geometry ------------------------------------------------------------------------

namespace
{
// The modifier whose class tells which property it adds: the modifier itself,
// or the modifier an apply-mask modifier applies.
const qix::Object* findPropertyModifier(const VertexModifier& modifier)
{
    const qix::Class* applyMask = qix::findClass("ApplyMaskVertexModifier");
    const qix::Class* c = modifier.getClass();
    if (applyMask == nullptr || c == nullptr || !c->inheritsFrom(applyMask))
        return &modifier;
    const auto* applied = dynamic_cast<const qix::ObjectWeakPointer*>(modifier.getVariableByName("modifier"));
    return applied != nullptr ? applied->get() : nullptr;
}

bool declaresGeometryProperty(const qix::Object& modifier, int32_t property)
{
    const qix::Class* c = modifier.getClass();
    const qix::StatePtr declared = c != nullptr ? c->getAttribute("geometryProperty") : nullptr;
    if (declared == nullptr || declared->getKind() != qix::State::Kind::String)
        return false;
    for (const auto& element : GeometryProperty::getClassDeclaration().elements)
        if (element.value == property)
            return element.name == declared->getString();
    return false;
}
} // namespace

VertexModifiedGeometry::VertexModifiedGeometry(Geometry* decorated, VertexModifier* vertexModifier)
    : DecoratorGeometry(decorated), modifier(vertexModifier)
{
}

bool VertexModifiedGeometry::hasProperty(int32_t property)
{
    if (const VertexModifier* m = modifier.get())
        if (const qix::Object* inspected = findPropertyModifier(*m))
            if (declaresGeometryProperty(*inspected, property))
                return true;
    return DecoratorGeometry::hasProperty(property);
}

bool VertexModifiedGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    // The modifier acts on what the decorated geometry draws, after the
    // modifiers of the geometries it decorates.
    VertexModifier* m = modifier.get();
    if (m != nullptr)
        renderer.pushDecoratorVertexModifier(*m);
    const bool drawn = DecoratorGeometry::render(renderer, geometryType, instanceCount);
    if (m != nullptr)
        renderer.popDecoratorVertexModifier();
    return drawn;
}

qix::UInt32Buffer* VertexModifiedGeometry::getVertexToPositionIndices(uint64_t& numPositions)
{
    return forwardVertexToPositionIndices(numPositions);
}

// --- homogeneous transform ---------------------------------------------------------------------------

bool HomogeneousTransformGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (localMatrix.isIdentity())
        return DecoratorGeometry::render(renderer, geometryType, instanceCount);
    const glm::mat4 matrix = localMatrix.getMatrix();
    vertexModifier.matrix.setMatrix(matrix);
    // A mirroring matrix turns the winding over: front faces stay front.
    const bool mirrored = graphics::isMirroringTransform(matrix);
    if (mirrored)
        renderer.flipFrontFace();
    renderer.pushDecoratorVertexModifier(vertexModifier);
    const bool drawn = DecoratorGeometry::render(renderer, geometryType, instanceCount);
    renderer.popDecoratorVertexModifier();
    if (mirrored)
        renderer.flipFrontFace();
    return drawn;
}

BoundingBox HomogeneousTransformGeometry::getBoundingBox()
{
    return ask(
        [this](Geometry& g) {
            BoundingBox box = g.getBoundingBox();
            box.transform(localMatrix.getMatrix());
            return box;
        },
        BoundingBox::zero());
}

BoundingSphere HomogeneousTransformGeometry::getBoundingSphere()
{
    return ask(
        [this](Geometry& g) {
            BoundingSphere sphere = g.getBoundingSphere();
            sphere.transform(localMatrix.getMatrix());
            return sphere;
        },
        BoundingSphere::zero());
}

bool HomogeneousTransformGeometry::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    return ask(
        [&](Geometry& g) {
            if (localMatrix.isIdentity())
                return g.rayHitTest(ray, hitPosition);
            const glm::mat4 matrix = localMatrix.getMatrix();
            // A flattening matrix has no inverse: nothing of the flattened
            // geometry can be met by a ray carried back through it.
            const float determinant = glm::determinant(matrix);
            if (determinant == 0.0f || !std::isfinite(determinant))
                return false;
            const glm::mat4 inverse = glm::inverse(matrix);
            const Ray local{transformPoint(inverse, ray.start), transformPoint(inverse, ray.end)};
            glm::vec3 localHit = hitPosition;
            if (!g.rayHitTest(local, localHit))
                return false;
            hitPosition = transformPoint(matrix, localHit);
            return true;
        },
        false);
}

void HomogeneousTransformGeometry::drawBoundingBox(GraphicsRenderer& renderer, const glm::vec4& colour,
                                                   bool cornersOnly)
{
    ask(
        [&](Geometry& g) {
            renderer.pushWindowMatrix(localMatrix.getMatrix());
            g.drawBoundingBox(renderer, colour, cornersOnly);
            renderer.popWindowMatrix();
            return true;
        },
        false);
}

glm::mat4 HomogeneousTransformGeometry::getPathMatrix(double t)
{
    return localMatrix.getMatrix() * DecoratorGeometry::getPathMatrix(t);
}

qix::UInt32Buffer* HomogeneousTransformGeometry::getVertexToPositionIndices(uint64_t& numPositions)
{
    return forwardVertexToPositionIndices(numPositions);
}

// --- groups ------------------------------------------------------------------------------------------

template <class Answer, class Visit>
Answer GroupGeometry::visitParts(Answer without, Visit&& visit)
{
    const Answering guard(*this, cycleReported);
    if (guard.isCyclic())
        return without;
    return visit(getNumGeometries());
}

bool GroupGeometry::hasProperty(int32_t property)
{
    return visitParts(false, [&](int n) {
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i); part != nullptr && part->hasProperty(property))
                return true;
        return false;
    });
}

void GroupGeometry::update(graphics::GraphicsContext& context)
{
    visitParts(false, [&](int n) {
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
                part->update(context);
        return true;
    });
}

bool GroupGeometry::isValid(graphics::GraphicsContext& context)
{
    return visitParts(true, [&](int n) {
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i); part != nullptr && !part->isValid(context))
                return false;
        return true;
    });
}

void GroupGeometry::releaseGraphicsResources(graphics::GraphicsContext& context)
{
    visitParts(false, [&](int n) {
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
                part->releaseGraphicsResources(context);
        return true;
    });
}

bool GroupGeometry::prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool flag, juce::String& message)
{
    return visitParts(true, [&](int n) {
        bool any = false;
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
                any = part->prepareRender(renderer, geometryType, flag, message) || any;
        return any;
    });
}

bool GroupGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    return visitParts(false, [&](int n) {
        bool any = false;
        for (int i = 0; i < n; ++i)
        {
            renderer.beginGroup(i, n);
            if (Geometry* part = getGeometry(i))
                any = part->render(renderer, geometryType, instanceCount) || any;
            renderer.endGroup();
        }
        return any;
    });
}

uint64_t GroupGeometry::getNumPoints()
{
    return visitParts(uint64_t{0}, [&](int n) {
        uint64_t sum = 0;
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
                sum += part->getNumPoints();
        return sum;
    });
}

uint64_t GroupGeometry::getNumLines()
{
    return visitParts(uint64_t{0}, [&](int n) {
        uint64_t sum = 0;
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
                sum += part->getNumLines();
        return sum;
    });
}

uint64_t GroupGeometry::getNumTriangles()
{
    return visitParts(uint64_t{0}, [&](int n) {
        uint64_t sum = 0;
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
                sum += part->getNumTriangles();
        return sum;
    });
}

bool GroupGeometry::isComputed(int32_t property)
{
    return visitParts(true, [&](int n) {
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i); part != nullptr && !part->isComputed(property))
                return false;
        return true;
    });
}

BoundingBox GroupGeometry::getBoundingBox()
{
    return visitParts(BoundingBox::zero(), [&](int n) {
        BoundingBox box = BoundingBox::empty();
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
                box.extend(part->getBoundingBox());
        return box;
    });
}

BoundingSphere GroupGeometry::getBoundingSphere()
{
    return BoundingSphere::fromBox(getBoundingBox());
}

bool GroupGeometry::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    return visitParts(false, [&](int n) {
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i); part != nullptr && part->rayHitTest(ray, hitPosition))
                return true;
        return false;
    });
}

double GroupGeometry::getPathLength()
{
    return visitParts(0.0, [&](int n) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
                sum += part->getPathLength();
        return sum;
    });
}

glm::mat4 GroupGeometry::getPathMatrix(double t)
{
    return visitParts(glm::mat4(1.0f), [&](int n) {
        std::vector<std::pair<Geometry*, double>> lengths;
        double total = 0.0;
        for (int i = 0; i < n; ++i)
            if (Geometry* part = getGeometry(i))
            {
                const double length = part->getPathLength();
                // A part of no length holds no stretch of the path, and its
                // fraction would divide by zero.
                if (length > 0.0 && std::isfinite(length))
                {
                    lengths.emplace_back(part, length);
                    total += length;
                }
            }
        if (!(total > 0.0) || !std::isfinite(total))
            return glm::mat4(1.0f);
        double before = 0.0;
        for (const auto& [part, length] : lengths)
        {
            if (t <= (before + length) / total)
                return part->getPathMatrix((t - before / total) / (length / total));
            before += length;
        }
        return glm::mat4(1.0f);
    });
}

// --- group kinds -------------------------------------------------------------------------------------

void SelectionGroupGeometry::setGeometries(const std::vector<Geometry*>& list)
{
    geometries.setElements(std::vector<qix::Object*>(list.begin(), list.end()), true);
}

// Entries whose target is gone are dropped first.
int SelectionGroupGeometry::getNumGeometries()
{
    geometries.update();
    return geometries.size();
}

Geometry* SelectionGroupGeometry::getGeometry(int index)
{
    geometries.update();
    return index >= 0 && index < geometries.size() ? geometries.getElement(index) : nullptr;
}

void OwnedGroupGeometry::setGeometries(const std::vector<Geometry*>& list)
{
    parts.setElements(std::vector<qix::Object*>(list.begin(), list.end()), true);
}

int OwnedGroupGeometry::getNumGeometries()
{
    return parts.size();
}

Geometry* OwnedGroupGeometry::getGeometry(int index)
{
    return index >= 0 && index < parts.size() ? dynamic_cast<Geometry*>(parts.getElement(index)) : nullptr;
}
} // namespace kavel
