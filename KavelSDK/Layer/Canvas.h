#pragma once

#include <qix/values/Trigger.h>

#include <glm/vec2.hpp>

#include <cstdint>

namespace qix
{
class Object;
}

namespace kavel
{
class RenderingQuality;

// What a canvas value measures against: the surface a layer, a mask or a
// rasterizer renders into. Its extent is unknown (0 × 0) until the canvas
// has been set up; every question then has a neutral answer.
class Canvas
{
public:
    virtual ~Canvas() = default;

    // Width and height in meters; (0, 0) when the canvas has no size.
    virtual glm::vec2 getSize() const = 0;
    // Width and height in pixels; (0, 0) when the canvas has no resolution.
    virtual glm::vec2 getResolution() const = 0;
    // The size's ratio, else the resolution's, else 1.
    virtual float getAspectRatio() const;
    // The quality pictures on the canvas are rendered at; none by default.
    virtual RenderingQuality* getRenderingQuality() const { return nullptr; }
    // The unit the canvas's own values are given in (a CanvasUnit value).
    virtual int64_t getReferenceUnit() const;
    virtual bool isReady() const { return true; }
    // The object the canvas belongs to, none for a canvas of no object.
    virtual qix::Object* getObject() const = 0;

    // A NaN component counts as known.
    bool hasSize() const;
    bool hasResolution() const;
    bool hasAspectRatio() const { return getAspectRatio() != 0.0f; }
    // Meters with a size, else pixels with a resolution, else percents.
    int64_t getPreferredUnit() const;

    // Whether a value in the unit (a CanvasUnit value) can be expressed on
    // the canvas: its own unit always; percents and pixels convert into each
    // other with a resolution, percents and meters with a size, pixels and
    // meters with both.
    bool supportsUnit(int64_t unit) const;
    // The whole canvas in the unit: 100 × 100 percents, the resolution in
    // pixels, the size in meters; (0, 0) for anything else.
    glm::vec2 getUnitExtent(int64_t unit) const;
    // Meters per pixel; a millimetre when either is unknown.
    glm::vec2 getPixelSize() const;
    // The size, else the resolution at a millimetre per pixel, else 1 × 1 m.
    glm::vec2 getPhysicalSize() const;

    // A value as a fraction of the canvas along an axis (0: x, 1: y); 0 when
    // the canvas has no extent in the unit.
    float toUnitFraction(float value, int64_t unit, int axis) const;
    glm::vec2 toUnitFraction(const glm::vec2& value, int64_t unit) const;
    // A fraction of the canvas in the unit; 0 when the unit is not supported.
    float fromUnitFraction(float fraction, int64_t unit, int axis) const;
    glm::vec2 fromUnitFraction(const glm::vec2& fraction, int64_t unit) const;
    float convertUnit(float value, int64_t from, int64_t to, int axis) const;
};

// The canvas of nothing: no size, no resolution, square. One instance,
// made on first use from whichever thread asks first.
class EmptyCanvas final : public Canvas
{
public:
    static const EmptyCanvas& getInstance();

    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return glm::vec2(0.0f); }
    qix::Object* getObject() const override { return nullptr; }

private:
    EmptyCanvas() = default;
};

// A canvas described by two pairs its holder sets.
class SimpleCanvas : public Canvas
{
public:
    glm::vec2 resolution{0.0f};
    glm::vec2 size{0.0f};

    glm::vec2 getSize() const override { return size; }
    glm::vec2 getResolution() const override { return resolution; }
    qix::Object* getObject() const override { return nullptr; }
};

// An object that decides which canvas the objects it owns measure against.
class CanvasProvider
{
public:
    // Fired whenever the canvases this provider hands out change; it
    // notifies up the providing object's owners.
    qix::Trigger canvasChanged;

    virtual ~CanvasProvider() = default;

    // The canvas a child of this provider measures its values against.
    virtual const Canvas* getCanvas(const qix::Object* /*child*/) const { return nullptr; }
    // The canvas of the content a child places: a placement measures the
    // placed content's own extent against it.
    virtual const Canvas* getPlacementCanvas(const qix::Object* /*child*/) const { return nullptr; }
    virtual void invalidateCanvas();
    // Whether an invalidateCanvas of this provider is running.
    virtual bool isInvalidatingCanvas() const { return false; }

    // Asks the nearest provider among the owners of the object, with the
    // object just below it as the child; the empty canvas stands for any
    // missing answer, so a canvas always comes back. The placement canvas
    // is written to `placementCanvas` when given.
    static const Canvas& findCanvas(const qix::Object* object, const Canvas** placementCanvas = nullptr);
    // The nearest owner of the object that provides canvases, none without
    // one; `child` receives the object just below it.
    static CanvasProvider* findProvider(const qix::Object* object, const qix::Object** child = nullptr);
};

// An element class T that provides to its children whatever it is itself
// provided: what it owns measures against what it measures against.
template <class T>
class DefaultCanvasProvider : public T, public CanvasProvider
{
public:
    using T::T;

    const Canvas* getCanvas(const qix::Object* /*child*/) const override
    {
        const CanvasProvider* above = CanvasProvider::findProvider(this);
        return above != nullptr ? above->getCanvas(this) : nullptr;
    }
    const Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override
    {
        const CanvasProvider* above = CanvasProvider::findProvider(this);
        return above != nullptr ? above->getPlacementCanvas(this) : nullptr;
    }
};

// The resolution of a canvas in whole pixels; 1024 × 1024 when a side is 0,
// for frame buffers that need some size.
glm::ivec2 getRenderResolution(const Canvas& canvas);
} // namespace kavel
