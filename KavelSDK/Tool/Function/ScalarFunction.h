#pragma once

#include <KavelSDK/Tool/Function/Function.h>

namespace kavel
{
// A function whose values are numbers: it answers `computeScalar` itself and
// writes the value, held within the output number's bounds, through `compute`.
class ScalarFunction : public Function
{
public:
    using Function::Function;

    // A failed `computeScalar` leaves the output as it was.
    bool compute(double x, qix::Object& output) const override;
    bool computeScalar(double x, double& y) const override = 0;

private:
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ScalarFunction, Function, .abstract = true,
              .templates = {{.name = "ScalarFunction", .create = &createGenerator}})
};

class ScalarFunctionClass : public qix::DeclaredClass<ScalarFunction>
{
};

// Makes the typed scalar functions ScalarFunction({input=I, output=O}), on
// the typed function of the same classes.
class ScalarFunctionClassGenerator : public FamilyClassGenerator
{
public:
    using ScalarFunctionClass = FamilyClass;
    ScalarFunctionClassGenerator() : FamilyClassGenerator("Function({input=input,output=output})") {}
};
} // namespace kavel
