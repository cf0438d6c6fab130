#include <KavelSDK/Layer/Canvas.h>

#include <KavelSDK/Type/CanvasValue.h>

#include <qix/Object.h>

namespace kavel
{
namespace
{
class EmptyCanvas : public Canvas
{
public:
    glm::vec2 getResolution() const override { return glm::vec2(0.0f); }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    RenderingQuality* getRenderingQuality() const override { return nullptr; }
    qix::Object* getObject() const override { return nullptr; }
};

bool isNonZero(const glm::vec2& extent)
{
    return extent.x != 0.0f && extent.y != 0.0f;
}

bool converts(int64_t from, int64_t to, bool hasResolution, bool hasSize)
{
    if (from == to)
        return true;
    const auto pair = [&](int64_t a, int64_t b) { return (from == a && to == b) || (from == b && to == a); };
    if (pair(CanvasUnit::percents, CanvasUnit::pixels))
        return hasResolution;
    if (pair(CanvasUnit::percents, CanvasUnit::meters))
        return hasSize;
    if (pair(CanvasUnit::pixels, CanvasUnit::meters))
        return hasResolution && hasSize;
    return false;
}
} // namespace

int64_t Canvas::getUnit() const
{
    return CanvasUnit::percents;
}

bool Canvas::supportsUnit(int64_t unit) const
{
    return converts(getUnit(), unit, isNonZero(getResolution()), isNonZero(getSize()));
}

float Canvas::getAspectRatio() const
{
    const glm::vec2 resolution = getResolution();
    return resolution.y != 0.0f ? resolution.x / resolution.y : 0.0f;
}

const Canvas& CanvasProvider::findCanvas(const qix::Object* object)
{
    static const EmptyCanvas empty;
    for (const qix::Object* o = object != nullptr ? object->getOwner() : nullptr; o != nullptr; o = o->getOwner())
        if (const auto* provider = dynamic_cast<const CanvasProvider*>(o))
            return provider->getCanvas();
    return empty;
}
} // namespace kavel
