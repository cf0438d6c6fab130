#pragma once

#include <KavelSDK/Tool/Function/SampledRealFunction.kglsl.h>
#include <KavelSDK/Tool/Function/ScalarFunction.h>

#include <qix/containers/Buffer.h>

namespace kavel
{
// A real function of a natural number given by its samples: sample k is the
// value at k, and the value between two samples lies on the line between
// them. Curves of measured values (frame times, event intervals) are kept in
// it. Only the plain class declares `values`; the typed classes
// SampledRealFunction(X) make the same objects.
class SampledRealFunction : public ScalarFunction
{
public:
    qix::Float32Buffer values;

    // From 0 to the last sample, and to 1 at least.
    bool getInputRange(double& begin, double& end) const override;
    bool computeScalar(double x, double& y) const override;
    // The least and the greatest sample, when there are two or more.
    bool getOutputRange(double& minimum, double& maximum) const override;

    // Empties the samples and tells it.
    void clearValues();
    // Appends one sample; tells the change of `values` only when asked, so
    // that a writer of many samples tells it once.
    void addValue(float value, bool notify);
    // Makes the samples those of the list, oldest first; tells the change only
    // when a sample or the count differs.
    template <class Container>
    void setValues(const Container& list);

private:
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(SampledRealFunction, ScalarFunction,
              .attributes = {{"shaderSourceCode", shadersource::Tool_Function_SampledRealFunction},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/SampledRealFunction.kglsl\""}},
              .members = {{QIX_MEMBER(values)}},
              .templates = {{.name = "SampledRealFunction", .create = &createGenerator}})
};

// The plain class rests on the scalar functions of natural numbers to reals.
class SampledRealFunctionClass : public qix::DeclaredClass<SampledRealFunction>
{
public:
    qix::Class* getBaseClass() override
    {
        return resolveClassExpression("ScalarFunction({input=PositiveInteger,output=Real})");
    }
};

// Makes SampledRealFunction(X), the sampled functions of natural numbers to
// values of X; they declare no member of their own.
class SampledRealFunctionClassGenerator : public qix::TemplateClassGenerator
{
public:
    class SampledRealFunctionClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override
        {
            return resolveClassExpression("ScalarFunction({input=PositiveInteger,output=value})");
        }
        qix::Object* createInstance() const override { return new SampledRealFunction(); }
        // Its own attributes, then its argument.
        void declareClassAttributes(qix::ExecutionContext& context) override;
    };

    qix::TemplateGeneratedClass* createClass() override { return new SampledRealFunctionClass(); }
    void declareParameters(qix::ExecutionContext& context) override;
};

// The least and the greatest of the samples; false without any.
bool getSampleRange(const qix::Float32Buffer& samples, double& minimum, double& maximum);

template <class Container>
void SampledRealFunction::setValues(const Container& list)
{
    const auto count = static_cast<uint64_t>(list.size());
    bool differs = values.getNumElements() != count;
    values.resize(count, false);
    size_t index = 0;
    for (const auto value : list)
    {
        const auto sample = static_cast<float>(value);
        if (values[index] != sample)
        {
            values[index] = sample;
            differs = true;
        }
        ++index;
    }
    if (differs)
        values.changed();
}
} // namespace kavel
