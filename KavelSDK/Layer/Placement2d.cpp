#include <KavelSDK/Layer/Placement2d.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Class.h>

#include <glm/mat4x4.hpp>

#include <cmath>

namespace kavel
{
namespace
{
// The object the placement stands for to the provider above: the owned
// pointer that holds it, else the placement itself.
const qix::Object* childAbove(const Placement2d& placement)
{
    qix::Object* owner = placement.getOwner();
    if (dynamic_cast<qix::ObjectOwnedPointer*>(owner) != nullptr)
        return owner;
    return &placement;
}

// A new object of the class, none (and nothing kept) when there is no class
// or it makes something else.
template <class T>
qix::Ref<T> makeOf(qix::Class* c)
{
    qix::Object* made = c != nullptr ? c->createObject() : nullptr;
    const qix::Ref<qix::Object> held(made);
    return qix::Ref<T>(dynamic_cast<T*>(made));
}

template <class T>
qix::Ref<T> makeNamed(const juce::String& className)
{
    return makeOf<T>(qix::findClass(className));
}

// The first member of the object of class T.
template <class T>
T* firstMemberOf(const qix::Object& object)
{
    for (int i = 0; i < object.getNumVariables(); ++i)
        if (auto* member = dynamic_cast<T*>(object.getVariable(i)))
            return member;
    return nullptr;
}
} // namespace

Placement2d::~Placement2d() = default;

bool Placement2d::contains(const glm::vec3& point)
{
    const glm::vec4 q = glm::inverse(getMatrix()) * glm::vec4(point, 1.0f);
    return q.x >= 0.0f && q.x <= 1.0f && q.y >= 0.0f && q.y <= 1.0f;
}

qix::Ref<Transform2d> Placement2d::getTransform2d()
{
    ensureUpToDate();
    return transform;
}

const glm::mat4& Placement2d::getMatrix()
{
    ensureUpToDate();
    return matrix;
}

void Placement2d::ensureUpToDate()
{
    const Canvas* placementCanvas = nullptr;
    const Canvas& canvas = CanvasProvider::findCanvas(this, &placementCanvas);
    const CanvasKey key{canvas.getResolution(), canvas.getSize(), placementCanvas->getResolution(),
                        placementCanvas->getSize()};
    if (!dirty && key == canvasKey)
        return;
    canvasKey = key;
    dirty = false;
    rebuild();
}

void Placement2d::rebuild()
{
    qix::Class* transformClass = getTransformClass();
    if (!transform || transform->getClass() != transformClass)
        transform = makeOf<Transform2d>(transformClass);
    if (!transform)
    {
        matrix = glm::mat4(1.0f);
        return;
    }
    updateTransform(*transform);
    transform->markInverseOutdated();
    matrix = transform->getHomogeneousMatrix();
}

glm::vec2 Placement2d::snapToPixels(const glm::vec2& position) const
{
    const glm::vec2 resolution = CanvasProvider::findCanvas(this).getResolution();
    if (resolution.x == 0.0f || resolution.y == 0.0f)
        return position;
    return {std::round(resolution.x * position.x) / resolution.x, std::round(resolution.y * position.y) / resolution.y};
}

const Canvas* Placement2d::getCanvas(const qix::Object* child) const
{
    const CanvasProvider* above = CanvasProvider::findProvider(this);
    if (above == nullptr)
        return nullptr;
    const qix::Object* self = childAbove(*this);
    // The anchor is a point of the placed content, not of the canvas.
    if (child == &anchor)
        return above->getPlacementCanvas(self);
    return above->getCanvas(self);
}

bool Placement2d::canConvertFrom(const qix::Object& source) const
{
    return castTo<Placement2d>(&source) != nullptr;
}

void Placement2d::convertFrom(const qix::Object& source)
{
    auto* other = const_cast<Placement2d*>(castTo<Placement2d>(&source));
    if (other == nullptr || other == this)
        return;
    if (qix::Class* anchorClass = other->anchor.getClass(); anchorClass != nullptr)
        anchor.setClass(anchorClass);
    other->anchor.copyTo(anchor);
    setFromMatrix(other->getMatrix());
}

void Placement2d::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (!dirty)
        if (const qix::VariableSignature* declaration = getDeclarationOfVariable(variable);
            declaration != nullptr && !declaration->readOnly)
            dirty = true;
    DefaultCanvasProvider<Element>::variableChanged(variable, origin);
}

bool setParametricPlacement(qix::OwnedPointer<Placement2d>& pointer, const glm::vec2& anchor, const glm::vec2& position,
                            const glm::vec2& scale, bool bySize)
{
    // Both objects are made before anything is written, so that a missing
    // class leaves the pointer as it was.
    Placement2d* placement = pointer.get();
    qix::Ref<Placement2d> made;
    if (placement == nullptr || !isOfClassNamed(placement, "Parametric2dPlacement"))
    {
        made = makeNamed<Placement2d>("Parametric2dPlacement");
        if (!made)
            return false;
        placement = made.get();
    }
    const qix::Ref<qix::Object> scaleObject =
        makeNamed<qix::Object>(bySize ? "SizePlacement2dScale" : "ScaleFactorPlacement2dScale");
    if (!scaleObject)
        return false;
    if (made)
        pointer.set(made.get(), true);

    placement->anchor.setPoint(anchor, true);
    if (auto* positionValue = dynamic_cast<Canvas2dPosition*>(placement->getVariableByName("position")))
        positionValue->setPoint(position, true);
    Size2d* size = bySize ? firstMemberOf<Canvas2dSize>(*scaleObject) : firstMemberOf<Size2d>(*scaleObject);
    if (size != nullptr)
        size->setSize(scale.x, scale.y, true);
    if (auto* scaleValue = dynamic_cast<qix::ObjectOwnedPointer*>(placement->getVariableByName("scale")))
        scaleValue->set(scaleObject.get(), true);
    return true;
}
} // namespace kavel
