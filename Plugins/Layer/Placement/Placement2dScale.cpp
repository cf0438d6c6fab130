#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/CanvasValue.h>

#include <graphics/Vector.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>
#include <qix/values/Number.h>

namespace kavel
{
namespace
{
bool bothNonZero(const glm::vec2& v)
{
    return v.x != 0.0f && v.y != 0.0f;
}

void setVector(graphics::Vector2d& target, const glm::vec2& value)
{
    target.x.setValue(value.x, true);
    target.y.setValue(value.y, true);
}

// A linked size of (width, height) of the class, without notification.
void startSize(Size2d& size, const char* classExpression, double width, double height)
{
    if (qix::Class* sizeClass = qix::findClass(classExpression))
        size.setClass(sizeClass);
    size.setSize(width, height, false);
    size.linked.setValue(true, false);
}
} // namespace

// --- Placement2dScale ----------------------------------------------------------------------------------

bool Placement2dScale::canAssignTo(const qix::Object& target) const
{
    return castTo<Placement2dScale>(&target) != nullptr || castTo<graphics::Vector2d>(&target) != nullptr;
}

void Placement2dScale::assignTo(qix::Object& target) const
{
    if (auto* scale = castTo<Placement2dScale>(&target))
        scale->setScale(getScale());
    else if (auto* vector = castTo<graphics::Vector2d>(&target))
        setVector(*vector, getScale());
    else
        Object::assignTo(target);
}

// --- SizePlacement2dScale ------------------------------------------------------------------------------

SizePlacement2dScale::SizePlacement2dScale()
{
    size.setSize(0.0, 0.0, false);
    size.linked.setValue(true, false);
}

glm::vec2 SizePlacement2dScale::getScale() const
{
    return size.getSize();
}

void SizePlacement2dScale::setScale(const glm::vec2& scale)
{
    size.setSize(scale.x, scale.y, true);
}

// --- ScaleFactorPlacement2dScale -----------------------------------------------------------------------

ScaleFactorPlacement2dScale::ScaleFactorPlacement2dScale()
{
    startSize(scaleFactor, "Size2d(UnboundedPercentage)", 1.0, 1.0);
}

glm::vec2 ScaleFactorPlacement2dScale::getCanvasRatio() const
{
    const Canvas* placementCanvas = nullptr;
    const Canvas& canvas = CanvasProvider::findCanvas(this, &placementCanvas);
    const Canvas& empty = EmptyCanvas::getInstance();
    if (&canvas == &empty && placementCanvas == &empty)
        return glm::vec2(1.0f);
    if (bothNonZero(canvas.getSize()) && bothNonZero(placementCanvas->getSize()))
        return canvas.getSize() / placementCanvas->getSize();
    if (bothNonZero(canvas.getResolution()) && bothNonZero(placementCanvas->getResolution()))
        return canvas.getResolution() / placementCanvas->getResolution();
    return glm::vec2(0.0f);
}

glm::vec2 ScaleFactorPlacement2dScale::getScale() const
{
    const glm::vec2 ratio = getCanvasRatio();
    if (!bothNonZero(ratio))
        return glm::vec2(0.0f);
    return {static_cast<float>(scaleFactor.getWidthValue()) / ratio.x,
            static_cast<float>(scaleFactor.getHeightValue()) / ratio.y};
}

void ScaleFactorPlacement2dScale::setScale(const glm::vec2& scale)
{
    const glm::vec2 ratio = getCanvasRatio();
    const double width = ratio.x != 0.0f ? static_cast<double>(ratio.x * scale.x) : scaleFactor.getWidthValue();
    const double height = ratio.y != 0.0f ? static_cast<double>(ratio.y * scale.y) : scaleFactor.getHeightValue();
    scaleFactor.setSize(width, height, true);
}

// --- Placement2dScaleOwnedPointer ----------------------------------------------------------------------

bool Placement2dScaleOwnedPointer::load(qix::ObjectImporter& importer)
{
    const qix::State& state = importer.getCurrentState();
    if (state.getKind() != qix::State::Kind::Variables)
        return OwnedPointer::load(importer);
    const qix::StatePtr size = state.findVariable("size");
    if (state.findVariable("mode") != nullptr || state.findVariable("ratio") != nullptr
        || (size != nullptr && size->version == 1))
        return loadModeForm(importer);
    if (state.findVariable("stretch") != nullptr || state.findVariable("scaleFactor") != nullptr || size != nullptr)
        return loadScaleForm(importer);
    return true;
}

bool Placement2dScaleOwnedPointer::loadModeForm(qix::ObjectImporter& importer)
{
    const qix::State& state = importer.getCurrentState();
    const qix::StatePtr mode = state.findVariable("mode");
    if (mode != nullptr && mode->getKind() == qix::State::Kind::String && mode->getString() == "relative")
    {
        const qix::StatePtr ratio = state.findVariable("ratio");
        if (ratio == nullptr)
            return true;
        double width = 0.0, height = 0.0;
        CanvasUnit targetUnit, sourceUnit;
        importer.pushState(ratio);
        for (auto [name, value] : {std::pair{"width", &width}, std::pair{"height", &height}})
            if (const qix::StatePtr s = ratio->findVariable(name))
                *value = s->getReal();
        if (ratio->findVariable("targetUnit") != nullptr)
            importer.importVariable("targetUnit", targetUnit);
        if (ratio->findVariable("sourceUnit") != nullptr)
            importer.importVariable("sourceUnit", sourceUnit);
        importer.popState();
        const int64_t unit = targetUnit.getValue();
        if (unit != sourceUnit.getValue())
            return false;
        if (unit == CanvasUnit::pixels || (unit == CanvasUnit::percents && isHeldAsExtractorOrFrame()))
        {
            const qix::Ref<ScaleFactorPlacement2dScale> made(new ScaleFactorPlacement2dScale());
            made->scaleFactor.setSize(static_cast<float>(width), static_cast<float>(height), true);
            set(made.get(), true);
        }
        return true;
    }
    if (state.findVariable("size") != nullptr)
    {
        const qix::Ref<SizePlacement2dScale> made(new SizePlacement2dScale());
        if (importer.importVariable("size", made->size))
            set(made.get(), true);
    }
    return true;
}

bool Placement2dScaleOwnedPointer::loadScaleForm(qix::ObjectImporter& importer)
{
    const qix::State& state = importer.getCurrentState();
    const qix::Ref<ScaleFactorPlacement2dScale> byFactor(new ScaleFactorPlacement2dScale());
    const qix::Ref<SizePlacement2dScale> bySize(new SizePlacement2dScale());
    qix::Boolean stretch(false);
    if (state.findVariable("scaleFactor") != nullptr)
        importer.importVariable("scaleFactor", byFactor->scaleFactor);
    if (state.findVariable("size") != nullptr)
        importer.importVariable("size", bySize->size);
    if (state.findVariable("stretch") != nullptr)
        importer.importVariable("stretch", stretch);
    if (stretch.getValue())
        set(bySize.get(), true);
    else
        set(byFactor.get(), true);
    return true;
}

bool Placement2dScaleOwnedPointer::isHeldAsExtractorOrFrame() const
{
    const qix::Object* placement = getOwner();
    if (placement == nullptr)
        return false;
    // The placement is a member itself, or the pointee of a member.
    const qix::Object* member = placement;
    const qix::Object* holder = placement->getOwner();
    if (dynamic_cast<const qix::ObjectOwnedPointer*>(holder) != nullptr)
    {
        member = holder;
        holder = holder->getOwner();
    }
    if (holder == nullptr)
        return false;
    const qix::VariableSignature* declaration = holder->getDeclarationOfVariable(member);
    return declaration != nullptr && (declaration->name == "extractor" || declaration->name == "frame");
}

qix::Object* Placement2dScaleOwnedPointer::getVariableByName(const juce::String& name) const
{
    if (name == "stretch")
        return nullptr;
    if (name == "size" || name == "scaleFactor")
        return get() != nullptr ? get()->getVariableByName(name) : nullptr;
    return OwnedPointer::getVariableByName(name);
}

void Placement2dScaleOwnedPointer::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (qix::Object* placement = getOwner())
        placement->setNumChanges(placement->getNumChanges() + 1);
    OwnedPointer::variableChanged(variable, origin);
}

bool Placement2dScaleOwnedPointer::canAssignTo(const qix::Object& target) const
{
    return castTo<graphics::Vector2d>(&target) != nullptr || OwnedPointer::canAssignTo(target);
}

void Placement2dScaleOwnedPointer::assignTo(qix::Object& target) const
{
    if (auto* vector = castTo<graphics::Vector2d>(&target))
        setVector(*vector, get() != nullptr ? get()->getScale() : glm::vec2(0.0f));
    else
        OwnedPointer::assignTo(target);
}

bool Placement2dScaleOwnedPointer::canConvertFrom(const qix::Object& source) const
{
    return castTo<graphics::Vector2d>(&source) != nullptr;
}

void Placement2dScaleOwnedPointer::convertFrom(const qix::Object& source)
{
    const auto* vector = castTo<graphics::Vector2d>(&source);
    if (vector != nullptr && get() != nullptr)
        get()->setScale(vector->getVector());
}
} // namespace kavel
