#pragma once

#include <KavelSDK/Type/CanvasValue.h>
#include <KavelSDK/Type/Size2d.h>

#include <glm/vec2.hpp>

namespace kavel
{
class GraphicsRenderer;

// A point of a 2D canvas, each coordinate a fraction of the canvas's side.
class Canvas2dPosition : public qix::Object
{
public:
    Canvas2dPosition() = default;
    explicit Canvas2dPosition(const glm::vec2& point);

    HorizontalCanvasValue x;
    VerticalCanvasValue y;

    // The fractions as stored.
    glm::vec2 getPoint() const;
    void setPoint(const glm::vec2& point, bool notify);
    void setPointInPixels(double xPixels, double yPixels);

    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    int getNumNumericComponents() const override { return 2; }
    qix::Object* getNumericComponent(int index) const override;
    // A state with a "unit" entry holds amounts in that unit.
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(Canvas2dPosition, Object, .attributes = {{"friendlyName", "\"2D Position\""}},
              .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}})
};

// A linked size of a 2D canvas: a horizontal width and a vertical height.
class Canvas2dSize : public Size2d
{
public:
    Canvas2dSize();

    CanvasValue* getWidthValueObject() const;
    CanvasValue* getHeightValueObject() const;
    // The two sides, after a last conversion attempt of a waiting one.
    glm::vec2 getSize() const;

    // While the width waits for its canvas, the waiting amounts and their
    // unit are saved, so that loading restores the same request.
    void save(qix::ObjectExporter& exporter) const override;
    bool load(qix::ObjectImporter& importer) override;

    // The class of a 2D canvas size is a Size2d of unbounded percentages.
    class Canvas2dSizeClass;
    static qix::Class* createCanvas2dSizeClass();

    QIX_CLASS(Canvas2dSize, Size2d, .attributes = {{"friendlyName", "\"2D Size\""}})
};

// The guide of a 2D segment: a line between the two positions, with a point
// of size 3 at each end.
void drawCanvas2dSegment(const Canvas2dPosition& from, const Canvas2dPosition& to, GraphicsRenderer& renderer);
} // namespace kavel
