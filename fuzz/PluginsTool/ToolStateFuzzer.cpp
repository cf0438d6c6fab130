// Loads arbitrary state text into a parameter bank or into a link with
// parameter targets, older entries included ("actions", "target", a value
// stored through an owned pointer), with the tool plug-in's real registries
// (its link modifiers and conditions, under their older names too) and the
// link tests' sources, modifiers and targets; then checks every
// element it holds and applies each parameter's value, or evaluates the
// link, once. With the second bit of the first byte set, the text is a
// convolution's parameters instead, whose window is a function shape of any
// class in an owned pointer: the shape is evaluated at a few points and a
// buffer shape is refilled once more; with the third bit set, it is a holder
// of one tool (the decompose-time tool and parameter curves with their
// recorded values among them), which is checked and
// updated once; with the fourth bit set, it is a holder of one function (the
// constant, parametric, level, tone, falloff and colour functions among
// them, and the component and separate functions), which is checked,
// computed at a few inputs, asked for a key at one of them, exported once
// into keyframes of its classes and updated once (a separate function then
// samples its components), or, with the first bit set as well, a holder of
// one noise function of any class (a processed noise over another among
// them), which is checked and updated once; with the seventh bit set (0x40),
// it is a holder of cues of any class (sequences, simultaneous groups,
// repeats, waiting, atomic and reference cues, nested, and references that
// name one another), each checked and updated with what it holds, then driven
// through ready, playing and finalized once. Whatever the text says, loading
// reports and returns, checks, applies, computes and updates end, and nothing
// leaks.
//
//   cp -r fuzz/corpus/PluginsTool_ToolStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsTool_ToolStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"

#include "../../tests/KavelSDK/Tool/LinkTestSupport.h"

#include <Plugins/Tool/Animation/CompositeCues.h>
#include <Plugins/Tool/Animation/SimpleCues.h>
#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/Function/BufferFunctionShape.h>
#include <KavelSDK/Tool/Function/ColorFunction.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Tool/NoiseFunction.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/SuccessStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace
{
// One tool of any class, as an element's tools hold theirs.
class FuzzToolHolder : public qix::Object
{
public:
    qix::OwnedPointer<kavel::Tool> tool;

    QIX_CLASS(FuzzToolHolder, Object, .members = {{QIX_MEMBER(tool)}})
};

// One function of any class, as a parameter or a cue holds theirs.
class FuzzFunctionHolder : public qix::Object
{
public:
    qix::OwnedPointer<kavel::Function> function;

    QIX_CLASS(FuzzFunctionHolder, Object, .members = {{QIX_MEMBER(function)}})
};

// One noise function of any class, as a noise slot holds it.
class FuzzNoiseHolder : public qix::Object
{
public:
    qix::OwnedPointer<kavel::NoiseFunction> noise;

    QIX_CLASS(FuzzNoiseHolder, Object, .members = {{QIX_MEMBER(noise)}})
};

// Cues of any class side by side, as a timeline's or a bank's cues are, so
// that reference cues can name one another's transports.
class FuzzCueHolder : public qix::Object
{
public:
    qix::OwnedVector<kavel::Cue> cues;

    QIX_CLASS(FuzzCueHolder, Object, .members = {{QIX_MEMBER(cues)}})
};

class FuzzToolLibrary : public qix::Library
{
public:
    FuzzToolLibrary()
    {
        declare<FuzzToolHolder>();
        declare<FuzzFunctionHolder>();
        declare<FuzzNoiseHolder>();
        declare<FuzzCueHolder>();
    }
    juce::String getName() const override { return "FuzzTool"; }
};

struct ToolFuzzSetup
{
    ToolFuzzSetup()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(new linktest::LinkTestLibrary());
        top.addSubLibrary(new FuzzToolLibrary());
        kavel::PluginLibrary* tool = kavel::createToolLibrary();
        tool->initialize();
        top.addSubLibrary(tool);
        if (qix::findClass("ParameterTool(Percentage)") == nullptr || qix::findClass("ParameterLinkTarget") == nullptr)
            std::abort();
        if (qix::findClass("SigmoidFunctionShape") == nullptr || qix::findClass("NoiseFunctionShape") == nullptr)
            std::abort();
        if (qix::findClass("ParametricScalarFunction({input=Real,output=Real})") == nullptr
            || qix::findClass("QuadritoneColorFunction") == nullptr)
            std::abort();
        if (qix::findClass("SeparateFunction({input=Real,output=Real})") == nullptr
            || qix::findClass("FunctionLinkModifier({input=Real,output=Real})") == nullptr)
            std::abort();
        if (qix::findClass("PerlinNoiseFunction") == nullptr || qix::findClass("CellVoronoiNoiseFunction") == nullptr)
            std::abort();
        if (qix::findClass("SequenceCue") == nullptr || qix::findClass("AtomicCue(Boolean)") == nullptr)
            std::abort();
    }
    kavel::FrameInformation frame;
};

void check(kavel::Element& element)
{
    qix::SuccessStatus status;
    element.checkValidity(status);
}

// The function at a few inputs, its ranges, and once into keyframes of its
// classes when it can be assigned to them.
void evaluate(const kavel::Function& function)
{
    double minimum = 0.0, maximum = 0.0;
    function.getInputRange(minimum, maximum);
    function.getDisplayedInputRange(minimum, maximum);
    function.getOutputRange(minimum, maximum);
    qix::Class* output = function.getOutputClass();
    const qix::Ref<qix::Object> value(output != nullptr ? output->createObject() : nullptr);
    for (const double x : {-1.0, 0.0, 0.3, 0.5, 1.0, 2.5})
    {
        double y = 0.0;
        static_cast<void>(function.computeScalar(x, y));
        if (value.get() != nullptr)
            static_cast<void>(function.compute(x, *value));
        if (const auto* gradient = qix::Object::castTo<kavel::ColorFunction>(&function))
            static_cast<void>(gradient->computeColor(x));
    }
    std::set<double> inputs;
    function.collectKeyInputs(inputs);
    const qix::Ref<kavel::Keyframe> key(function.createKeyframe(0.5));
    qix::Class* keysClass = kavel::findFunctionClass("KeyframeFunction", function.getInputClass(), output);
    const qix::Ref<qix::Object> keys(keysClass != nullptr ? keysClass->createObject() : nullptr);
    if (keys.get() != nullptr && function.canAssignTo(*keys))
        function.assignTo(*keys);
}

// The cue and what it holds, inner first, checked and updated once, as the
// frame reaches them.
void updateCue(kavel::Cue& cue, const kavel::FrameInformation& frame, int depth)
{
    if (depth > 32)
        return;
    if (auto* composite = qix::Object::castTo<kavel::CompositeCue>(&cue))
        for (int i = 0; i < composite->cues.size(); ++i)
            if (kavel::Cue* child = composite->cues.getElement(i))
                updateCue(*child, frame, depth + 1);
    if (auto* repeat = qix::Object::castTo<kavel::RepeatCue>(&cue))
        if (kavel::Cue* inner = repeat->cue.get())
            updateCue(*inner, frame, depth + 1);
    check(cue);
    cue.update(frame);
}

// Every cue of the tree, outer first.
void collectCues(kavel::Cue& cue, std::vector<kavel::Cue*>& found, int depth)
{
    if (depth > 32)
        return;
    found.push_back(&cue);
    if (auto* composite = qix::Object::castTo<kavel::CompositeCue>(&cue))
        for (int i = 0; i < composite->cues.size(); ++i)
            if (kavel::Cue* child = composite->cues.getElement(i))
                collectCues(*child, found, depth + 1);
    if (auto* repeat = qix::Object::castTo<kavel::RepeatCue>(&cue))
        if (kavel::Cue* inner = repeat->cue.get())
            collectCues(*inner, found, depth + 1);
}

// Ready, playing and finalized, each as a driver places the cue and as the
// cue applies it to what it holds.
void driveCue(kavel::Cue& cue, kavel::SimpleCueTransportLookAhead& driver, int frameNumber)
{
    struct Placement
    {
        int64_t state;
        double position;
    };
    for (const Placement p :
         {Placement{kavel::AnimationState::ready, 0.0}, Placement{kavel::AnimationState::playing, 1.25},
          Placement{kavel::AnimationState::finalized, cue.transport.length.getValue()}})
    {
        driver.position.setValue(p.position, false);
        cue.transport.drive(p.state, p.position, &driver, frameNumber);
        cue.applyTransport(p.state, p.position, frameNumber);
        static_cast<void>(cue.getAnimationFunction(&cue));
    }
}

void checkAll(qix::ObjectOwnedVector& elements)
{
    for (qix::Object* o : elements.getElements())
        if (auto* element = qix::Object::castTo<kavel::Element>(o))
            check(*element);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ToolFuzzSetup setup;
    if (size == 0)
        return 0;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, size - 1);
    if (state == nullptr)
        return 0;
    if ((data[0] & 0x40) != 0)
    {
        const qix::Ref<FuzzCueHolder> holder(new FuzzCueHolder());
        holder->loadFromState(context, *state);
        const qix::Ref<kavel::SimpleCueTransportLookAhead> driver(new kavel::SimpleCueTransportLookAhead());
        // Stored addresses lead nowhere outside a document: a reference
        // without target names the transport of the cue after it, so that
        // references alone form a cycle, and one alone names its own.
        std::vector<kavel::Cue*> all;
        for (int i = 0; i < holder->cues.size(); ++i)
            if (kavel::Cue* cue = holder->cues.getElement(i))
                collectCues(*cue, all, 0);
        for (size_t i = 0; i < all.size(); ++i)
            if (auto* reference = qix::Object::castTo<kavel::ReferenceCue>(all[i]);
                reference != nullptr && reference->target.get() == nullptr)
                reference->target.set(&all[(i + 1) % all.size()]->transport, false);
        for (int i = 0; i < holder->cues.size(); ++i)
            if (kavel::Cue* cue = holder->cues.getElement(i))
                updateCue(*cue, setup.frame, 0);
        for (int i = 0; i < holder->cues.size(); ++i)
            if (kavel::Cue* cue = holder->cues.getElement(i))
                driveCue(*cue, *driver, 1);
        if (qix::exportObjectToState(*holder, 0) == nullptr)
            std::abort();
    }
    else if ((data[0] & 9) == 9)
    {
        const qix::Ref<FuzzNoiseHolder> holder(new FuzzNoiseHolder());
        holder->loadFromState(context, *state);
        if (kavel::NoiseFunction* noise = holder->noise.get())
        {
            check(*noise);
            noise->update(setup.frame);
            if (auto* processed = qix::Object::castTo<kavel::ProcessedNoiseFunction>(noise))
                if (kavel::NoiseFunction* inner = processed->function.get())
                {
                    check(*inner);
                    inner->update(setup.frame);
                }
        }
        if (qix::exportObjectToState(*holder, 0) == nullptr)
            std::abort();
    }
    else if ((data[0] & 8) != 0)
    {
        const qix::Ref<FuzzFunctionHolder> holder(new FuzzFunctionHolder());
        holder->loadFromState(context, *state);
        if (kavel::Function* function = holder->function.get())
        {
            check(*function);
            evaluate(*function);
            function->update(setup.frame);
        }
        if (qix::exportObjectToState(*holder, 0) == nullptr)
            std::abort();
    }
    else if ((data[0] & 4) != 0)
    {
        const qix::Ref<FuzzToolHolder> holder(new FuzzToolHolder());
        holder->loadFromState(context, *state);
        if (kavel::Tool* tool = holder->tool.get())
        {
            check(*tool);
            tool->update(setup.frame);
        }
        if (qix::exportObjectToState(*holder, 0) == nullptr)
            std::abort();
    }
    else if ((data[0] & 2) != 0)
    {
        const qix::Ref<kavel::ConvolutionParameters> holder(new kavel::ConvolutionParameters());
        holder->loadFromState(context, *state);
        if (kavel::FunctionShape* shape = holder->shape.get())
        {
            double minimum = 0.0, maximum = 0.0;
            shape->getValueRange(minimum, maximum);
            for (const double x : {0.0, 0.25, 0.5, 1.0})
                static_cast<void>(shape->evaluate(x));
            if (auto* buffered = qix::Object::castTo<kavel::BufferFunctionShape>(shape))
            {
                buffered->invalidateBuffer();
                buffered->update(setup.frame);
                static_cast<void>(buffered->evaluate(0.75));
            }
        }
        if (qix::exportObjectToState(*holder, 0) == nullptr)
            std::abort();
    }
    else if ((data[0] & 1) == 0)
    {
        const qix::Ref<kavel::ParameterBank> bank(new kavel::ParameterBank());
        bank->loadFromState(context, *state);
        check(*bank);
        for (int i = 0; i < bank->parameters.size(); ++i)
        {
            kavel::ParameterTool* parameter = bank->parameters[i];
            if (parameter == nullptr)
                continue;
            check(*parameter);
            checkAll(parameter->modifiers);
            checkAll(parameter->targets);
            if (const qix::Object* value = parameter->getValue())
                kavel::applyToTargets(*value, parameter->modifiers, parameter->targets);
        }
        // Its presets, whose entries may name parameters that are missing or
        // objects that are no parameters: counted, applied and stored once.
        for (int i = 0; i < bank->presets.presets.size(); ++i)
            if (auto* preset = qix::Object::castTo<kavel::ParameterBankPreset>(bank->presets.presets.getElement(i)))
            {
                static_cast<void>(kavel::ParameterBankPresets::isPresetCompatible(*bank, *preset));
                preset->applyTo(*bank, nullptr);
                preset->storeFrom(*bank, nullptr);
            }
        if (qix::exportObjectToState(*bank, 0) == nullptr)
            std::abort();
    }
    else
    {
        const qix::Ref<kavel::Link> link(new kavel::Link());
        link->loadFromState(context, *state);
        check(*link);
        checkAll(link->targets);
        link->pending = true;
        link->propagate(setup.frame);
        if (qix::exportObjectToState(*link, 0) == nullptr)
            std::abort();
    }
    return 0;
}
