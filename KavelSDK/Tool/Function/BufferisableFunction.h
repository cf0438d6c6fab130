#pragma once

#include <KavelSDK/Tool/Function/BufferisableFunction.kglsl.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Function/TypedFunctionClass.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// A function that the graphics card reads as a buffer: after each update that
// finds it changed, it is sampled into 1024 records of its output's numeric
// components over its displayed input range, record i holding the value at
// bufferBegin + (bufferEnd − bufferBegin) · i / 1023.
class BufferisableFunction : public Function
{
public:
    static constexpr int numRecords = 1024;

    BufferisableFunction();
    BufferisableFunction(qix::Class* input, qix::Class* output);

    qix::Float32Buffer bufferData;
    qix::PositiveInteger bufferComponents;
    qix::Real bufferBegin;
    qix::Real bufferEnd;

    // Refills `bufferData` when the function changed since the last fill; the
    // refill itself is not a change of the function. An output without
    // numeric components or a function without a displayed range is left
    // unfilled and tried again at the next call.
    void bufferise();
    // Makes the next `bufferise` refill, whatever the change count says.
    void markBufferStale() noexcept { bufferedChangeCount = -1; }
    bool isBufferStale() const noexcept { return bufferedChangeCount == -1; }

    void update(const FrameInformation& frame) override;

    // The typed classes' own members: bufferData, bufferComponents,
    // bufferBegin, bufferEnd.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    int64_t bufferedChangeCount = -1;

    void adoptBufferMembers();
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(BufferisableFunction, Function, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Tool_Function_BufferisableFunction},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/BufferisableFunction.kglsl\""}},
              .templates = {{.name = "BufferisableFunction", .create = &createGenerator}})
};

class BufferisableFunctionClass : public qix::DeclaredClass<BufferisableFunction>
{
};

// Makes BufferisableFunction({input=I, output=O}), on the typed function of
// the same classes, with the buffer as read-only internal members.
class BufferisableFunctionClassGenerator : public FamilyClassGenerator
{
public:
    using BufferisableFunctionClass = TypedFunctionClass;
    BufferisableFunctionClassGenerator() : FamilyClassGenerator("Function({input=input,output=output})") {}
    qix::TemplateGeneratedClass* createClass() override;
};
} // namespace kavel
