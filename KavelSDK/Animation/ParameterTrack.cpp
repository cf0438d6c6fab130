#include <KavelSDK/Animation/ParameterTrack.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Element/ParameterLabel.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Tool/Function/TypedFunctionClass.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/TransactionBuilder.h>

#include <vector>

namespace kavel
{
namespace
{
const std::vector<TypedFunctionMember>& parameterTrackMembers()
{
    static const std::vector<TypedFunctionMember> members = {
        {.type = "WeakPointer(output)",
         .name = "targetParameter",
         .readOnly = true,
         .attributes = {{"advanced", "True"}}},
        {.type = "OwnedPointer(Function({input=input,output=output}))",
         .name = "function",
         .attributes = {{"propagateChildrenChanges", "True"}}}};
    return members;
}

qix::Object* makeParameterTrack()
{
    return new ParameterTrack();
}

// The cue transport whose position the parameter is, or none.
CueTransport* transportOfPosition(qix::Object* parameter)
{
    auto* transport = qix::Object::castTo<CueTransport>(parameter != nullptr ? parameter->getOwner() : nullptr);
    return transport != nullptr && parameter == &transport->position ? transport : nullptr;
}
} // namespace

// --- PositionTrackCueTransportLookAhead -----------------------------------------------------------

double PositionTrackCueTransportLookAhead::predictPosition(double dt) const
{
    const double t = DecoratorCueTransportLookAhead::predictPosition(dt);
    const Function* f = track != nullptr ? track->getFunction() : nullptr;
    if (f == nullptr)
        return 0.0;
    qix::Seconds predicted;
    return f->compute(t, predicted) ? predicted.getValue() : 0.0;
}

double PositionTrackCueTransportLookAhead::getSpeed() const
{
    // The function's slope over a millisecond.
    constexpr double step = 0.001;
    double factor = 1.0;
    if (const Function* f = track != nullptr ? track->getFunction() : nullptr)
    {
        const double t = DecoratorCueTransportLookAhead::predictPosition(0.0);
        double here = 0.0;
        double there = 0.0;
        if (f->computeScalar(t, here) && f->computeScalar(t + step, there))
            factor = (there - here) / step;
    }
    return DecoratorCueTransportLookAhead::getSpeed() * factor;
}

// --- ParameterTrack -----------------------------------------------------------------------------

ParameterTrack::ParameterTrack()
{
    lookAhead.follow(this);
}

void ParameterTrack::applyTransport(double time, int64_t state)
{
    Function* f = getFunction();
    qix::Object* parameter = targetParameter.get();
    if (f == nullptr || parameter == nullptr)
        return;
    if (CueTransport* driven = transportOfPosition(parameter))
    {
        Cue* cue = findCueAbove(getOwner());
        if (cue == nullptr)
            return;
        // The timeline's automation forms no undo step.
        const qix::ScopedVolatileTransaction volatileEdit(driven);
        lookAhead.sourceLookAhead.set(cue->transport.getLookAhead(), true);
        const int frame = getCurrentFrameNumber();
        driven->drive(state, lookAhead.predictPosition(0.0), &lookAhead, frame);
        return;
    }
    const qix::ScopedVolatileTransaction volatileEdit(parameter);
    f->compute(time, *parameter);
}

ParameterTrack* ParameterTrack::splitAt(double time, double length, bool& remove)
{
    const Function* f = getFunction();
    if (f == nullptr)
    {
        remove = true;
        return nullptr;
    }
    double lower = 0.0;
    double upper = length;
    if (!f->getInputRange(lower, upper))
    {
        lower = 0.0;
        upper = length;
    }
    if (time >= upper)
    {
        remove = false;
        return nullptr;
    }
    remove = time <= lower;
    qix::Class* own = getClass();
    qix::Class* functionClass = f->getClass();
    auto* made = castTo<ParameterTrack>(own != nullptr ? own->createObject() : nullptr);
    if (made == nullptr)
        return nullptr;
    targetParameter.copyTo(made->targetParameter);
    if (functionClass != nullptr)
        made->function.set(functionClass->createObject(), true);
    if (Function* second = made->getFunction())
        f->copyFunction(time, *second);
    return made;
}

ElementTrack* ParameterTrack::findParentTrack() const
{
    return findElementTrackAbove(findHoldingTimeline(this), targetParameter.get());
}

const Canvas* ParameterTrack::getCanvas(const qix::Object* child) const
{
    // The function's values are measured as the parameter's own are.
    if (const qix::Object* parameter = targetParameter.get();
        parameter != nullptr && child != nullptr && child->isInside(&function, false))
        return &CanvasProvider::findCanvas(parameter);
    return DefaultCanvasProvider<Element>::getCanvas(child);
}

juce::String ParameterTrack::getDefaultFriendlyName() const
{
    const qix::Object* parameter = targetParameter.get();
    if (parameter == nullptr)
        return "<Disconnected Track>";
    return "Track " + getParameterLabel(parameter);
}

void ParameterTrack::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::ObjectWeakPointer*>(&targetParameter));
    DefaultCanvasProvider<Element>::declareFriendlyNameDependencies(declarator);
}

void ParameterTrack::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (Function* f = getFunction();
        variable == &function && f != nullptr && isRenderingServiceThread() && isAttached())
    {
        // A track that may not be edited keeps its function from being edited.
        using qix::ActivationState;
        const int64_t own = editable.getValue();
        const int64_t its = f->editable.getValue();
        int64_t wanted = its;
        if (own != ActivationState::active && its == ActivationState::active)
            wanted = ActivationState::activationRequested;
        else if (own == ActivationState::active && its == ActivationState::activationRequested)
            wanted = ActivationState::active;
        if (wanted != its)
        {
            const qix::ScopedVolatileTransaction volatileEdit(&f->editable);
            f->editable.setValue(wanted);
        }
    }
    DefaultCanvasProvider<Element>::variableChanged(variable, origin);
}

qix::Object* ParameterTrack::getTypedMember(qix::Object& instance, int member)
{
    auto* track = dynamic_cast<ParameterTrack*>(&instance);
    if (track == nullptr)
        return nullptr;
    if (member == 0)
        return &track->targetParameter;
    return member == 1 ? &track->function : nullptr;
}

qix::ClassGenerator* ParameterTrack::createGenerator()
{
    return new ParameterTrackClassGenerator();
}

qix::TemplateGeneratedClass* ParameterTrackClassGenerator::createClass()
{
    static const qix::AttributeDeclarations noAttributes{};
    return new TypedFunctionClass("ParameterTrack", &makeParameterTrack, &ParameterTrack::getStaticClass, noAttributes,
                                  parameterTrackMembers(), &ParameterTrack::getTypedMember);
}

qix::Class* findParameterTrackClass(const qix::Class* input, const qix::Class* output)
{
    if (input == nullptr || output == nullptr)
        return nullptr;
    return qix::findClass("ParameterTrack({input=" + input->getName() + ",output=" + output->getName() + "})");
}
} // namespace kavel
