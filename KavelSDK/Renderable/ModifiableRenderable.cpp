#include <KavelSDK/Renderable/ModifiableRenderable.h>

namespace kavel
{
class RenderableModifiableRenderable::RenderableModifiableRenderableClass
    : public qix::DeclaredClass<RenderableModifiableRenderable>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        // The copy of the inherited declaration is this class's own: the base
        // keeps "normal".
        setVariableAttribute("blendingMode", "default",
                             parseDeclarationLiteral(context, "\"passThrough\"", "default", "blendingMode"));
        setVariableAttribute("blendingMode", "enablePassThrough",
                             parseDeclarationLiteral(context, "True", "enablePassThrough", "blendingMode"));
    }
};

qix::Class* RenderableModifiableRenderable::createRenderableModifiableRenderableClass()
{
    return new RenderableModifiableRenderableClass();
}

RenderableModifiableRenderable::RenderableModifiableRenderable() : ModifiableRenderable(BlendingMode::passThrough)
{
}
} // namespace kavel
