#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>

#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ClassRegistry.h>

#include <glm/matrix.hpp>

#include <memory>

namespace kavel
{
Transform2dLayerModifier::Transform2dLayerModifier()
{
    qix::Class* placementClass = qix::findClass("Parametric2dPlacement");
    std::unique_ptr<qix::Object> made(placementClass != nullptr ? placementClass->createInstance() : nullptr);
    if (auto* placement = dynamic_cast<Placement2d*>(made.get()))
    {
        made.release();
        frame.set(placement, false);
    }
}

Transform2d* Transform2dLayerModifier::getTransform(const LayerTexture& /*input*/)
{
    Placement2d* placement = frame.get();
    if (placement == nullptr)
        return nullptr;
    const qix::Ref<Transform2d> forward = placement->getTransform2d();
    if (forward.get() == nullptr)
        return nullptr;
    return forward->getInverse().get();
}

bool Transform2dLayerModifier::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    glm::mat4 toUnitSquare(1.0f);
    if (Placement2d* placement = frame.get())
        toUnitSquare = glm::inverse(placement->getMatrix());
    const glm::vec3 p = transformPointProjective(toUnitSquare, ray.start);
    glm::vec2 onPlane;
    if (!intersectWithAxisPlane(p, p + glm::vec3(0.0f, 0.0f, 1.0f), 2, onPlane))
        return false;
    if (!isInUnitSquare(onPlane))
        return false;
    hitPosition = glm::vec3(onPlane, 0.0f);
    return true;
}

BoundingBox Transform2dLayerModifier::getBoundingBox()
{
    BoundingBox box{glm::vec3(0.0f), glm::vec3(1.0f)};
    if (Placement2d* placement = frame.get())
        box.transform(placement->getMatrix());
    return box;
}
} // namespace kavel
