#include <qix/PixelGeometry.h>

#include <qix/ObjectImporter.h>

namespace qix
{
PixelPoint::PixelPoint(int xValue, int yValue) : x(xValue), y(yValue)
{
}

juce::String PixelPoint::toString() const
{
    return juce::String(x.getValue()) + " " + juce::String(y.getValue());
}

PixelSize::PixelSize(int widthValue, int heightValue) : width(widthValue), height(heightValue)
{
}

juce::String PixelSize::toString() const
{
    return juce::String(width.getValue()) + "x" + juce::String(height.getValue());
}

bool PixelSize::loadVariable(ObjectImporter& importer, const juce::String& name)
{
    if (name != "size")
        return Object::loadVariable(importer, name);
    ObjectImporter::VariableScope scope(importer, name);
    return scope.isEntered() && Object::load(importer);
}

PixelRectangle::PixelRectangle(int x, int y, int width, int height) : position(x, y), size(width, height)
{
}

juce::String PixelRectangle::toString() const
{
    return juce::String(position.x.getValue()) + " " + juce::String(position.y.getValue()) + " "
           + juce::String(size.width.getValue()) + " " + juce::String(size.height.getValue());
}
} // namespace qix
