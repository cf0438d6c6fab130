#include <KavelSDK/Type/RenderingQuality.h>

#include <KavelSDK/Layer/Canvas.h>

#include <qix/TransactionBuilder.h>
#include <qix/VariableDependencies.h>

namespace kavel
{
bool RenderingQuality::canBeAutomatic() const
{
    const qix::VariableSignature* declaration = getDeclaration();
    if (declaration == nullptr)
        return false;
    return declaration->attributes.getBoolean("canBeAutomatic", true);
}

void RenderingQuality::updateFromCanvas(const Canvas& canvas)
{
    if (!automatic.getValue() || !canBeAutomatic())
        return;
    const RenderingQuality* source = canvas.getRenderingQuality();
    if (source == nullptr || source == this)
        return;
    const qix::ScopedVolatileTransaction transaction(this);
    multiSampling.setValue(source->multiSampling.getValue(), true);
    pixelType.setValue(source->pixelType.getValue());
    enableMipMapping.setValue(source->enableMipMapping.getValue(), true);
    source->downSampling.copyTo(downSampling);
    source->samplingParameters.copyTo(samplingParameters);
}

void RenderingQuality::updateFromCanvas()
{
    updateFromCanvas(CanvasProvider::findCanvas(this));
}

bool RenderingQuality::declareVariableDependencies(const qix::Object* variable,
                                                   qix::VariableDependenciesDeclarator& declarator) const
{
    const bool allowed = Object::declareVariableDependencies(variable, declarator);
    if (variable == &automatic)
        return allowed && canBeAutomatic();
    declarator.declare(const_cast<qix::Boolean*>(&automatic));
    return allowed && (!automatic.getValue() || !canBeAutomatic());
}

bool RenderingQuality::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &automatic)
        return canBeAutomatic();
    return Object::isVariableVisible(variable);
}
} // namespace kavel
