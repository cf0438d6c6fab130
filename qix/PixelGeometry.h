#pragma once

#include <qix/Integer.h>

namespace qix
{
// An integer position in pixels.
class PixelPoint : public Object
{
public:
    PixelPoint() : PixelPoint(0, 0) {}
    PixelPoint(int xValue, int yValue);

    Integer x;
    Integer y;

    juce::String toString() const override;

    QIX_CLASS(PixelPoint, Object, .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}})
};

// An integer size in pixels.
class PixelSize : public Object
{
public:
    PixelSize() : PixelSize(0, 0) {}
    PixelSize(int widthValue, int heightValue);

    PositiveInteger width;
    PositiveInteger height;

    juce::String toString() const override;
    // A size stored under the name "size" loads as this size's whole state.
    bool loadVariable(ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(PixelSize, Object, .members = {{QIX_MEMBER(width)}, {QIX_MEMBER(height)}})
};

// An integer rectangle in pixels.
class PixelRectangle : public Object
{
public:
    PixelRectangle() : PixelRectangle(0, 0, 0, 0) {}
    PixelRectangle(int x, int y, int width, int height);

    PixelPoint position;
    PixelSize size;

    juce::String toString() const override;

    QIX_CLASS(PixelRectangle, Object, .members = {{QIX_MEMBER(position)}, {QIX_MEMBER(size)}})
};
} // namespace qix
