#pragma once

#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/Integer.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace kavel
{
// A sampled real function that keeps at most `maxSize` samples: the bounded
// histories the stream profiler shows (reading times, buffer maps, the lag of
// the audio behind its transport). BoundedSampledRealFunction(X) makes the
// same objects, typed as sampled functions of X.
class BoundedSampledRealFunction : public SampledRealFunction
{
public:
    static constexpr int defaultMaxSize = 400;

    qix::PositiveInteger maxSize{defaultMaxSize};

    uint64_t getMaxSize() const { return static_cast<uint64_t>(std::max<int64_t>(0, maxSize.getValue())); }
    // The samples become the history's values, oldest first, as 32-bit
    // floats; the change is told.
    void setFromHistory(const std::deque<double>& history);
    void setFromHistory(const std::vector<double>& history);
    // Appends a value to the history, drops its oldest values while more than
    // `maxSize` remain, and shows the history.
    void appendToHistory(std::deque<double>& history, double value);

private:
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(BoundedSampledRealFunction, SampledRealFunction,
              .members = {{QIX_MEMBER(maxSize), .attributes = {{"default", "400"}}}},
              .templates = {{.name = "BoundedSampledRealFunction", .create = &createGenerator}})
};

// Makes BoundedSampledRealFunction(X): sampled functions of X that hold a
// bounded history and declare no member of their own.
class BoundedSampledRealFunctionClassGenerator : public qix::TemplateClassGenerator
{
public:
    class BoundedClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override { return resolveClassExpression("SampledRealFunction(value)"); }
        qix::Object* createInstance() const override { return new BoundedSampledRealFunction(); }
    };

    qix::TemplateGeneratedClass* createClass() override { return new BoundedClass(); }
    void declareParameters(qix::ExecutionContext& context) override;
};
} // namespace kavel
