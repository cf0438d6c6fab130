#include <KavelSDK/Stage/StageRenderingOptions.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
bool StageRenderingOptions::declareVariableDependencies(const qix::Object* variable,
                                                        qix::VariableDependenciesDeclarator& declarator) const
{
    const bool allowed = Object::declareVariableDependencies(variable, declarator);
    if (variable == &renderingMode)
    {
        // Options owned by anything but the 3D stage preview keep the mode
        // they were given.
        const qix::Object* owner = getOwner();
        return allowed && (owner == nullptr || owner->getClassName() == modeEditingOwnerClass);
    }
    if (variable == &maxIllumination || variable == &maxBrightness)
    {
        declarator.declare(const_cast<StageRenderingMode*>(&renderingMode));
        return allowed && isSimulation();
    }
    if (variable == &native3dContent)
    {
        declarator.declare(const_cast<StageRenderingMode*>(&renderingMode));
        return allowed && !isSimulation();
    }
    // Shown only in simulation: whoever shows it follows the mode.
    if (variable == &simulationMode)
        declarator.declare(const_cast<StageRenderingMode*>(&renderingMode));
    return allowed;
}

bool StageRenderingOptions::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &simulationMode)
        return isSimulation();
    return Object::isVariableVisible(variable);
}

bool StageRenderingOptions::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older versions stored content to add to the preview here.
    if (name == "additionalContent")
        return true;
    return Object::loadVariable(importer, name);
}
} // namespace kavel
