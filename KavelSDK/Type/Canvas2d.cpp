#include <KavelSDK/Type/Canvas2d.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <graphics/Vector.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

namespace kavel
{
namespace
{
// The unit of a state that gives amounts: its "unit" entry, percents when
// absent; false when the state holds plain fractions.
bool readUnit(qix::ObjectImporter& importer, int64_t& unit)
{
    // States whose change number is 1 are not taken for amounts in percents:
    // mirrored and exported states carry change numbers too, and a position
    // changed once would lose a factor of 100 on every reload.
    if (importer.getCurrentState().findVariable("unit") == nullptr)
        return false;
    CanvasUnit read(CanvasUnit::percents);
    importer.importVariable("unit", read);
    unit = read.getValue();
    return true;
}

void loadAmount(qix::ObjectImporter& importer, const juce::String& name, CanvasValue* value, int64_t unit)
{
    if (value == nullptr || importer.getCurrentState().findVariable(name) == nullptr)
        return;
    qix::Real amount;
    if (importer.importVariable(name, amount))
        value->setValueInUnit(amount.getValue(), unit);
}
} // namespace

// --- Canvas2dPosition ----------------------------------------------------------------------------------

Canvas2dPosition::Canvas2dPosition(const glm::vec2& point) : x(point.x), y(point.y)
{
}

glm::vec2 Canvas2dPosition::getPoint() const
{
    return {static_cast<float>(x.getValue()), static_cast<float>(y.getValue())};
}

void Canvas2dPosition::setPoint(const glm::vec2& point, bool notify)
{
    x.setValue(point.x, notify);
    y.setValue(point.y, notify);
}

void Canvas2dPosition::setPointInPixels(double xPixels, double yPixels)
{
    x.setValueInUnit(xPixels, CanvasUnit::pixels);
    y.setValueInUnit(yPixels, CanvasUnit::pixels);
}

bool Canvas2dPosition::canAssignTo(const qix::Object& target) const
{
    return isInstanceOf<graphics::Vector2d>(&target) || Object::canAssignTo(target);
}

void Canvas2dPosition::assignTo(qix::Object& target) const
{
    if (auto* vector = castTo<graphics::Vector2d>(&target))
    {
        const glm::vec2 p = getPoint();
        vector->x.setValue(p.x, true);
        vector->y.setValue(p.y, true);
        return;
    }
    Object::assignTo(target);
}

bool Canvas2dPosition::canConvertFrom(const qix::Object& source) const
{
    return isInstanceOf<graphics::Vector2d>(&source);
}

void Canvas2dPosition::convertFrom(const qix::Object& source)
{
    if (const auto* vector = castTo<graphics::Vector2d>(&source))
        setPoint(vector->getVector(), true);
}

qix::Object* Canvas2dPosition::getNumericComponent(int index) const
{
    if (index == 0)
        return const_cast<HorizontalCanvasValue*>(&x);
    return const_cast<VerticalCanvasValue*>(&y);
}

bool Canvas2dPosition::load(qix::ObjectImporter& importer)
{
    int64_t unit = CanvasUnit::percents;
    if (!readUnit(importer, unit))
        return Object::load(importer);
    loadAmount(importer, "x", &x, unit);
    loadAmount(importer, "y", &y, unit);
    return true;
}

bool Canvas2dPosition::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "z")
        return true;
    return Object::loadVariable(importer, name);
}

// --- Canvas2dSize ------------------------------------------------------------------------------------

class Canvas2dSize::Canvas2dSizeClass : public qix::DeclaredClass<Canvas2dSize>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("Size2d(UnboundedPercentage)"); }

    // The inherited sides hold a horizontal and a vertical canvas value: their
    // declarations here say so, so that the values keep their own class and
    // are saved without a class tag of their own.
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        redeclare("width", HorizontalCanvasValue::getStaticClass());
        redeclare("height", VerticalCanvasValue::getStaticClass());
    }

private:
    void redeclare(const juce::String& name, qix::Class* valueClass)
    {
        // The declarations are this class's own copies of the base's.
        auto* declaration = const_cast<qix::VariableSignature*>(findVariableDeclaration(name));
        if (declaration != nullptr && valueClass != nullptr)
            declaration->declaredClass = valueClass;
    }
};

qix::Class* Canvas2dSize::createCanvas2dSizeClass()
{
    return new Canvas2dSizeClass();
}

Canvas2dSize::Canvas2dSize()
{
    widthHolder.set(new HorizontalCanvasValue(), this);
    heightHolder.set(new VerticalCanvasValue(), this);
    // Known before the size's class initialises them, which would otherwise
    // label them with the declared class of the plain sides.
    getWidth()->getClass();
    getHeight()->getClass();
}

CanvasValue* Canvas2dSize::getWidthValueObject() const
{
    return dynamic_cast<CanvasValue*>(getWidth());
}

CanvasValue* Canvas2dSize::getHeightValueObject() const
{
    return dynamic_cast<CanvasValue*>(getHeight());
}

glm::vec2 Canvas2dSize::getSize() const
{
    CanvasValue* w = getWidthValueObject();
    CanvasValue* h = getHeightValueObject();
    return {w != nullptr ? static_cast<float>(w->getResolvedValue()) : 0.0f,
            h != nullptr ? static_cast<float>(h->getResolvedValue()) : 0.0f};
}

void Canvas2dSize::save(qix::ObjectExporter& exporter) const
{
    const CanvasValue* w = getWidthValueObject();
    const CanvasValue* h = getHeightValueObject();
    const CanvasValue* waiting = w == nullptr || h == nullptr ? nullptr
                                 : w->isWaiting()             ? w
                                 : h->isWaiting()             ? h
                                                              : nullptr;
    if (waiting == nullptr)
    {
        Size2d::save(exporter);
        return;
    }
    // One unit for both sides: the side that does not wait in it is written
    // as its amount in that unit, never as an amount it waited for earlier.
    // A side the canvas cannot express in the unit yet is left out, so a load
    // keeps that side as it is instead of taking a wrong amount.
    const int64_t unit = waiting->getPendingUnit();
    exporter.exportVersion(getClass() != nullptr ? getClass()->getVersion() : 0);
    exporter.exportVariable("unit", CanvasUnit(unit));
    double amount = 0.0;
    if (w->getAmountInUnit(unit, amount))
        exporter.exportRealVariable("width", amount);
    if (h->getAmountInUnit(unit, amount))
        exporter.exportRealVariable("height", amount);
    exporter.exportVariable("linked", linked);
}

bool Canvas2dSize::load(qix::ObjectImporter& importer)
{
    int64_t unit = CanvasUnit::percents;
    if (!readUnit(importer, unit))
        return Size2d::load(importer);
    loadAmount(importer, "width", getWidthValueObject(), unit);
    loadAmount(importer, "height", getHeightValueObject(), unit);
    updateRatio();
    if (importer.getCurrentState().findVariable("linked") != nullptr)
        importer.importVariable("linked", linked);
    return true;
}

// --- drawing -----------------------------------------------------------------------------------------

void drawCanvas2dSegment(const Canvas2dPosition& from, const Canvas2dPosition& to, GraphicsRenderer& renderer)
{
    const glm::vec3 a(from.getPoint(), 0.0f);
    const glm::vec3 b(to.getPoint(), 0.0f);
    renderer.drawLine(a, b);
    renderer.drawPoint(a, 3.0f);
    renderer.drawPoint(b, 3.0f);
}
} // namespace kavel
