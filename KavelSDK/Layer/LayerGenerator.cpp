#include <KavelSDK/Layer/LayerGenerator.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

namespace kavel
{
ExternalResolutionLayerGenerator::ExternalResolutionLayerGenerator()
{
    loadDeclaredDefault(getStaticClass(), "extractor", extractor);
    loadDeclaredDefault(getStaticClass(), "resolution", resolution);
}

class ShaderBasedLayerGenerator::ShaderBasedLayerGeneratorClass : public qix::DeclaredClass<ShaderBasedLayerGenerator>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        setVariableAttribute("resolution", "advanced",
                             parseDeclarationLiteral(context, "True", "advanced", "resolution"));
    }
};

qix::Class* ShaderBasedLayerGenerator::createShaderBasedLayerGeneratorClass()
{
    return new ShaderBasedLayerGeneratorClass();
}
} // namespace kavel
