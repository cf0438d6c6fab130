// Loads arbitrary state text into the tool-function module's classes: the
// first byte chooses a concrete class of the registry or one of its template
// families; for a family, the text up to the first line break is its
// argument ("SampledRealFunction(Real)", "ScalarFunction({input = Seconds,
// output = Real})"), generated on the fly. The rest is the state, whose own
// class expression, when it has one, names the class instead. Samples, which
// state text keeps in a side file, come from the input's bytes when the text
// gave a sampled function none. A loaded function is asked its ranges and key inputs and evaluated with compute and
// computeScalar at a few inputs, the endless and the undefined among them; a
// shape is evaluated at the same inputs. A keyframe function is also checked,
// split at a few of those inputs into a new function of its class, and its
// first component extracted. Whatever the text says, nothing crashes, hangs
// or leaks.
//
//   cp -r fuzz/corpus/KavelSDK_FunctionStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_FunctionStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>

namespace
{
constexpr double fuzzInputs[] = {-1.0,
                                 0.0,
                                 0.5,
                                 1.0,
                                 2.5,
                                 1.0e9,
                                 std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};

void evaluate(const kavel::Function& function)
{
    double a = 0.0;
    double b = 0.0;
    function.getInputRange(a, b);
    function.getDisplayedInputRange(a, b);
    function.getOutputRange(a, b);
    std::set<double> keys;
    function.collectKeyInputs(keys);
    qix::Class* outputClass = function.getOutputClass();
    const qix::Ref<qix::Object> output(outputClass != nullptr ? outputClass->createObject() : nullptr);
    for (const double x : fuzzInputs)
    {
        double y = 0.0;
        function.computeScalar(x, y);
        if (output)
            function.compute(x, *output);
    }
}

void editKeys(kavel::KeyframeFunction& function)
{
    qix::SuccessStatus status;
    function.checkValidity(status);
    qix::Class* c = function.getClass();
    for (const double x : {fuzzInputs[1], fuzzInputs[2], fuzzInputs[8]})
    {
        const qix::Ref<qix::Object> target(c != nullptr ? c->createObject() : nullptr);
        if (auto* keys = dynamic_cast<kavel::KeyframeFunction*>(target.get()))
        {
            function.copyFunction(x, *keys);
            evaluate(*keys);
        }
    }
    const qix::Ref<kavel::KeyframeFunction> component(function.extractComponentFunction(0));
    if (component)
        evaluate(*component);
    evaluate(function);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzzsupport::ModuleClasses module("KavelSDK/Tool/Function");
    const uint8_t* rest = data;
    size_t restSize = size;
    qix::Class* c = fuzzsupport::chooseModuleClass(module.classes, module.families, rest, restSize);
    if (c == nullptr)
        return 0;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, rest, restSize);
    if (state == nullptr)
        return 0;
    const qix::Ref<qix::Object> loaded(c->createObjectFromState(context, *state));
    if (!loaded)
        return 0;
    if (auto* sampled = dynamic_cast<kavel::SampledRealFunction*>(loaded.get());
        sampled != nullptr && sampled->values.getNumElements() == 0)
        for (size_t i = 0; i < std::min<size_t>(size, 16); ++i)
            sampled->addValue((static_cast<float>(data[i]) - 128.0f) / 4.0f, false);
    if (const auto* function = dynamic_cast<const kavel::Function*>(loaded.get()))
        evaluate(*function);
    if (auto* keys = dynamic_cast<kavel::KeyframeFunction*>(loaded.get()))
        editKeys(*keys);
    if (const auto* shape = dynamic_cast<const kavel::FunctionShape*>(loaded.get()))
        for (const double x : fuzzInputs)
        {
            volatile double sink = shape->evaluate(x);
            juce::ignoreUnused(sink);
        }
    if (qix::exportObjectToState(*loaded, 0) == nullptr)
        std::abort();
    return 0;
}
