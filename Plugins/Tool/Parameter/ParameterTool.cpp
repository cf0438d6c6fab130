#include <Plugins/Tool/Parameter/ParameterTool.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Tool/Bank.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
// The classes "ParameterTool(X)": concrete parameter tools whose last
// member, "value", is the held X.
class ParameterToolClassGenerator : public qix::TemplateClassGenerator
{
public:
    class ParameterToolClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override { return resolveClassExpression("ParameterTool"); }
        qix::Object* createInstance() const override { return new ParameterTool(); }

        void declareClassAttributes(qix::ExecutionContext& context) override
        {
            setAttribute(context, "friendlyName", parseDeclarationLiteral(context, "\"Parameter\"", "friendlyName"));
            setAttribute(context, "mainValue", parseDeclarationLiteral(context, "\"value\"", "mainValue"));
            TemplateGeneratedClass::declareClassAttributes(context);
        }

        void declareVariables(qix::ExecutionContext& context) override
        {
            declareVariable(context, "value", "value", false, {});
        }

        qix::Object* getVariable(qix::Object* instance, int index) const override
        {
            if (index == getNumVariables() - 1)
            {
                auto* tool = dynamic_cast<ParameterTool*>(instance);
                return tool != nullptr ? tool->getValue() : nullptr;
            }
            return Class::getVariable(instance, index);
        }
    };

    qix::TemplateGeneratedClass* createClass() override { return new ParameterToolClass(); }
    void declareParameters(qix::ExecutionContext& /*context*/) override { declareParameter("value", "Object"); }
};

bool isInactive(const Element& element)
{
    return element.activation.getValue() == qix::ActivationState::inactive;
}

// Whether the object is the value or lies inside it.
bool liesIn(const qix::Object* origin, const qix::Object* value)
{
    if (value == nullptr)
        return false;
    for (const qix::Object* o = origin; o != nullptr; o = o->getOwner())
        if (o == value)
            return true;
    return false;
}
} // namespace

qix::ClassGenerator* ParameterTool::createGenerator()
{
    return new ParameterToolClassGenerator();
}

qix::Class* ParameterTool::getValueClass() const
{
    if (const qix::Object* held = value.get())
        return held->getClass();
    const qix::Class* own = getClassIfKnown();
    return own != nullptr ? own->getClassAttribute("value") : nullptr;
}

void ParameterTool::setClass(qix::Class* classObject)
{
    ExposableTool::setClass(classObject);
    if (value.get() != nullptr)
        return;
    const qix::Class* own = getClassIfKnown();
    qix::Class* valueClass = own != nullptr ? own->getClassAttribute("value") : nullptr;
    if (valueClass == nullptr || valueClass->isAbstract())
        return;
    value.set(valueClass->createObject(nullptr), this);
}

bool ParameterTool::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "actions")
        return importer.importVariable(name, modifiers);
    if (name == "value" && isDataServiceThread())
        if (qix::Object* held = value.get())
        {
            const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
            if (stored != nullptr && stored->getKind() == qix::State::Kind::OwnedPointer)
            {
                const qix::StatePtr pointee = stored->getPointedState();
                if (pointee != nullptr && pointee->getClass() == held->getClass())
                {
                    importer.pushState(pointee);
                    bool loaded = false;
                    {
                        const qix::ScopedAssignment loading(*held);
                        loaded = held->load(importer);
                    }
                    importer.popState();
                    return loaded;
                }
            }
        }
    return ExposableTool::loadVariable(importer, name);
}

void ParameterTool::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (isRenderingServiceThread())
    {
        if ((liesIn(origin, value.get()) || origin == &targets) && isLoaded())
            pending = true;
        if (origin == &applyNow)
            pending = true;
    }
    ExposableTool::variableChanged(variable, origin);
}

uint32_t ParameterTool::getTypeColour() const
{
    return parameterTypeColour;
}

void ParameterTool::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedVector<LinkTarget>*>(&targets));
    for (int i = 0; i < targets.size(); ++i)
    {
        LinkTarget* target = targets[i];
        declarator.declare(&target->activation);
        target->declareFriendlyNameDependencies(declarator);
    }
    ExposableTool::declareFriendlyNameDependencies(declarator);
}

void ParameterTool::update(const FrameInformation& frame)
{
    ExposableTool::update(frame);
    if (!pending)
        return;
    // A tool whose value class makes no value has nothing to apply.
    if (const qix::Object* held = value.get())
        applyToTargets(*held, modifiers, targets);
    pending = false;
}

bool ParameterTool::checkValidity(qix::SuccessStatus& result)
{
    if (!ExposableTool::checkValidity(result))
        return false;
    bool inBank = false;
    for (const qix::Object* o = getOwner(); o != nullptr && !inBank; o = o->getOwner())
        inBank = dynamic_cast<const Bank*>(o) != nullptr;
    if (!inBank)
    {
        result.setWarning("Parameters cannot work outside of a Parameter bank.");
        return false;
    }
    const qix::Object* held = value.get();
    if (held == nullptr)
    {
        result.setError("Source doesn't have a type");
        return false;
    }
    qix::Class* leaving = computeOutputClass(modifiers, held->getClass(), result);
    if (leaving == nullptr)
        return false;
    return checkTargets(targets, "Parameter", result, leaving);
}

juce::String ParameterTool::getDefaultFriendlyName() const
{
    juce::StringArray labels;
    for (int i = 0; i < targets.size(); ++i)
        if (const LinkTarget* target = targets[i]; target != nullptr && !isInactive(*target))
            labels.add(target->getFriendlyName());
    if (labels.isEmpty())
    {
        const qix::Class* valueClass = getValueClass();
        return "<Disconnected " + (valueClass != nullptr ? valueClass->getFriendlyName() : juce::String()) + ">";
    }
    juce::String text;
    for (int i = 0; i < labels.size(); ++i)
    {
        if (i > 0)
            text += i + 1 == labels.size() ? " and " : ", ";
        text += labels[i];
    }
    return text;
}

void ParameterTool::addHelpers(GraphicsRenderer& renderer)
{
    renderer.addHelper(*this);
}

void ParameterTool::renderBuiltinHelpers(GraphicsRenderer& renderer, bool /*selected*/)
{
    const auto* position = dynamic_cast<const Position3d*>(value.get());
    if (position == nullptr || !renderer.beginColorDraw(colorLabel))
        return;
    renderer.drawPoint(position->getVector(), 5.0f);
    renderer.endColorDraw();
}
} // namespace kavel
