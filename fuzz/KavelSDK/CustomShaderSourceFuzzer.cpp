// Arbitrary bytes as the shader source of an element with custom-shader
// variables: the variables are derived twice, as an edit of the source
// derives them again, and every value must be of a class a uniform can
// take. No crash, hang or leak.
//
//   cp -r fuzz/corpus/KavelSDK_CustomShaderSourceFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_CustomShaderSourceFuzzer -max_len=4096 /some/work/corpus
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/CustomShaderVariables.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class FuzzShaderVariablesElement : public kavel::Element, public kavel::ElementWithCustomShaderDynamicVariablesInterface
{
public:
    graphics::ShaderSourceCode source;
    kavel::CustomShaderDynamicVariableVector variables;

    void declareShaderVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        variables.updateFromShaderVariables(declarator);
    }

    QIX_CLASS(FuzzShaderVariablesElement, Element, .members = {{QIX_MEMBER(source)}, {QIX_MEMBER(variables)}})
};

class FuzzShaderVariablesLibrary : public qix::Library
{
public:
    FuzzShaderVariablesLibrary() { declare<FuzzShaderVariablesElement>(); }
    juce::String getName() const override { return "FuzzShaderVariables"; }
};

struct CustomShaderFuzzSetup
{
    CustomShaderFuzzSetup()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(new FuzzShaderVariablesLibrary());
        elementClass = qix::findClass("FuzzShaderVariablesElement");
        if (elementClass == nullptr)
            std::abort();
    }
    qix::Class* elementClass = nullptr;
};

void checkValues(const kavel::CustomShaderDynamicVariableVector& variables)
{
    for (int i = 0; i < variables.size(); ++i)
    {
        const qix::DynamicVariable* variable = variables.getElement(i);
        if (variable == nullptr || variable->getValue() == nullptr)
            std::abort();
        if (!kavel::CustomShaderDynamicVariableVector::isValueClass(variable->getValue()->getClass()))
            std::abort();
        (void)variable->getValue()->exportToState(false);
    }
    (void)variables.getVariablesVersion();
    (void)variables.findIntensityVariable();
    (void)variables.findTransportVariable();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CustomShaderFuzzSetup setup;
    const qix::Ref<qix::Object> made(setup.elementClass->createObject(nullptr));
    auto* element = qix::Object::castTo<FuzzShaderVariablesElement>(made.get());
    if (element == nullptr)
        std::abort();
    element->source.setValue(juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size)),
                             false);
    element->variables.updateVariables();
    checkValues(element->variables);
    element->variables.updateVariables();
    checkValues(element->variables);
    return 0;
}
