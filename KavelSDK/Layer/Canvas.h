#pragma once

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
// has been set up.
class Canvas
{
public:
    virtual ~Canvas() = default;

    // Width and height in pixels.
    virtual glm::vec2 getResolution() const = 0;
    // Width and height in meters.
    virtual glm::vec2 getSize() const = 0;
    virtual RenderingQuality* getRenderingQuality() const = 0;
    // The object the canvas belongs to, none for a canvas of no object.
    virtual qix::Object* getObject() const = 0;
    // The unit the canvas's own values are given in (a CanvasUnit value).
    virtual int64_t getUnit() const;

    // Whether a value in the unit (a CanvasUnit value) can be expressed on
    // the canvas: its own unit always; percents and pixels convert into each
    // other with a resolution, percents and meters with a size, pixels and
    // meters with both.
    bool supportsUnit(int64_t unit) const;

    float getAspectRatio() const;
};

// An object whose canvas the values it holds measure against.
class CanvasProvider
{
public:
    virtual ~CanvasProvider() = default;
    virtual const Canvas& getCanvas() const = 0;

    // The canvas of the nearest owner of the object that provides one; an
    // empty canvas (0 × 0, of no object) when none does.
    static const Canvas& findCanvas(const qix::Object* object);
};
} // namespace kavel
