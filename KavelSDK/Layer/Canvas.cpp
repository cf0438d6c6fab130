#include <KavelSDK/Layer/Canvas.h>

#include <KavelSDK/Type/CanvasValue.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/CachedCast.h>
#include <qix/core/Object.h>

namespace kavel
{
namespace
{
float canvasAxis(const glm::vec2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

float Canvas::getAspectRatio() const
{
    const glm::vec2 size = getSize();
    if (isNonZeroSize(size))
        return size.x / size.y;
    const glm::vec2 resolution = getResolution();
    if (isNonZeroSize(resolution))
        return resolution.x / resolution.y;
    return 1.0f;
}

int64_t Canvas::getReferenceUnit() const
{
    return CanvasUnit::percents;
}

bool Canvas::hasSize() const
{
    return isNonZeroSize(getSize());
}

bool Canvas::hasResolution() const
{
    return isNonZeroSize(getResolution());
}

int64_t Canvas::getPreferredUnit() const
{
    if (hasSize())
        return CanvasUnit::meters;
    return hasResolution() ? CanvasUnit::pixels : CanvasUnit::percents;
}

bool Canvas::supportsUnit(int64_t unit) const
{
    const int64_t reference = getReferenceUnit();
    if (unit == reference)
        return unit == CanvasUnit::percents || unit == CanvasUnit::pixels || unit == CanvasUnit::meters;
    switch (reference)
    {
        case CanvasUnit::percents:
            return unit == CanvasUnit::pixels ? hasResolution() : unit == CanvasUnit::meters && hasSize();
        case CanvasUnit::pixels:
            if (unit == CanvasUnit::percents)
                return hasResolution();
            return unit == CanvasUnit::meters && hasSize() && hasResolution();
        case CanvasUnit::meters:
            if (unit == CanvasUnit::percents)
                return hasSize();
            return unit == CanvasUnit::pixels && hasSize() && hasResolution();
        default: return false;
    }
}

glm::vec2 Canvas::getUnitExtent(int64_t unit) const
{
    switch (unit)
    {
        case CanvasUnit::percents: return glm::vec2(100.0f);
        case CanvasUnit::pixels: return getResolution();
        case CanvasUnit::meters: return getSize();
        default: return glm::vec2(0.0f);
    }
}

glm::vec2 Canvas::getPixelSize() const
{
    if (hasSize() && hasResolution())
        return getSize() / getResolution();
    return glm::vec2(0.001f);
}

glm::vec2 Canvas::getPhysicalSize() const
{
    if (hasSize())
        return getSize();
    if (hasResolution())
        return getPixelSize() * getResolution();
    return glm::vec2(1.0f);
}

float Canvas::toUnitFraction(float value, int64_t unit, int axis) const
{
    const float extent = canvasAxis(getUnitExtent(unit), axis);
    return extent != 0.0f ? value / extent : 0.0f;
}

glm::vec2 Canvas::toUnitFraction(const glm::vec2& value, int64_t unit) const
{
    const glm::vec2 extent = getUnitExtent(unit);
    return isNonZeroSize(extent) ? value / extent : glm::vec2(0.0f);
}

float Canvas::fromUnitFraction(float fraction, int64_t unit, int axis) const
{
    return supportsUnit(unit) ? fraction * canvasAxis(getUnitExtent(unit), axis) : 0.0f;
}

glm::vec2 Canvas::fromUnitFraction(const glm::vec2& fraction, int64_t unit) const
{
    return {fromUnitFraction(fraction.x, unit, 0), fromUnitFraction(fraction.y, unit, 1)};
}

float Canvas::convertUnit(float value, int64_t from, int64_t to, int axis) const
{
    if (from == to)
        return value;
    if (!supportsUnit(to))
        return 0.0f;
    return fromUnitFraction(toUnitFraction(value, from, axis), to, axis);
}

const EmptyCanvas& EmptyCanvas::getInstance()
{
    // A function-local static: its first construction is serialised.
    static const EmptyCanvas instance;
    return instance;
}

void CanvasProvider::invalidateCanvas()
{
    // The trigger is a plain member of a class that is not an object itself:
    // it learns which object provides only once that object is whole.
    if (canvasChanged.getOwner() == nullptr)
        canvasChanged.setOwner(dynamic_cast<qix::Object*>(this));
    canvasChanged.trigger();
}

CanvasProvider* CanvasProvider::findProvider(const qix::Object* object, const qix::Object** child)
{
    for (const qix::Object* c = object; c != nullptr; c = c->getOwner())
        if (auto* provider = qix::cachedDynamicCast<CanvasProvider>(c->getOwner()))
        {
            if (child != nullptr)
                *child = c;
            return provider;
        }
    return nullptr;
}

const Canvas& CanvasProvider::findCanvas(const qix::Object* object, const Canvas** placementCanvas)
{
    const qix::Object* child = nullptr;
    const CanvasProvider* provider = findProvider(object, &child);
    const Canvas& empty = EmptyCanvas::getInstance();
    if (placementCanvas != nullptr)
    {
        const Canvas* placement = provider != nullptr ? provider->getPlacementCanvas(child) : nullptr;
        *placementCanvas = placement != nullptr ? placement : &empty;
    }
    const Canvas* canvas = provider != nullptr ? provider->getCanvas(child) : nullptr;
    return canvas != nullptr ? *canvas : empty;
}

glm::ivec2 getRenderResolution(const Canvas& canvas)
{
    // A side no int can hold (NaN among them) is as unknown as 0.
    const auto truncated = [](float side) {
        return side > -2147483648.0f && side < 2147483648.0f ? static_cast<int>(side) : 0;
    };
    const glm::vec2 exact = canvas.getResolution();
    const glm::ivec2 resolution(truncated(exact.x), truncated(exact.y));
    if (resolution.x == 0 || resolution.y == 0)
        return glm::ivec2(1024);
    return resolution;
}
} // namespace kavel
