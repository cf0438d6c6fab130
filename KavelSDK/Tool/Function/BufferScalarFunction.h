#pragma once

#include <KavelSDK/Tool/Function/BufferScalarFunction.kglsl.h>
#include <KavelSDK/Tool/Function/ScalarFunction.h>
#include <KavelSDK/Tool/Function/TypedFunctionClass.h>

#include <qix/containers/Buffer.h>
#include <qix/core/VariableHolder.h>
#include <qix/values/Real.h>

#include <vector>

namespace kavel
{
// A scalar function given by N samples spread over the input range [begin,
// end]: sample k stands for the input begin + k · (end − begin) / N, and the
// value between two samples lies on the line between them. The samples may
// be smoothed with a Gaussian kernel whose length is `smoothing` of the
// sample count; the lookup reads the smoothed copy inside the range and the
// raw end samples outside it.
class BufferScalarFunction : public ScalarFunction
{
public:
    BufferScalarFunction();

    // The samples; a member of the document only in the owned variant.
    qix::Float32Buffer values;
    qix::Percentage smoothing;
    qix::Float32Buffer smoothedValues;

    // The objects of the input class that bound the samples' range; none
    // until the object's class is known.
    qix::Object* getBegin() const noexcept { return begin.get(); }
    qix::Object* getEnd() const noexcept { return end.get(); }
    // Sets both ends, with change notification; false when they are not numbers.
    bool setRange(double beginValue, double endValue);

    // Recomputes `smoothedValues` when the samples or the smoothing changed.
    void refreshSmoothing();

    // Gives `begin` and `end` an object of the input class each.
    void setClass(qix::Class* classObject) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void update(const FrameInformation& frame) override;
    // The numeric values of `begin` and `end`.
    bool getInputRange(double& beginValue, double& endValue) const override;
    qix::Object* getInputEndVariable() const override { return end.get(); }
    bool computeScalar(double x, double& y) const override;
    // The least and the greatest raw sample.
    bool getOutputRange(double& minimum, double& maximum) const override;

    // The typed classes' own members: begin, end, smoothing, smoothedValues.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    qix::VariableHolder begin;
    qix::VariableHolder end;
    bool smoothingDirty = true;
    // The kernel of the last smoothing, kept so that a refresh of the same
    // length allocates nothing.
    std::vector<float> kernel;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(BufferScalarFunction, ScalarFunction, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Tool_Function_BufferScalarFunction},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/BufferScalarFunction.kglsl\""}},
              .members = {{QIX_MEMBER(smoothing)},
                          {QIX_MEMBER(smoothedValues), .readOnly = true, .attributes = {{"internal", "True"}}}},
              .templates = {{.name = "BufferScalarFunction", .create = &createGenerator}})
};

// The untyped buffer functions rest on the functions.
class BufferScalarFunctionClass : public qix::DeclaredClass<BufferScalarFunction>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("Function"); }
};

// Makes BufferScalarFunction({input=I, output=O}), on the typed scalar
// function of the same classes, with the range ends of the input class.
class BufferScalarFunctionClassGenerator : public FamilyClassGenerator
{
public:
    using BufferScalarFunctionClass = TypedFunctionClass;
    BufferScalarFunctionClassGenerator() : FamilyClassGenerator("ScalarFunction({input=input,output=output})") {}
    qix::TemplateGeneratedClass* createClass() override;
};

// The buffer function whose samples are stored with the document, "Custom"
// to the user: a curve drawn by hand, or any function of the same classes
// converted into 1024 samples.
class OwnedBufferScalarFunction : public BufferScalarFunction
{
public:
    static constexpr int numConvertedSamples = 1024;

    // A function of the same input and output classes.
    bool canConvertFrom(const qix::Object& source) const override;
    // Samples the source over its displayed input range, or [0, 1]; the
    // function of a parameter track over its timeline's length.
    void convertFrom(const qix::Object& source) override;
    // The length of the timeline cue at or above the track, 60 s without one.
    static double getTimelineLength(const Element& track);

    // The typed classes' own member: values.
    static qix::Object* getValuesMember(qix::Object& instance, int member);

private:
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(OwnedBufferScalarFunction, BufferScalarFunction, .abstract = true,
              .attributes = {{"friendlyName", "\"Custom\""}},
              .templates = {{.name = "OwnedBufferScalarFunction", .create = &createGenerator}})
};

class OwnedBufferScalarFunctionClass : public qix::DeclaredClass<OwnedBufferScalarFunction>
{
};

// Makes OwnedBufferScalarFunction({input=I, output=O}), the concrete ones,
// on the typed buffer function of the same classes.
class OwnedBufferScalarFunctionClassGenerator : public FamilyClassGenerator
{
public:
    using OwnedBufferScalarFunctionClass = TypedFunctionClass;
    OwnedBufferScalarFunctionClassGenerator()
        : FamilyClassGenerator("BufferScalarFunction({input=input,output=output})")
    {
    }
    qix::TemplateGeneratedClass* createClass() override;
};

// The numeric value of a number, else of an object's first numeric component.
bool getFirstNumericValue(const qix::Object& object, double& value);
} // namespace kavel
