#include <KavelSDK/Tool/Function/BufferisableFunction.h>

#include <qix/values/Number.h>

namespace kavel
{
namespace
{
const std::vector<TypedFunctionMember>& bufferisableFunctionMembers()
{
    static const qix::AttributeDeclarations internal = {{"internal", "True"}};
    static const std::vector<TypedFunctionMember> members = {
        {.type = "Float32Buffer", .name = "bufferData", .readOnly = true, .attributes = internal},
        {.type = "PositiveInteger", .name = "bufferComponents", .readOnly = true, .attributes = internal},
        {.type = "Real", .name = "bufferBegin", .readOnly = true, .attributes = internal},
        {.type = "Real", .name = "bufferEnd", .readOnly = true, .attributes = internal}};
    return members;
}

float numericComponentOf(const qix::Object& object, int component)
{
    const auto* number = qix::Object::castTo<qix::Number>(object.getNumericComponent(component));
    if (number == nullptr && component == 0)
        number = qix::Object::castTo<qix::Number>(&object);
    return number != nullptr ? static_cast<float>(number->getNumericValue()) : 0.0f;
}
} // namespace

BufferisableFunction::BufferisableFunction()
{
    adoptBufferMembers();
}

BufferisableFunction::BufferisableFunction(qix::Class* input, qix::Class* output) : Function(input, output)
{
    adoptBufferMembers();
}

void BufferisableFunction::adoptBufferMembers()
{
    // Declared only by the typed classes, the buffer's members tell this
    // function of their changes in every class.
    for (qix::Object* member : {static_cast<qix::Object*>(&bufferData), static_cast<qix::Object*>(&bufferComponents),
                                static_cast<qix::Object*>(&bufferBegin), static_cast<qix::Object*>(&bufferEnd)})
        member->setOwner(this);
}

void BufferisableFunction::update(const FrameInformation& frame)
{
    Function::update(frame);
    bufferise();
}

void BufferisableFunction::bufferise()
{
    const uint64_t changeCount = getChangeCount();
    if (static_cast<int64_t>(changeCount) == bufferedChangeCount)
        return;
    const uint64_t ownChanges = getNumChanges();
    qix::Class* output = getOutputClass();
    qix::Object* prototype = output != nullptr ? output->getPrototype() : nullptr;
    const int components = prototype != nullptr ? prototype->getNumNumericComponents() : 0;
    if (components <= 0)
        return;
    double b = 0.0;
    double e = 0.0;
    if (!getDisplayedInputRange(b, e))
        return;
    bufferBegin.setValue(b, true);
    bufferEnd.setValue(e, true);
    bufferComponents.setValue(components, true);
    const auto k = static_cast<size_t>(components);
    bufferData.resize(k * numRecords, true);
    // One output object for the whole pass.
    const qix::Ref<qix::Object> scratch(output->createObject());
    for (size_t i = 0; i < static_cast<size_t>(numRecords); ++i)
    {
        const double x = b + (e - b) * static_cast<double>(i) / (numRecords - 1);
        const bool computed = scratch.get() != nullptr && compute(x, *scratch);
        for (size_t j = 0; j < k; ++j)
            bufferData[i * k + j] = computed ? numericComponentOf(*scratch, static_cast<int>(j)) : 0.0f;
    }
    bufferData.changed();
    bufferedChangeCount = static_cast<int64_t>(changeCount);
    setNumChanges(ownChanges);
}

qix::Object* BufferisableFunction::getTypedMember(qix::Object& instance, int member)
{
    auto* function = dynamic_cast<BufferisableFunction*>(&instance);
    if (function == nullptr)
        return nullptr;
    switch (member)
    {
        case 0: return &function->bufferData;
        case 1: return &function->bufferComponents;
        case 2: return &function->bufferBegin;
        case 3: return &function->bufferEnd;
        default: return nullptr;
    }
}

qix::ClassGenerator* BufferisableFunction::createGenerator()
{
    return new BufferisableFunctionClassGenerator();
}

qix::TemplateGeneratedClass* BufferisableFunctionClassGenerator::createClass()
{
    return new BufferisableFunctionClass("Function({input=input,output=output})", nullptr,
                                         &BufferisableFunction::getStaticClass,
                                         BufferisableFunction::getClassDeclaration().attributes,
                                         bufferisableFunctionMembers(), &BufferisableFunction::getTypedMember);
}
} // namespace kavel
