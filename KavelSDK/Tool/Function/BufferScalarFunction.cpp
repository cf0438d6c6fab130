#include <KavelSDK/Tool/Function/BufferScalarFunction.h>

#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <qix/values/Number.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
const std::vector<TypedFunctionMember>& bufferScalarFunctionMembers()
{
    static const std::vector<TypedFunctionMember> members = {
        {.type = "input", .name = "begin"},
        {.type = "input", .name = "end"},
        {.type = "Percentage", .name = "smoothing"},
        {.type = "Float32Buffer", .name = "smoothedValues", .readOnly = true, .attributes = {{"internal", "True"}}}};
    return members;
}

const std::vector<TypedFunctionMember>& ownedBufferScalarFunctionMembers()
{
    static const std::vector<TypedFunctionMember> members = {{.type = "Float32Buffer", .name = "values"}};
    return members;
}

qix::Object* makeOwnedBufferScalarFunction()
{
    return new OwnedBufferScalarFunction();
}

double numericValueOf(const qix::Object* object)
{
    double value = 0.0;
    if (object != nullptr)
        getFirstNumericValue(*object, value);
    return value;
}
} // namespace

bool getFirstNumericValue(const qix::Object& object, double& value)
{
    const auto* number = qix::Object::castTo<qix::Number>(&object);
    if (number == nullptr && object.getNumNumericComponents() > 0)
        number = qix::Object::castTo<qix::Number>(object.getNumericComponent(0));
    if (number == nullptr)
        return false;
    value = number->getNumericValue();
    return true;
}

BufferScalarFunction::BufferScalarFunction()
{
    // Declared only by the owned variant, the samples tell this function of
    // their changes in every variant.
    values.setOwner(this);
}

bool BufferScalarFunction::setRange(double beginValue, double endValue)
{
    auto* first = castTo<qix::Number>(begin.get());
    auto* last = castTo<qix::Number>(end.get());
    if (first == nullptr || last == nullptr)
        return false;
    first->setNumericValue(beginValue);
    last->setNumericValue(endValue);
    return true;
}

void BufferScalarFunction::setClass(qix::Class* classObject)
{
    ScalarFunction::setClass(classObject);
    qix::Class* input = getInputClass();
    if (input == nullptr)
        return;
    begin.createIfEmpty(input, this);
    end.createIfEmpty(input, this);
}

void BufferScalarFunction::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &values || variable == &smoothing)
        smoothingDirty = true;
    ScalarFunction::variableChanged(variable, origin);
}

void BufferScalarFunction::update(const FrameInformation& frame)
{
    refreshSmoothing();
    ScalarFunction::update(frame);
}

void BufferScalarFunction::refreshSmoothing()
{
    if (!smoothingDirty)
        return;
    // Cleared first: the notifications below must not make it dirty again.
    smoothingDirty = false;
    const size_t n = values.getNumElements();
    const auto length = static_cast<size_t>(std::floor(static_cast<double>(n) * smoothing.getValue())) + 1;
    if (length <= 1)
    {
        values.copyTo(smoothedValues);
        return;
    }
    // A Gaussian cut at ±1.5 standard deviations, in 32-bit floats.
    kernel.resize(length);
    float sum = 0.0f;
    for (size_t i = 0; i < length; ++i)
    {
        const float c = (static_cast<float>(i) / static_cast<float>(length - 1) - 0.5f) * 3.0f;
        kernel[i] = std::exp(-0.5f * c * c);
        sum += kernel[i];
    }
    for (float& tap : kernel)
        tap /= sum;
    smoothedValues.resize(n, false);
    const auto last = static_cast<long>(n) - 1;
    const auto half = static_cast<long>(length / 2);
    for (long i = 0; i <= last; ++i)
    {
        float s = 0.0f;
        for (size_t j = 0; j < length; ++j)
        {
            const long k = std::clamp(i + static_cast<long>(j) - half, 0L, last);
            s += values[static_cast<size_t>(k)] * kernel[j];
        }
        smoothedValues[static_cast<size_t>(i)] = s;
    }
    smoothedValues.changed();
}

bool BufferScalarFunction::getInputRange(double& beginValue, double& endValue) const
{
    double first = 0.0;
    double last = 0.0;
    if (begin.get() == nullptr || end.get() == nullptr || !getFirstNumericValue(*begin.get(), first)
        || !getFirstNumericValue(*end.get(), last))
        return false;
    beginValue = first;
    endValue = last;
    return true;
}

bool BufferScalarFunction::computeScalar(double x, double& y) const
{
    const size_t n = values.getNumElements();
    if (n == 0)
        return false;
    // The lookup is a read of the function: the smoothed copy is a cache of it.
    const_cast<BufferScalarFunction*>(this)->refreshSmoothing();
    const double b = numericValueOf(begin.get());
    const double e = numericValueOf(end.get());
    // The factor is N: the end of the range lies one step past the last sample.
    const double i = e == b ? 0.0 : (x - b) * static_cast<double>(n) / (e - b);
    double value = 0.0;
    if (i < 0.0)
        value = values[0];
    else if (!(i < static_cast<double>(n - 1)))
        value = values[n - 1];
    else
    {
        const double k = std::floor(i);
        const auto at = static_cast<size_t>(k);
        const double low = smoothedValues[at];
        value = low + (static_cast<double>(smoothedValues[at + 1]) - low) * (i - k);
    }
    y = static_cast<float>(value);
    return true;
}

bool BufferScalarFunction::getOutputRange(double& minimum, double& maximum) const
{
    return getSampleRange(values, minimum, maximum);
}

qix::Object* BufferScalarFunction::getTypedMember(qix::Object& instance, int member)
{
    auto* function = dynamic_cast<BufferScalarFunction*>(&instance);
    if (function == nullptr)
        return nullptr;
    switch (member)
    {
        case 0: return function->begin.get();
        case 1: return function->end.get();
        case 2: return &function->smoothing;
        case 3: return &function->smoothedValues;
        default: return nullptr;
    }
}

qix::ClassGenerator* BufferScalarFunction::createGenerator()
{
    return new BufferScalarFunctionClassGenerator();
}

qix::TemplateGeneratedClass* BufferScalarFunctionClassGenerator::createClass()
{
    return new BufferScalarFunctionClass("ScalarFunction({input=input,output=output})", nullptr,
                                         &BufferScalarFunction::getStaticClass,
                                         BufferScalarFunction::getClassDeclaration().attributes,
                                         bufferScalarFunctionMembers(), &BufferScalarFunction::getTypedMember);
}

bool OwnedBufferScalarFunction::canConvertFrom(const qix::Object& source) const
{
    const auto* function = castTo<Function>(&source);
    return function != nullptr && getInputClass() != nullptr && getOutputClass() != nullptr
           && function->getInputClass() == getInputClass() && function->getOutputClass() == getOutputClass();
}

double OwnedBufferScalarFunction::getTimelineLength(const Element& track)
{
    // A track's function runs over its timeline's time, a minute without one.
    constexpr double withoutTimeline = 60.0;
    const qix::Object* timeline = findSelfOrAncestorOfClassNamed(track.getOwner(), "TimelineCue");
    const qix::Object* transport = timeline != nullptr ? timeline->getVariableByName("transport") : nullptr;
    const auto* length = castTo<qix::Number>(transport != nullptr ? transport->getVariableByName("length") : nullptr);
    return length != nullptr ? length->getNumericValue() : withoutTimeline;
}

void OwnedBufferScalarFunction::convertFrom(const qix::Object& source)
{
    const auto* function = castTo<Function>(&source);
    qix::Class* output = getOutputClass();
    if (function == nullptr || output == nullptr)
        return;
    double b = 0.0;
    double e = 1.0;
    if (const Element* track = function->getParentElement(); isOfClassNamed(track, "ParameterTrack"))
        e = getTimelineLength(*track);
    else if (!function->getDisplayedInputRange(b, e))
    {
        b = 0.0;
        e = 1.0;
    }
    setRange(b, e);
    values.resize(numConvertedSamples, true);
    // One output object for the whole pass.
    const qix::Ref<qix::Object> scratch(output->createObject());
    for (int i = 0; i < numConvertedSamples; ++i)
    {
        const double x = b + (e - b) * static_cast<double>(i) / numConvertedSamples;
        double y = 0.0;
        if (scratch.get() == nullptr || !function->compute(x, *scratch) || !getFirstNumericValue(*scratch, y))
            y = 0.0;
        values[static_cast<size_t>(i)] = static_cast<float>(y);
    }
    values.changed();
}

qix::Object* OwnedBufferScalarFunction::getValuesMember(qix::Object& instance, int member)
{
    auto* function = dynamic_cast<OwnedBufferScalarFunction*>(&instance);
    return function != nullptr && member == 0 ? &function->values : nullptr;
}

qix::ClassGenerator* OwnedBufferScalarFunction::createGenerator()
{
    return new OwnedBufferScalarFunctionClassGenerator();
}

qix::TemplateGeneratedClass* OwnedBufferScalarFunctionClassGenerator::createClass()
{
    return new OwnedBufferScalarFunctionClass(
        "BufferScalarFunction({input=input,output=output})", &makeOwnedBufferScalarFunction,
        &OwnedBufferScalarFunction::getStaticClass, OwnedBufferScalarFunction::getClassDeclaration().attributes,
        ownedBufferScalarFunctionMembers(), &OwnedBufferScalarFunction::getValuesMember);
}
} // namespace kavel
