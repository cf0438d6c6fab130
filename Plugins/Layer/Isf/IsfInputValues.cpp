#include <Plugins/Layer/Isf/IsfInputValues.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/StateObject.h>
#include <qix/values/Integer.h>

namespace kavel
{
int64_t getIsfCurrentFrame(const qix::Object* object)
{
    if (!isRenderingServiceThread())
        return 0;
    const RenderingContext* context = findRenderingContext(object);
    return context != nullptr ? static_cast<int64_t>(context->frameInformation.number.getValue()) : 0;
}

// --- IsfEvent ----------------------------------------------------------------------------------------------

void IsfEvent::onChanged()
{
    qix::Trigger::onChanged();
    firedFrame = getIsfCurrentFrame(this);
}

bool IsfEvent::isFiredNow() const
{
    return isRenderingServiceThread() && firedFrame == getIsfCurrentFrame(this);
}

bool IsfEvent::canAssignTo(const qix::Object& target) const
{
    return dynamic_cast<const qix::Boolean*>(&target) != nullptr || qix::Trigger::canAssignTo(target);
}

void IsfEvent::assignTo(qix::Object& target) const
{
    if (auto* boolean = dynamic_cast<qix::Boolean*>(&target))
        boolean->setValue(isFiredNow());
    else
        qix::Trigger::assignTo(target);
}

// --- IsfEnumeration ----------------------------------------------------------------------------------------

void IsfEnumeration::appendElement(int64_t elementValue, const juce::String& elementLabel)
{
    auto* element = new IsfEnumerationElement();
    element->value.setValue(static_cast<int>(elementValue), false);
    element->label.setValue(elementLabel, false);
    elements.append(element, false);
}

void IsfEnumeration::selectValue(int64_t wanted, bool notify)
{
    for (int i = 0; i < elements.size(); ++i)
        if (const IsfEnumerationElement* element = elements.getElement(i))
            if (element->value.getValue() == wanted)
            {
                setValue(element->label.getValue(), notify);
                return;
            }
}

int64_t IsfEnumeration::getSelectedValue() const
{
    for (int i = 0; i < elements.size(); ++i)
        if (const IsfEnumerationElement* element = elements.getElement(i))
            if (element->label.getValue() == getValue())
                return element->value.getValue();
    return 0;
}

void IsfEnumeration::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    for (int i = 0; i < elements.size(); ++i)
        if (const IsfEnumerationElement* element = elements.getElement(i))
            choices.add(element->label.getValue());
}

juce::String IsfEnumeration::getChoiceLabel(const juce::String& choice) const
{
    for (int i = 0; i < elements.size(); ++i)
        if (const IsfEnumerationElement* element = elements.getElement(i))
            if (element->label.getValue() == choice)
                return element->value.getValue() == i ? juce::String() : juce::String(element->value.getValue());
    return {};
}

void IsfEnumeration::save(qix::ObjectExporter& exporter) const
{
    const bool complete =
        exporter.hasOption(qix::ExportComplete) || (getUid() != 0 && !exporter.hasOption(qix::ExportNoUids));
    if (elements.isEmpty() || !complete)
    {
        qix::ConfigurableString::save(exporter);
        return;
    }
    exporter.exportStringVariable("value", getValue());
    exporter.exportVariable("elements", elements);
}

bool IsfEnumeration::load(qix::ObjectImporter& importer)
{
    const qix::State& state = importer.getCurrentState();
    if (state.getKind() != qix::State::Kind::Variables || state.getNumVariables() == 0)
        return qix::ConfigurableString::load(importer);
    bool ok = true;
    for (int i = 0; i < state.getNumVariables(); ++i)
    {
        const juce::String name = state.getVariableEntry(i).name;
        if (name == "value")
        {
            qix::ObjectImporter::VariableScope scope(importer, i);
            juce::String text;
            if (importer.readString(text))
                setValue(text, true);
            else
                ok = false;
        }
        else
            ok = loadVariable(importer, name) && ok;
    }
    return ok;
}

void IsfEnumeration::copyTo(qix::Object& target) const
{
    qix::ConfigurableString::copyTo(target);
    if (auto* other = dynamic_cast<IsfEnumeration*>(&target); other != nullptr && other != this)
        elements.copyTo(other->elements);
}

bool IsfEnumeration::canAssignTo(const qix::Object& target) const
{
    return dynamic_cast<const qix::Integer*>(&target) != nullptr || qix::ConfigurableString::canAssignTo(target);
}

void IsfEnumeration::assignTo(qix::Object& target) const
{
    if (auto* integer = dynamic_cast<qix::Integer*>(&target))
        integer->setValue(static_cast<int>(getSelectedValue()));
    else
        qix::ConfigurableString::assignTo(target);
}

bool IsfEnumeration::canConvertFrom(const qix::Object& source) const
{
    return dynamic_cast<const qix::Integer*>(&source) != nullptr || qix::ConfigurableString::canConvertFrom(source);
}

void IsfEnumeration::convertFrom(const qix::Object& source)
{
    if (const auto* integer = dynamic_cast<const qix::Integer*>(&source))
        selectValue(integer->getValue(), true);
    else
        qix::ConfigurableString::convertFrom(source);
}

// --- IsfEnumerationDynamicVariable -------------------------------------------------------------------------

void IsfEnumerationDynamicVariable::update(const qix::Object* value, const qix::Object* newDefault)
{
    auto* current = dynamic_cast<IsfEnumeration*>(getValue());
    const auto* prototype = dynamic_cast<const IsfEnumeration*>(value);
    if (current != nullptr && prototype != nullptr && &current->elements != &prototype->elements)
        prototype->elements.copyTo(current->elements);
    qix::DynamicVariable::update(value, newDefault);
}

// --- IsfVector2d -------------------------------------------------------------------------------------------

namespace
{
// The component of a pair among the variable's declaration parameters, when
// it is a real.
bool findBound(const qix::DynamicVariable& holder, const juce::String& bound, const juce::String& component,
               double& result)
{
    const qix::StringObject key(bound);
    const auto* pair = dynamic_cast<const qix::StateObject*>(holder.parameters.find(&key));
    if (pair == nullptr || pair->getState() == nullptr)
        return false;
    const qix::StatePtr value = pair->getState()->findVariable(component);
    if (value == nullptr || value->getKind() != qix::State::Kind::Real)
        return false;
    result = value->getReal();
    return true;
}
} // namespace

void IsfVector2d::variableChanged(qix::Object* variable, qix::Object* origin)
{
    graphics::Vector2d::variableChanged(variable, origin);
    if (adjusting)
        return;
    auto* holder = dynamic_cast<qix::DynamicVariable*>(getOwner());
    if (holder == nullptr)
        return;
    qix::Real* changed = variable == &x ? &x : variable == &y ? &y : nullptr;
    if (changed == nullptr)
        return;
    const juce::String component = changed == &x ? "x" : "y";
    adjusting = true;
    double bound = 0.0;
    if (findBound(*holder, "minimum", component, bound) && changed->getValue() < bound)
        changed->setValue(bound, true);
    if (findBound(*holder, "maximum", component, bound) && changed->getValue() > bound)
        changed->setValue(bound, true);
    adjusting = false;
}

// --- canvas positions --------------------------------------------------------------------------------------

namespace
{
bool isVector2d(const qix::Object& object)
{
    return dynamic_cast<const graphics::Vector2d*>(&object) != nullptr;
}

// The side of the value's canvas in pixels.
double pixelExtent(const CanvasValue& value)
{
    return value.getCanvasExtent(CanvasProvider::findCanvas(&value), CanvasUnit::pixels);
}
} // namespace

bool IsfCanvas2dPosition::canAssignTo(const qix::Object& target) const
{
    return isVector2d(target) || Canvas2dPosition::canAssignTo(target);
}

void IsfCanvas2dPosition::assignTo(qix::Object& target) const
{
    if (auto* vector = dynamic_cast<graphics::Vector2d*>(&target))
    {
        const glm::vec2 point = getPoint();
        vector->x.setValue(point.x);
        vector->y.setValue(1.0 - point.y);
    }
    else
        Canvas2dPosition::assignTo(target);
}

bool IsfCanvas2dPosition::canConvertFrom(const qix::Object& source) const
{
    return isVector2d(source) || Canvas2dPosition::canConvertFrom(source);
}

void IsfCanvas2dPosition::convertFrom(const qix::Object& source)
{
    if (const auto* vector = dynamic_cast<const graphics::Vector2d*>(&source))
        setPoint(glm::vec2(static_cast<float>(vector->x.getValue()), static_cast<float>(1.0 - vector->y.getValue())),
                 true);
    else
        Canvas2dPosition::convertFrom(source);
}

bool IsfPixelsCanvas2dPosition::canAssignTo(const qix::Object& target) const
{
    return isVector2d(target) || Canvas2dPosition::canAssignTo(target);
}

void IsfPixelsCanvas2dPosition::assignTo(qix::Object& target) const
{
    if (auto* vector = dynamic_cast<graphics::Vector2d*>(&target))
    {
        const glm::vec2 point = getPoint();
        vector->x.setValue(point.x * pixelExtent(x));
        vector->y.setValue((1.0 - point.y) * pixelExtent(y));
    }
    else
        Canvas2dPosition::assignTo(target);
}

bool IsfPixelsCanvas2dPosition::canConvertFrom(const qix::Object& source) const
{
    return isVector2d(source) || Canvas2dPosition::canConvertFrom(source);
}

void IsfPixelsCanvas2dPosition::convertFrom(const qix::Object& source)
{
    if (const auto* vector = dynamic_cast<const graphics::Vector2d*>(&source))
    {
        const double width = pixelExtent(x);
        const double height = pixelExtent(y);
        if (width > 0.0 && height > 0.0)
            setPoint(glm::vec2(static_cast<float>(vector->x.getValue() / width),
                               static_cast<float>(1.0 - vector->y.getValue() / height)),
                     true);
    }
    else
        Canvas2dPosition::convertFrom(source);
}
} // namespace kavel
